// SPDX-License-Identifier: MIT
// End to end, through the shell's own redirections: a standard output that
// is the input or the output is refused before it takes a message, and an
// input that changes while it is converted fails the run.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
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

// Waits until the file at path holds text, or the run that writes it has
// ended: a run held without it is killed at the harness's deadline, so a
// slow machine only makes this wait longer.
bool wait_for(const std::string &path, const std::string &text, started_run *run)
{
    for (;;) {
        const bool ended = run->has_ended();
        if (read_file(path).find(text) != std::string::npos)
            return true;
        if (ended)
            return false;
        usleep(5000);
    }
}

// Reads the FIFO at path until its writer has come and gone, or the run
// has ended without opening it. Opened without waiting for a writer, so
// that a run which never opens its output fails the test instead of
// hanging it; the open still wakes a writer that waits for a reader.
std::string drain_fifo(const std::string &path, started_run *run)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string all;
    while (fd >= 0) {
        // Until a writer has opened it, the FIFO reports nothing at all.
        pollfd ready = {fd, POLLIN, 0};
        const bool ended = run->has_ended();
        if (poll(&ready, 1, 100) <= 0) {
            if (ended)
                break;
            continue;
        }
        char buffer[65536];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            all.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    if (fd >= 0)
        close(fd);
    return all;
}

struct held_run {
    bool ok_seen;       // the log showed "OK." while the run held
    run_result result;  // the run's standard error and status
    std::string bytes;  // what the run wrote into x.bin
    std::string log;    // its standard output
};

// Runs the tool on x.hexdump in dir with x.bin a FIFO, so that the run
// holds after "OK." in the open of x.bin. Then it runs `between`, and reads
// the FIFO. A run that showed no "OK." gets no `between`: it might still be
// in its check.
held_run run_held_at_the_output(const temp_dir &dir, const std::string &between)
{
    EXPECT_EQ(mkfifo((dir / "x.bin").c_str(), 0644), 0);
    held_run held;
    started_run run = start_in_shell(dir.path, "$U x.hexdump > log", "run.out", "run.err");
    held.ok_seen = wait_for(dir / "log", CHECK_PASSED, &run);
    if (held.ok_seen && !between.empty()) {
        const auto changing = run_in_shell(dir.path, between);
        EXPECT_EQ(changing.status, 0) << between << ": " << changing.err;
    }
    held.bytes = drain_fifo(dir / "x.bin", &run);
    const int status = run.wait();
    held.result = {read_file(dir / "run.out"), read_file(dir / "run.err"), status};
    held.log = read_file(dir / "log");
    return held;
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

// Before any run, with any number of names: a standard output that is a
// file of any of them refuses the whole command, and so does an output that
// is another name's input. Nothing runs, and every file is left as it was.
TEST(FilesOfTheRun, EveryFileOfACommandIsComparedBeforeAnyRun)
{
    const std::string other_text = make_hexdump(random_bytes(16 * 2, 22));
    const struct {
        const char *what;
        const char *script;
        std::string out, err; // the tool's standard output and error, both pipes
    } cases[] = {
        {">> the second input", "$U x.hexdump y.hexdump >> y.hexdump", "",
         input_refused("y.hexdump")},
        {">> the first input", "$U x.hexdump y.hexdump >> x.hexdump", "", input_refused("x.hexdump")},
        {"1<> the second input", "$U x.hexdump y.hexdump 1<> y.hexdump", "",
         input_refused("y.hexdump")},
        {"> the second output", "$U x.hexdump y.hexdump > y.bin", "", output_refused("y.bin")},
        {">> the second output", "$U x.hexdump y.hexdump >> y.bin", "", output_refused("y.bin")},
        {"a name without .hexdump", "$U notes.txt >> notes.txt", "", input_refused("notes.txt")},
        {"standard error a file of the command too",
         "$U x.hexdump y.hexdump >> x.hexdump 2>> x.hexdump", "", ""},
        {"standard error another name's input", "$U x.hexdump y.hexdump >> x.hexdump 2>> y.hexdump",
         "", ""},
        {"an output that is a link to another name's input",
         "ln -s y.hexdump x.bin; $U x.hexdump y.hexdump",
         "Error: output file x.bin is the input file y.hexdump\n", ""},
        {"an output that is a hard link to an earlier name's input",
         "ln x.hexdump y.bin; $U -q x.hexdump y.hexdump",
         "Error: output file y.bin is the input file x.hexdump\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "y.hexdump", other_text);
        write_file(dir / "notes.txt", "hello\n");
        expect_shell(dir, c.script, {c.out, c.err, 1});
        EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT);
        EXPECT_EQ(read_file(dir / "y.hexdump"), other_text);
        EXPECT_EQ(read_file(dir / "notes.txt"), "hello\n");
        // No run wrote: x.bin and y.bin are missing, empty, or the links the script made.
        const std::string x_bin = read_file(dir / "x.bin"), y_bin = read_file(dir / "y.bin");
        EXPECT_TRUE(x_bin.empty() || x_bin == other_text) << x_bin;
        EXPECT_TRUE(y_bin.empty() || y_bin == TEXT) << y_bin;
    }

    // An output that is its own name's input keeps the refusal of that run,
    // and the runs after it go on.
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    write_file(dir / "y.hexdump", other_text);
    const auto own = run_in_shell(dir.path, "ln -s x.hexdump x.bin; $U -q x.hexdump y.hexdump");
    EXPECT_EQ(own.out, "==> x.hexdump <==\nError: output file x.bin is the input file\n");
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT);
    EXPECT_FALSE(read_file(dir / "y.bin").empty());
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
    const held_run held = run_held_at_the_output(dir, "");
    EXPECT_TRUE(held.ok_seen) << "\"OK.\" was still in the tool's buffer: " << held.log;
    EXPECT_EQ(held.bytes, DATA);
    EXPECT_EQ(held.result.status, 0) << held.result.err;
    EXPECT_EQ(held.log, CHECK_PASSED + created("x.bin"));
}

