// SPDX-License-Identifier: MIT
// Runs the built unhexdump on real files and compares everything a caller
// sees: standard output byte for byte, an empty standard error, the exit
// status, and the output file's bytes and mode.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "kernels/hexdump_format.h"
#include "test_support.h"
#include "version.h"

namespace {


std::string repeat(const std::string &text, size_t times)
{
    std::string all;
    for (size_t i = 0; i < times; i++)
        all += text;
    return all;
}

// A dump of 2000 lines, each with a pair that holds no number, so a run
// prints a warning per line: the text, and the bytes it converts to.
std::pair<std::string, std::string> noisy_dump(unsigned seed)
{
    const size_t lines = 2000;
    std::string bytes = random_bytes(16 * lines, seed);
    std::string text = make_hexdump(bytes);
    for (size_t n = 0; n < lines; n++) {
        text.replace(72 * n + FIRST_PAIR_COLUMN, 2, "zz");
        bytes[16 * n] = '\0';
    }
    return {text, bytes};
}

void expect_run(const run_result &result, const std::string &out, int status)
{
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.err, "") << "nothing goes to standard error";
}

// Runs a conversion twice, into a new output and into an existing empty
// one: both give the same messages, status and bytes. A new output gets
// rw-rw-rw- less the caller's umask; an existing one keeps its mode.
void expect_conversion(const temp_dir &dir, const std::string &input, const std::string &output,
                       const std::string &out, int status, const std::string &bytes,
                       const run_options &options = {})
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into an existing empty output" : "into a new output");
        unlink((dir / output).c_str());
        if (existing)
            write_file(dir / output, "", 0640);
        expect_run(run_unhexdump(dir.path, {input}, options), out, status);
        EXPECT_EQ(read_file(dir / output), bytes);
        EXPECT_EQ(file_mode(dir / output), existing ? 0640u : 0666u & ~options.umask);
    }
}

} // namespace

TEST(ConvertingAFile, MissingArgument)
{
    temp_dir dir;
    expect_run(run_unhexdump(dir.path, {}),
               "Argument missing, please specify hexdump file name\n", 1);
}

TEST(ConvertingAFile, RefusesNamesWithoutTheSuffix)
{
    temp_dir dir;
    const std::string text = make_hexdump(random_bytes(32, 1));
    for (const char *name : {"data.hexdump.txt", "data.HEXDUMP", "hexdump", "", "x.hexdump/"}) {
        if (*name != '\0' && name[std::strlen(name) - 1] != '/')
            write_file(dir / name, text);
        expect_run(run_unhexdump(dir.path, {name}),
                   "Hexdump textfile name must end in .hexdump\n", 1);
    }
    EXPECT_FALSE(file_exists(dir / "data.bin"));
    EXPECT_FALSE(file_exists(dir / "data.hexdump.bin"));
}

TEST(ConvertingAFile, HelpAndVersion)
{
    temp_dir dir;
    for (const char *option : {"--help", "-h"}) {
        const auto result = run_unhexdump(dir.path, {option, "ignored.hexdump"});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("Usage: unhexdump [-q] [-s] [-f] NAME.hexdump...\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("\".hexdump\""), std::string::npos);
    }
    expect_run(run_unhexdump(dir.path, {"--version"}), "unhexdump " UNHEXDUMP_VERSION "\n", 0);

    // A file may have an option's name, when it ends in .hexdump.
    const std::string data = random_bytes(16, 13);
    write_file(dir / "--help.hexdump", make_hexdump(data));
    expect_conversion(dir, "--help.hexdump", "--help.bin", CHECK_PASSED + created("--help.bin"),
                      0, data);
    EXPECT_FALSE(file_exists(dir / "ignored.bin"));
}

