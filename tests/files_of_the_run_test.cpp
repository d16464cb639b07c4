// SPDX-License-Identifier: MIT
// End to end, through the shell's own redirections: a standard output that
// is the input or the output is refused before it takes a message, and an
// input that changes while it is converted fails the run.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "test_support.h"

namespace {

const std::string DATA = random_bytes(16 * 4, 21);
const std::string TEXT = make_hexdump(DATA);

std::string output_refused(const std::string &name)
{
    return "Error: standard output is the output file " + name + "\n";
}

std::string input_refused(const std::string &name)
{
    return "Error: standard output is the input file " + name + "\n";
}

// Waits, up to a deadline, until the file at path holds text.
bool wait_for(const std::string &path, const std::string &text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_file(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Reads the FIFO at path to its end.
std::string drain_fifo(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string all;
    char buffer[65536];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) != 0;)
        if (got > 0)
            all.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    if (fd >= 0)
        close(fd);
    return all;
}

} // namespace

TEST(FilesOfTheRun, StandardOutputThatIsTheInputOrTheOutputIsRefused)
{
    const struct {
        const char *what;
        const char *script;
        std::string err;     // what the tool's standard error, a pipe, gets
        const char *output;  // a file the script's redirection names
        const char *holds;   // what it holds afterwards; null: it doesn't exist
    } cases[] = {
        {"> x.bin", "$U x.hexdump > x.bin", output_refused("x.bin"), "x.bin", ""},
        {">> x.bin", "echo -n prior > x.bin; $U x.hexdump >> x.bin", output_refused("x.bin"),
         "x.bin", "prior"},
        {"a hard link to x.bin", ": > x.bin; ln x.bin log; $U x.hexdump > log",
         output_refused("x.bin"), "x.bin", ""},
        {"an input that doesn't exist", "$U gone.hexdump > gone.bin", output_refused("gone.bin"),
         "gone.bin", ""},
        {">> x.hexdump", "$U x.hexdump >> x.hexdump", input_refused("x.hexdump"), "x.bin",
         nullptr},
        {"1<> x.hexdump", "$U x.hexdump 1<> x.hexdump", input_refused("x.hexdump"), "x.bin",
         nullptr},
        {"both, through a hard link", "ln x.hexdump x.bin; $U x.hexdump >> x.bin",
         input_refused("x.hexdump"), "x.bin", TEXT.c_str()},
        {"> x.bin 2>&1: the message goes nowhere", "$U x.hexdump > x.bin 2>&1", "", "x.bin", ""},
        {"> x.bin 2>> x.hexdump", "$U x.hexdump > x.bin 2>> x.hexdump", "", "x.bin", ""},
        {">> x.hexdump 2>> x.bin: the refusal would land in x.bin",
         "echo -n prior > x.bin; $U x.hexdump >> x.hexdump 2>> x.bin", "", "x.bin", "prior"},
        {"a /dev/stdout link into a pipe", "ln -s /dev/stdout x.bin; $U x.hexdump | cat > got",
         output_refused("x.bin"), "got", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        const auto result = run_in_shell(dir.path, c.script);
        EXPECT_EQ(result.out, "") << "nothing reaches standard output";
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT) << "the input is left byte for byte";
        if (c.holds != nullptr)
            EXPECT_EQ(read_file(dir / c.output), c.holds);
        else
            EXPECT_FALSE(file_exists(dir / c.output));
    }
}

TEST(FilesOfTheRun, StandardOutputThatIsASocketIsCompared)
{
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    ASSERT_EQ(symlink("/dev/stdout", (dir / "x.bin").c_str()), 0);
    run_options socket;
    socket.messages = message_sink::SOCKET;
    const auto result = run_unhexdump(dir.path, {"x.hexdump"}, socket);
    EXPECT_EQ(result.out, "") << "nothing reaches the socket";
    EXPECT_EQ(result.err, output_refused("x.bin"));
    EXPECT_EQ(result.status, 1);
}

TEST(FilesOfTheRun, DevicesAreNeverFilesOfTheRun)
{
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    ASSERT_EQ(symlink("/dev/null", (dir / "x.bin").c_str()), 0);
    const auto result = run_in_shell(dir.path, "$U x.hexdump > /dev/null");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(FilesOfTheRun, OkIsInTheLogBeforeTheOutputIsOpened)
{
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    ASSERT_EQ(mkfifo((dir / "x.bin").c_str(), 0644), 0);
    run_result result;
    std::thread run([&] { result = run_in_shell(dir.path, "$U x.hexdump > log"); });
    // The tool now waits in the open of the FIFO, for a reader.
    const bool ok_seen = wait_for(dir / "log", PROGRESS + "OK.\n");
    const std::string bytes = drain_fifo(dir / "x.bin");
    run.join();
    EXPECT_TRUE(ok_seen) << "\"OK.\" was still in the tool's buffer";
    EXPECT_EQ(bytes, DATA);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "log"), PROGRESS + "OK.\nFile x.bin successfully created.\n");
}

// The run holds after "OK." in the open of a FIFO output, until the test
// has changed the input and opens the FIFO to read what the second pass
// writes.
TEST(FilesOfTheRun, AnInputChangedDuringTheConversionFailsIt)
{
    const std::string other_data = random_bytes(DATA.size(), 22);
    const std::string changed = "Error: hexdump file x.hexdump changed while it was converted\n";
    const std::string incomplete = "Hexdump to binary conversion failed: file x.bin is incomplete.\n";
    const struct {
        const char *what;
        const char *change; // a shell command, with other.hexdump at hand
        std::string bytes;  // what the conversion pass writes
        std::string messages;
    } cases[] = {
        {"rewritten with the same size", "cat other.hexdump > x.hexdump", other_data,
         changed + incomplete},
        {"rewritten with the same size and its modification time put back",
         "cat other.hexdump > x.hexdump; touch -d 2000-01-01 x.hexdump", other_data,
         changed + incomplete},
        {"its mode changed", "chmod 600 x.hexdump", DATA, changed + incomplete},
        {"grown by whole lines", "cat other.hexdump >> x.hexdump", DATA, changed + incomplete},
        {"cut to 2 of its 4 lines", "truncate -s 144 x.hexdump", DATA.substr(0, 32),
         "Error: hexdump file x.hexdump ended after 2 of the 4 lines checked\n" + incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "other.hexdump", make_hexdump(other_data));
        // Old times, so that a rewrite shows on a kernel with coarse time stamps.
        ASSERT_EQ(run_in_shell(dir.path, "touch -d 2000-01-01 x.hexdump").status, 0);
        ASSERT_EQ(mkfifo((dir / "x.bin").c_str(), 0644), 0);
        run_result result;
        std::thread run([&] { result = run_in_shell(dir.path, "$U x.hexdump > log"); });
        const bool ok_seen = wait_for(dir / "log", PROGRESS + "OK.\n");
        const auto changing = run_in_shell(dir.path, c.change);
        const std::string bytes = drain_fifo(dir / "x.bin");
        run.join();
        ASSERT_TRUE(ok_seen);
        ASSERT_EQ(changing.status, 0) << changing.err;
        EXPECT_EQ(bytes, c.bytes) << "no line that wasn't checked";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_file(dir / "log"), PROGRESS + "OK.\n" + c.messages);
    }
}

TEST(FilesOfTheRun, HelpAndVersionThatCantBeWrittenFail)
{
    temp_dir dir;
    for (const char *option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        const auto result = run_in_shell(dir.path, std::string("$U ") + option + " > /dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "Error 28 writing standard output: " + std::string(std::strerror(28)) + "\n");
    }
}
