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

const std::string PROGRESS = "Performing hexdump file format initial check ... ";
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

TEST(FilesOfTheRun, AnInputChangedDuringTheConversionFailsIt)
{
    const std::string other = make_hexdump(random_bytes(DATA.size(), 22));
    const struct {
        const char *what;
        std::string new_text;
        std::string bytes; // what the conversion pass writes
    } cases[] = {
        {"rewritten with the same size", other, random_bytes(DATA.size(), 22)},
        {"grown by whole lines", TEXT + other, DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        // Old times, so that the rewrite shows on a kernel with coarse time stamps.
        ASSERT_EQ(run_in_shell(dir.path, "touch -d 2000-01-01 x.hexdump").status, 0);
        ASSERT_EQ(mkfifo((dir / "x.bin").c_str(), 0644), 0);
        run_result result;
        std::thread run([&] { result = run_in_shell(dir.path, "$U x.hexdump > log"); });
        const bool ok_seen = wait_for(dir / "log", PROGRESS + "OK.\n");
        write_file(dir / "x.hexdump", c.new_text);
        const std::string bytes = drain_fifo(dir / "x.bin");
        run.join();
        ASSERT_TRUE(ok_seen);
        EXPECT_EQ(bytes, c.bytes) << "no line that wasn't checked";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(read_file(dir / "log"),
                  PROGRESS + "OK.\nError: hexdump file x.hexdump changed while it was converted\n"
                             "Hexdump to binary conversion failed: file x.bin is incomplete.\n");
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