TEST(ConvertingAFile, ReportsInputThatCantBeOpened)
{
    temp_dir dir;
    expect_run(run_unhexdump(dir.path, {"missing.hexdump"}),
               "Error 2 opening file missing.hexdump: " + text_of(ENOENT), 1);

    const std::string long_name = std::string(300, 'n') + ".hexdump";
    expect_run(run_unhexdump(dir.path, {long_name}),
               "Error 36 opening file " + long_name + ": " + text_of(ENAMETOOLONG), 1);

    chmod(dir.path.c_str(), 0755);
    write_file(dir / "secret.hexdump", make_hexdump(random_bytes(16, 2)), 0000);
    run_options unprivileged;
    unprivileged.unprivileged = true;
    if (geteuid() == 0 || access((dir / "secret.hexdump").c_str(), R_OK) != 0)
        expect_run(run_unhexdump(dir.path, {"secret.hexdump"}, unprivileged),
                   "Error 13 opening file secret.hexdump: " + text_of(EACCES), 1);
    EXPECT_FALSE(file_exists(dir / "missing.bin"));
    EXPECT_FALSE(file_exists(dir / "secret.bin"));
}

// Paths are given relative to the working folder, whose own path would make
// them too long. A path of 4095 bytes is the longest the kernel takes.
TEST(ConvertingAFile, TheLongestPathIsConverted)
{
    temp_dir dir;
    const std::string folder(200, 'd');
    std::string folders;
    int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int n = 0; n < 20; n++) {
        ASSERT_EQ(mkdirat(fd, folder.c_str(), 0755), 0);
        const int inner = openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = inner;
        folders += folder + "/";
    }
    const std::string data = random_bytes(32, 24);
    const std::string text = make_hexdump(data);
    for (const size_t length : {4095u, 4096u}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const std::string name(length - folders.size() - 8 - 4, 'n');
        const std::string input = name + "1234.hexdump";
        const int file = openat(fd, input.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(file);
        const std::string path = folders + input;
        ASSERT_EQ(path.size(), length);
        const auto result = run_unhexdump(dir.path, {path});
        if (length < 4096) {
            expect_run(result, CHECK_PASSED + created(folders + name + "1234.bin"), 0);
            const int output = openat(fd, (name + "1234.bin").c_str(), O_RDONLY | O_CLOEXEC);
            std::string bytes(100, '\0');
            bytes.resize(static_cast<size_t>(std::max<ssize_t>(0, read(output, bytes.data(), 100))));
            close(output);
            EXPECT_EQ(bytes, data);
        } else {
            expect_run(result, "Error 36 opening file " + path + ": " + text_of(ENAMETOOLONG), 1);
        }
    }
    close(fd);
}

TEST(ConvertingAFile, ConvertsAndAppends)
{
    temp_dir dir;
    const std::string data = random_bytes(16 * 4, 3);
    write_file(dir / "data.hexdump", make_hexdump(data, false));
    run_options strict;
    strict.umask = 077;

    expect_conversion(dir, "data.hexdump", "data.bin", CHECK_PASSED + created("data.bin"), 0,
                      data, strict);

    // A second run appends; an existing file keeps its mode and content.
    chmod((dir / "data.bin").c_str(), 0600);
    expect_run(run_unhexdump(dir.path, {"data.hexdump"}), CHECK_PASSED + created("data.bin"),
               0);
    EXPECT_EQ(read_file(dir / "data.bin"), data + data);
    EXPECT_EQ(file_mode(dir / "data.bin"), 0600u);
}

// A new output gets rw-rw-rw- less the caller's umask on every route: the
// unnamed file linked in, the second pass's open when the one read falls
// back (more warnings than it keeps), -o, and standard input held.
TEST(ConvertingAFile, ANewOutputGetsTheModeTheUmaskLeaves)
{
    temp_dir dir;
    write_file(dir / "x.hexdump", make_hexdump(random_bytes(16 * 4, 4)));
    write_file(dir / "noisy.hexdump", noisy_dump(5).first);
    const struct {
        const char *script;
        const char *output;
    } routes[] = {
        {"$U -q x.hexdump", "x.bin"},
        {"$U -q noisy.hexdump > /dev/null", "noisy.bin"},
        {"$U -q -o o.bin x.hexdump", "o.bin"},
        {"cat x.hexdump | $U -q -o p.bin -", "p.bin"},
    };
    for (const mode_t mask : {077, 022, 027}) {
        for (const auto &route : routes) {
            SCOPED_TRACE(std::string(route.script) + ", umask " + std::to_string(mask));
            unlink((dir / route.output).c_str());
            run_options options;
            options.umask = mask;
            const auto result = run_in_shell(dir.path, route.script, options);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(file_mode(dir / route.output), 0666u & ~mask);
        }
    }
}