// The run holds after "OK." in the open of a FIFO output, until the test
// has changed the input and opens the FIFO to read what the second pass
// writes.
TEST(FilesOfTheRun, AnInputChangedDuringTheConversionFailsIt)
{
    const std::string other_data = random_bytes(DATA.size(), 22);
    const std::string changed = "Error: hexdump file x.hexdump changed while it was converted\n";
    const std::string x_incomplete = incomplete("x.bin");
    const struct {
        const char *what;
        const char *change; // a shell command, with other.hexdump at hand
        std::string bytes;  // what the conversion pass writes
        std::string messages;
    } cases[] = {
        {"rewritten with the same size", "cat other.hexdump > x.hexdump", other_data,
         changed + x_incomplete},
        {"rewritten with the same size and its modification time put back",
         "cat other.hexdump > x.hexdump; touch -d 2000-01-01 x.hexdump", other_data,
         changed + x_incomplete},
        {"its mode changed", "chmod 600 x.hexdump", DATA, changed + x_incomplete},
        {"grown by whole lines", "cat other.hexdump >> x.hexdump", DATA, changed + x_incomplete},
        {"cut to 2 of its 4 lines", "truncate -s 144 x.hexdump", DATA.substr(0, 32),
         "Error: hexdump file x.hexdump ended after 2 of the 4 lines checked\n" + x_incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "other.hexdump", make_hexdump(other_data));
        // Old times, so that a rewrite shows on a kernel with coarse time stamps.
        ASSERT_EQ(run_in_shell(dir.path, "touch -d 2000-01-01 x.hexdump").status, 0);
        const held_run held = run_held_at_the_output(dir, c.change);
        ASSERT_TRUE(held.ok_seen) << "no \"OK.\" in the log: " << held.log << held.result.err;
        EXPECT_EQ(held.bytes, c.bytes) << "no line that wasn't checked";
        EXPECT_EQ(held.result.status, 1) << held.result.err;
        EXPECT_EQ(held.log, CHECK_PASSED + c.messages);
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
        // Closed, standard output is /dev/null to the tool, which takes the text away.
        const auto closed = run_in_shell(dir.path, std::string("$U ") + option + " >&-");
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.err,
                  "Error 9 writing standard output: " + std::string(std::strerror(EBADF)) + "\n");
    }
}