TEST(ConvertingAFile, OutputNameCutAtFirstSuffix)
{
    const struct {
        const char *input;
        const char *folder; // made first
        const char *output;
    } cases[] = {
        {"dir/data.hexdump", "dir", "dir/data.bin"},
        {"a.hexdump.b.hexdump", nullptr, "a.bin"},
        {"d.hexdump/x.hexdump", "d.hexdump", "d.bin"},
        {".hexdump", nullptr, ".bin"},
    };
    for (const auto &c : cases) {
        temp_dir dir;
        if (c.folder != nullptr)
            mkdir((dir / c.folder).c_str(), 0755);
        const std::string data = random_bytes(32, 4);
        write_file(dir / c.input, make_hexdump(data));
        SCOPED_TRACE(c.input);
        expect_conversion(dir, c.input, c.output, CHECK_PASSED + created(c.output), 0, data);
    }
}

TEST(ConvertingAFile, EmptyInputMakesOrKeepsTheOutput)
{
    temp_dir dir;
    write_file(dir / "empty.hexdump", "");
    expect_conversion(dir, "empty.hexdump", "empty.bin", CHECK_PASSED + created("empty.bin"),
                      0, "");

    write_file(dir / "empty.bin", "kept");
    expect_run(run_unhexdump(dir.path, {"empty.hexdump"}),
               CHECK_PASSED + created("empty.bin"), 0);
    EXPECT_EQ(read_file(dir / "empty.bin"), "kept");
}

TEST(ConvertingAFile, BadLinesAbortWithoutTouchingTheOutput)
{
    const std::string text = make_hexdump(random_bytes(16 * 6, 5));
    const auto line = [&](int n) { return text.substr(72 * n, 72); };
    const std::string crlf = line(0).substr(0, 71) + "\r\n" + line(1).substr(0, 71) + "\r\n";
    const struct {
        const char *what;
        std::string input;
        std::string messages;
    } cases[] = {
        {"CR+LF line ends", crlf,
         "\nError: hexdump line 1 has 72 characters instead of 71."
         "\nError: hexdump line 2 has 72 characters instead of 71."},
        {"last line of 71 without LF", line(0) + line(1).substr(0, 71),
         "\nError: hexdump line 2 has 70 characters instead of 71."},
        {"last line of 70 without LF", line(0) + line(1).substr(0, 70),
         "\nError: hexdump line 2 has 69 characters instead of 71."},
        {"blank line", line(0) + "\n" + line(1), "\nError: hexdump line 2 has 0 characters instead of 71."},
        {"bad lines 2 and 5",
         line(0) + line(1).substr(0, 40) + "\n" + line(2) + line(3) + "x" + line(4) + line(5),
         "\nError: hexdump line 2 has 40 characters instead of 71."
         "\nError: hexdump line 5 has 72 characters instead of 71."},
        {"long line", std::string(100000, 'x') + "\n",
         "\nError: hexdump line 1 has 100000 characters instead of 71."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "bad.hexdump", c.input);
        expect_run(run_unhexdump(dir.path, {"bad.hexdump"}), PROGRESS + c.messages + ABORTED, 1);
        EXPECT_FALSE(file_exists(dir / "bad.bin"));

        write_file(dir / "bad.bin", "existing");
        expect_run(run_unhexdump(dir.path, {"bad.hexdump"}), PROGRESS + c.messages + ABORTED, 1);
        EXPECT_EQ(read_file(dir / "bad.bin"), "existing");
    }
}

TEST(ConvertingAFile, LinesOf72BytesPassWhateverTheyEndIn)
{
    temp_dir dir;
    const std::string data = random_bytes(16 * 3, 6);
    std::string text = make_hexdump(data);
    text[72 + 70] = '\r'; // 70 characters, CR and LF: still 72 bytes
    text.back() = 'x';    // a last line of 72 characters without a line feed
    write_file(dir / "data.hexdump", text);
    expect_conversion(dir, "data.hexdump", "data.bin", CHECK_PASSED + created("data.bin"), 0,
                      data);

    // One line alone.
    write_file(dir / "data.hexdump", text.substr(0, 72));
    expect_conversion(dir, "data.hexdump", "data.bin", CHECK_PASSED + created("data.bin"), 0,
                      data.substr(0, 16));
}

TEST(ConvertingAFile, NonHexPairsAreWrittenAsZeroWithAWarning)
{
    temp_dir dir;
    const std::string data = random_bytes(16 * 3, 7);
    std::string text = make_hexdump(data);
    std::string expected = data;
    text.replace(72 + 6, 2, "  ");    // line 2, pair 0: two blanks
    text.replace(72 + 6 + 3 * 9, 2, "g7"); // line 2, pair 9: no digit
    text.replace(144 + 6 + 3 * 15, 2, "+ "); // line 3, pair 15: a sign alone
    expected[16] = expected[16 + 9] = expected[32 + 15] = '\0';
    write_file(dir / "data.hexdump", text);
    expect_conversion(dir, "data.hexdump", "data.bin",
                      CHECK_PASSED +
                          "Warning: hexdump line 2 has 2 non-hexadecimal pairs, written as 00\n"
                          "Warning: hexdump line 3 has 1 non-hexadecimal pairs, written as 00\n" +
                          created("data.bin"),
                      0, expected);

    // A warning on every line, more of them than a run keeps for later.
    const auto [noisy_text, noisy_bytes] = noisy_dump(19);
    std::string warnings;
    for (int n = 1; n <= 2000; n++)
        warnings += "Warning: hexdump line " + std::to_string(n) +
                    " has 1 non-hexadecimal pairs, written as 00\n";
    write_file(dir / "data.hexdump", noisy_text);
    expect_conversion(dir, "data.hexdump", "data.bin",
                      CHECK_PASSED + warnings + created("data.bin"), 0, noisy_bytes);

    // The short last line of a file whose size isn't a multiple of 16.
    std::string short_last = make_hexdump(data.substr(0, 32));
    short_last.replace(72 + FIRST_PAIR_COLUMN + 3 * 10, 3 * 6 - 1, std::string(17, ' '));
    std::string padded = data.substr(0, 32);
    padded.replace(26, 6, std::string(6, '\0'));
    write_file(dir / "data.hexdump", short_last);
    expect_conversion(dir, "data.hexdump", "data.bin",
                      CHECK_PASSED +
                          "Warning: hexdump line 2 has 6 non-hexadecimal pairs, written as 00\n" +
                          created("data.bin"),
                      0, padded);
}

TEST(ConvertingAFile, DirectoryAsInputIsAReadError)
{
    temp_dir dir;
    mkdir((dir / "x.hexdump").c_str(), 0755);
    expect_run(run_unhexdump(dir.path, {"x.hexdump"}),
               PROGRESS + "\nError 21 reading file x.hexdump: " + text_of(EISDIR), 1);
    EXPECT_FALSE(file_exists(dir / "x.bin"));
}

// A name that can't be read twice (a FIFO, /dev/fd/N, a process
// substitution) is read once, as standard input is; a FIFO that has no
// writer is refused before anything waits for one, even by a test.
TEST(ConvertingAFile, ANamedStreamIsReadOnce)
{
    temp_dir dir;
    ASSERT_EQ(mkfifo((dir / "p.hexdump").c_str(), 0644), 0);
    const std::string data = random_bytes(16 * 300, 8);
    const std::string text = make_hexdump(data);
    // The test is the FIFO's writer, its bytes waiting in the pipe, until
    // the tool has it open.
    const int fd = open((dir / "p.hexdump").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const pid_t pid = start_unhexdump(dir.path, {"-q", "p.hexdump"});
    const std::string fifo = dir / "p.hexdump";
    for (int tries = 0; tries < 6000; tries++) {
        const auto opened = run_in_shell(dir.path, "readlink /proc/" + std::to_string(pid) + "/fd/*");
        if (opened.out.find(fifo) != std::string::npos)
            break;
        usleep(10000);
    }
    close(fd);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(dir / "p.bin"), data);

    write_file(dir / "x.hexdump", text);
    expect_shell(dir, "$U -q -o sub.bin <(cat x.hexdump) && $U -t <(cat x.hexdump)",
                 {CHECK_PASSED, "", 0});
    EXPECT_EQ(read_file(dir / "sub.bin"), data);

    for (const char *test : {"", "-t"}) {
        SCOPED_TRACE(test);
        expect_shell(dir, std::string("$U ") + test + " p.hexdump",
                     {"Error: FIFO p.hexdump has no writer\n", "", 1});
    }
}

// A new output on a full file system: the copy fails, and nothing is made.
TEST(ConvertingAFile, FullDiskCreatesNothing)
{
    const std::string unshare = private_mounts();
    if (unshare.empty())
        GTEST_SKIP() << "no private mount namespace can be made here, so no small file system";
    temp_dir dir;
    mkdir((dir / "small").c_str(), 0755);
    write_file(dir / "x.hexdump", make_hexdump(random_bytes(16 * 8192, 20)));
    // The input is a link on the small file system, so that its 128 KiB of
    // bytes are what fills it.
    const auto result = run_in_shell(
        dir.path, unshare + " bash -c \"mount -t tmpfs -o size=64k tmpfs small && "
                            "ln -s ../x.hexdump small/x.hexdump && "
                            "{ $U small/x.hexdump; s=\\$?; ls -A small >&2; exit \\$s; }\"");
    expect_run({result.out, "", result.status},
               PROGRESS + "OK.\nError 28 writing file small/x.bin: " + text_of(ENOSPC) +
                   "Hexdump to binary conversion failed: no file small/x.bin was created.\n",
               1);
    EXPECT_EQ(result.err, "x.hexdump\n") << "nothing is left on the file system";
}

// Where /dev/null is missing, as in a bare chroot, a closed standard
// descriptor can't be made safe: the run says so where it still can.
TEST(ConvertingAFile, ClosedDescriptorWithoutDevNullIsExplained)
{
    const std::string unshare = private_mounts();
    if (unshare.empty())
        GTEST_SKIP() << "no private mount namespace can be made here, so no /dev without null";
    temp_dir dir;
    write_file(dir / "x.hexdump", make_hexdump(random_bytes(32, 23)));
    const std::string message =
        "unhexdump: descriptor 0 is closed and /dev/null can't be opened: " + text_of(ENOENT);
    const struct {
        const char *redirections;
        std::string out, err;
    } cases[] = {
        {"<&-", "", message},
        {"<&- 2>&-", message, ""},
        {"<&- 2>&- >&-", "", ""},
        {">&-", "", "unhexdump: descriptor 1 is closed and /dev/null can't be opened: " +
                        text_of(ENOENT)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.redirections);
        const auto result = run_in_shell(
            dir.path, unshare + " bash -c \"mount -t tmpfs tmpfs /dev && exec $U x.hexdump " +
                          c.redirections + "\"");
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(file_exists(dir / "x.bin"));
    }
}

TEST(ConvertingAFile, OutputFolderNotWritable)
{
    temp_dir dir;
    chmod(dir.path.c_str(), 0755);
    mkdir((dir / "ro").c_str(), 0755);
    write_file(dir / "ro/data.hexdump", make_hexdump(random_bytes(16, 9)));
    chmod((dir / "ro").c_str(), 0555);
    run_options unprivileged;
    unprivileged.unprivileged = true;
    expect_run(run_unhexdump(dir.path, {"ro/data.hexdump"}, unprivileged),
               CHECK_PASSED + "Error 13 creating output file: " + text_of(EACCES), 1);
    EXPECT_FALSE(file_exists(dir / "ro/data.bin"));
}

TEST(ConvertingAFile, EveryLostBlockIsReportedInLineOrder)
{
    temp_dir dir;
    std::string text = make_hexdump(random_bytes(16 * 3, 10));
    text.replace(72 + 6, 2, "zz");
    write_file(dir / "full.hexdump", text);
    ASSERT_EQ(symlink("/dev/full", (dir / "full.bin").c_str()), 0);
    const std::string lost = "WRITE ERROR 28: " + text_of(ENOSPC);
    expect_run(run_unhexdump(dir.path, {"full.hexdump"}),
               CHECK_PASSED + lost +
                   "Warning: hexdump line 2 has 1 non-hexadecimal pairs, written as 00\n" + lost +
                   lost + incomplete("full.bin"),
               1);

    // More blocks than one write takes.
    const size_t lines = 10000;
    write_file(dir / "full.hexdump", make_hexdump(random_bytes(16 * lines, 11)));
    expect_run(run_unhexdump(dir.path, {"full.hexdump"}),
               CHECK_PASSED + repeat(lost, lines) + incomplete("full.bin"), 1);
}

TEST(ConvertingAFile, ShortWritesAreFinishedOrReported)
{
    // The file size limit lets a write store part of a block and fails the
    // next: into an existing output the blocks before reach the file whole,
    // and each later one is lost and reported. A new output is not made at
    // all, since a second pass would stop at the same limit.
    // The harness leaves SIGXFSZ at its default, which would kill the tool.
    const struct {
        size_t lines;
        size_t limit;
    } cases[] = {{1, 10}, {4, 40}, {4, 64}, {10000, 70000}, {10000, 16 * 10000 - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, limit " + std::to_string(c.limit));
        temp_dir dir;
        const std::string data = random_bytes(16 * c.lines, 12);
        write_file(dir / "big.hexdump", make_hexdump(data));
        run_options limited;
        limited.file_size_limit = c.limit;
        const size_t whole = c.limit >= data.size() ? c.lines : c.limit / 16;
        const int status = whole == c.lines ? 0 : 1;
        write_file(dir / "big.bin", "");
        expect_run(run_unhexdump(dir.path, {"big.hexdump"}, limited),
                   CHECK_PASSED + repeat("WRITE ERROR 27: " + text_of(EFBIG), c.lines - whole) +
                       (status == 0 ? created("big.bin") : incomplete("big.bin")),
                   status);
        EXPECT_EQ(read_file(dir / "big.bin"), data.substr(0, 16 * whole))
            << "whole blocks only: the stored part of a cut block is taken back";

        unlink((dir / "big.bin").c_str());
        expect_run(run_unhexdump(dir.path, {"big.hexdump"}, limited),
                   CHECK_PASSED +
                       (status == 0 ? created("big.bin")
                                    : "Error 27 writing file big.bin: " + text_of(EFBIG) +
                                          "Hexdump to binary conversion failed: no file big.bin "
                                          "was created.\n"),
                   status);
        EXPECT_EQ(file_exists(dir / "big.bin"), status == 0) << "a new output is whole or absent";
    }
}

TEST(ConvertingAFile, LineLengthsBeyond32Bits)
{
    temp_dir dir;
    const std::string name = dir / "huge.hexdump";
    write_file(name, "");
    ASSERT_EQ(truncate(name.c_str(), 3LL << 30), 0); // sparse: no disk needed
    expect_run(run_unhexdump(dir.path, {"huge.hexdump"}),
               PROGRESS + "\nError: hexdump line 1 has 3221225471 characters instead of 71." +
                   ABORTED,
               1);
}

TEST(ConvertingAFile, MessagesThatCantBeWrittenCostNothing)
{
    const auto [text, expected] = noisy_dump(14);
    const struct {
        const char *what;
        message_sink sink;
    } cases[] = {
        {"a pipe whose reader has gone", message_sink::PIPE_READER_GONE},
        {"a full device", message_sink::FULL_DEVICE},
        {"a descriptor open for reading only", message_sink::READ_ONLY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "w.hexdump", text);
        run_options options;
        options.messages = c.sink;
        // Status 0: the conversion's own, not a signal's.
        expect_conversion(dir, "w.hexdump", "w.bin", "", 0, expected, options);
    }

    // The conversion's failure still shows in the status.
    temp_dir dir;
    write_file(dir / "w.hexdump", text);
    ASSERT_EQ(symlink("/dev/full", (dir / "w.bin").c_str()), 0);
    run_options gone;
    gone.messages = message_sink::PIPE_READER_GONE;
    EXPECT_EQ(run_unhexdump(dir.path, {"w.hexdump"}, gone).status, 1);
}

TEST(ConvertingAFile, OutputPipeWhoseReaderLeaves)
{
    temp_dir dir;
    const size_t lines = 20000; // more than the pipe holds
    write_file(dir / "f.hexdump", make_hexdump(random_bytes(16 * lines, 15)));
    ASSERT_EQ(mkfifo((dir / "f.bin").c_str(), 0644), 0);
    // Opened before the tool runs, so its open finds a reader; closed as
    // soon as the first bytes arrive.
    const int reader = open((dir / "f.bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::thread leaver([reader] {
        pollfd ready = {reader, POLLIN, 0};
        poll(&ready, 1, 10000);
        char some[16];
        (void)!read(reader, some, sizeof some);
        close(reader);
    });
    const auto result = run_unhexdump(dir.path, {"f.hexdump"});
    leaver.join();
    const std::string lost = "WRITE ERROR 32: " + text_of(EPIPE);
    const std::string head = CHECK_PASSED;
    const std::string tail = incomplete("f.bin");
    ASSERT_EQ(result.status, 1) << result.out.substr(0, 500);
    ASSERT_GT(result.out.size(), head.size() + tail.size());
    EXPECT_EQ(result.out.substr(0, head.size()), head);
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    const std::string middle =
        result.out.substr(head.size(), result.out.size() - head.size() - tail.size());
    ASSERT_EQ(middle.size() % lost.size(), 0u) << middle.substr(0, 200);
    EXPECT_EQ(middle, repeat(lost, middle.size() / lost.size()));
    EXPECT_GT(middle.size() / lost.size(), 0u);
}

TEST(ConvertingAFile, RefusesAnOutputThatIsTheInput)
{
    const struct {
        const char *what;
        const char *input;
        const char *output;
        bool hard;
    } cases[] = {
        {"symbolic link", "x.hexdump", "x.bin", false},
        {"hard link", "x.hexdump", "x.bin", true},
        {"link through a folder name", "d.hexdump/x.hexdump", "d.bin", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        mkdir((dir / "d.hexdump").c_str(), 0755);
        const std::string text = make_hexdump(random_bytes(16 * 100, 16));
        write_file(dir / c.input, text);
        if (c.hard)
            ASSERT_EQ(link((dir / c.input).c_str(), (dir / c.output).c_str()), 0);
        else
            ASSERT_EQ(symlink(c.input, (dir / c.output).c_str()), 0);
        expect_run(run_unhexdump(dir.path, {c.input}),
                   CHECK_PASSED + "Error: output file " + c.output + " is the input file\n",
                   1);
        EXPECT_EQ(read_file(dir / c.input), text) << "the input is left as it was";
    }
}

TEST(ConvertingAFile, ClosedStandardDescriptorsDontBecomeFilesOfTheRun)
{
    const auto [text, expected] = noisy_dump(17);
    for (const std::vector<int> &closed :
         {std::vector<int>{0, 1}, std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
        SCOPED_TRACE("closed: " + std::to_string(closed.size()) + " descriptors");
        temp_dir dir;
        write_file(dir / "w.hexdump", text);
        run_options options;
        options.closed_descriptors = closed;
        // No message inside the output.
        expect_conversion(dir, "w.hexdump", "w.bin", "", 0, expected, options);
        EXPECT_EQ(read_file(dir / "w.hexdump"), text);
    }

    // With standard output open, its messages still arrive.
    temp_dir dir;
    const std::string clean = random_bytes(16 * 100, 18);
    write_file(dir / "w.hexdump", make_hexdump(clean));
    run_options no_input;
    no_input.closed_descriptors = {0, 2};
    expect_conversion(dir, "w.hexdump", "w.bin", CHECK_PASSED + created("w.bin"), 0, clean,
                      no_input);
}

// The harness itself: a run that hangs in a process the shell forked is
// killed with it, so the test fails at the deadline instead of waiting on
// pipes that the orphan still holds.
TEST(Harness, AHungRunIsKilledWithAllItStarted)
{
    temp_dir dir;
    run_options short_deadline;
    short_deadline.deadline_seconds = 1;
    const time_t started = time(nullptr);
    const auto result = run_in_shell(dir.path, "sleep 30 > /dev/null", short_deadline);
    EXPECT_EQ(result.status, 128 + SIGKILL);
    EXPECT_LT(time(nullptr) - started, 10);
}
