// SPDX-License-Identifier: MIT
// A dump that comes as a stream (a pipe, a FIFO, a socket) is read once:
// into a new file, an existing one and standard output, every byte arrives
// when every line passed, and none when one didn't; the bytes held for an
// existing file or standard output wait in TMPDIR, and nothing is left there.
// Each run reads the fixed layout as a NAME.hexdump is read (-l fixed), and
// appends to an existing output (--append).
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kernels/hexdump_format.h"
#include "test_support.h"

namespace {

const std::string DATA = random_bytes(16 * 3000, 91);
const std::string TEXT = make_hexdump(DATA);
const std::string PRIOR = "prior";

dev_t device_of(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// The ways a stream reaches standard input, each a shell line with SOURCE
// where the tool's arguments go; "socket" is the harness's own.
struct source {
    const char *name;
    const char *line;
};
const source SOURCES[] = {
    {"a pipe", "cat x.hexdump | $U -l fixed --append ARGS"},
    {"a FIFO", "mkfifo p; cat x.hexdump > p & $U -l fixed --append ARGS < p; s=$?; wait; exit $s"},
    {"a socket", "$U -l fixed --append ARGS"},
};

// Where the bytes go: the arguments, and the file that gets them.
struct destination {
    const char *name;
    const char *arguments;
    const char *file;
    bool existing; // holds PRIOR first
};
const destination DESTINATIONS[] = {
    {"a new file", "-o out.bin -", "out.bin", false},
    {"an existing file", "-o out.bin -", "out.bin", true},
    {"standard output", "- > out.bin", "out.bin", true},
};

std::string with_arguments(const char *line, const char *arguments)
{
    std::string script = line;
    script.replace(script.find("ARGS"), 4, arguments);
    return script;
}

struct streamed {
    run_result result;
    std::string bytes;   // what the destination's file holds afterwards
    std::string tmpdir;  // what TMPDIR lists afterwards
};

streamed stream(const source &from, const destination &into, const std::string &text,
                const std::string &tmpdir = "")
{
    temp_dir dir;
    write_file(dir / "x.hexdump", text);
    mkdir((dir / "tmp").c_str(), 0755);
    if (into.existing)
        write_file(dir / into.file, PRIOR);
    const std::string held = tmpdir.empty() ? dir / "tmp" : tmpdir;
    run_options options;
    const bool socket = std::string(from.name) == "a socket";
    if (socket)
        options.socket_input = &text;
    const auto result = run_in_shell(
        dir.path, "export TMPDIR='" + held + "'; " + with_arguments(from.line, into.arguments),
        options);
    return {result, read_file(dir / into.file), run_in_shell(dir.path, "ls -A tmp").out};
}

} // namespace

TEST(StreamInput, EveryStreamIntoEveryOutput)
{
    for (const source &from : SOURCES) {
        for (const destination &into : DESTINATIONS) {
            SCOPED_TRACE(std::string(from.name) + " into " + into.name);
            const auto got = stream(from, into, TEXT);
            const bool to_standard_output = std::string(into.name) == "standard output";
            const std::string messages =
                CHECK_PASSED + created(to_standard_output ? "standard output" : into.file);
            EXPECT_EQ(to_standard_output ? got.result.err : got.result.out, messages);
            EXPECT_EQ(got.result.status, 0);
            EXPECT_TRUE(got.bytes == (into.existing && !to_standard_output ? PRIOR : "") + DATA)
                << got.bytes.size() << " bytes";
            EXPECT_EQ(got.tmpdir, "") << "nothing is left in TMPDIR";
        }
    }
    // TMPDIR on another file system than the output's.
    if (device_of("/dev/shm") != 0 && device_of("/dev/shm") != device_of(temp_dir().path) &&
        access("/dev/shm", W_OK) == 0) {
        for (const destination &into : DESTINATIONS) {
            SCOPED_TRACE(std::string("TMPDIR elsewhere, into ") + into.name);
            const auto got = stream(SOURCES[0], into, TEXT, "/dev/shm");
            EXPECT_EQ(got.result.status, 0) << got.result.out << got.result.err;
            EXPECT_EQ(got.bytes.size(),
                      (into.existing && std::string(into.name) != "standard output" ? PRIOR.size() : 0) +
                          DATA.size());
        }
    }
}

// A bad line anywhere, or a writer that dies mid-line: nothing reaches any
// output.
TEST(StreamInput, ABadLineSendsNothingAnywhere)
{
    const std::string bad_line = "Error: hexdump line 1 has 5 characters instead of 71.";
    const struct {
        const char *what;
        std::string text;
        std::string messages;
    } cases[] = {
        {"a bad first line", "short\n" + TEXT, PROGRESS + "\n" + bad_line + ABORTED},
        {"a bad last line", TEXT + "short\n",
         PROGRESS + "\nError: hexdump line 3001 has 5 characters instead of 71." + ABORTED},
        {"a writer that died mid-line", TEXT.substr(0, 72 * 1000 + 30),
         PROGRESS + "\nError: hexdump line 1001 has 29 characters instead of 71." + ABORTED},
    };
    for (const auto &c : cases) {
        for (const destination &into : DESTINATIONS) {
            SCOPED_TRACE(std::string(c.what) + ", into " + into.name);
            const auto got = stream(SOURCES[0], into, c.text);
            const bool to_standard_output = std::string(into.name) == "standard output";
            EXPECT_EQ(to_standard_output ? got.result.err : got.result.out, c.messages);
            EXPECT_EQ(got.result.status, 1);
            EXPECT_EQ(got.bytes, into.existing && !to_standard_output ? PRIOR : "");
            EXPECT_EQ(got.tmpdir, "");
        }
    }
    // The writer killed half way through a line.
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    const auto killed = run_in_shell(
        dir.path, "{ head -c 1030 x.hexdump; kill -KILL $BASHPID; } | $U -l fixed --append -q -o out.bin -");
    EXPECT_EQ(killed.out, "Error: hexdump line 15 has 21 characters instead of 71." + ABORTED);
    EXPECT_EQ(killed.status, 1);
    EXPECT_FALSE(file_exists(dir / "out.bin"));
}

// More warnings than the table holds: they spill into TMPDIR and come back
// in line order, between the blocks they belong among.
TEST(StreamInput, MoreWarningsThanTheTableHolds)
{
    std::string text = TEXT;
    std::string bytes = DATA;
    std::string warnings;
    // Past twice the table, so that it spills more than once.
    for (size_t n = 0; n < 3000; n += n < 2200 ? 1 : 2) {
        text.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN, 2, "zz");
        bytes[16 * n] = '\0';
        warnings += "Warning: hexdump line " + std::to_string(n + 1) +
                    " has 1 non-hexadecimal pairs, written as 00\n";
    }
    for (const destination &into : DESTINATIONS) {
        SCOPED_TRACE(into.name);
        const auto got = stream(SOURCES[0], into, text);
        const bool to_standard_output = std::string(into.name) == "standard output";
        EXPECT_EQ(to_standard_output ? got.result.err : got.result.out,
                  CHECK_PASSED + warnings + created(to_standard_output ? "standard output" : into.file));
        EXPECT_EQ(got.result.status, 0);
        EXPECT_TRUE(got.bytes == (into.existing && !to_standard_output ? PRIOR : "") + bytes);
    }
}

TEST(StreamInput, FullFileSystemsAndAReaderThatLeaves)
{
    temp_dir dir;
    const std::string big = make_hexdump(random_bytes(16 * 98304, 92)); // 1.5 MiB of bytes
    write_file(dir / "big.hexdump", big);

    const auto left = run_in_shell(dir.path, "cat big.hexdump | $U -l fixed --append - 2> err | head -c 10 > got");
    EXPECT_EQ(left.status, 1);
    EXPECT_EQ(read_file(dir / "err"), CHECK_PASSED + "Error 32 writing standard output: " +
                                          text_of(EPIPE) + incomplete("standard output"));
    EXPECT_EQ(read_file(dir / "got").size(), 10u);

    // A size limit cuts a block, given in the kernel (>) or by writes (>>):
    // a cut tail is taken back, one in the middle of a file (1<>) is said.
    // The 8 KiB of bytes fit the limit where they are held, not after the 5.
    write_file(dir / "k.hexdump", make_hexdump(random_bytes(16 * 512, 93)));
    const std::string too_large = "Error 27 writing standard output: " + text_of(EFBIG);
    const std::string failed = incomplete("standard output");
    for (const char *redirection : {">", ">>"}) {
        SCOPED_TRACE(redirection);
        const auto cut = run_in_shell(dir.path, std::string("{ printf abcde; cat k.hexdump | "
                                                            "(ulimit -f 8; exec $U -l fixed --append -q -); } ") +
                                                    redirection + " f");
        EXPECT_EQ(cut.err, too_large + failed);
        EXPECT_EQ(cut.status, 1);
        EXPECT_EQ(read_file(dir / "f").size(), 5u + 8176u);
        unlink((dir / "f").c_str());
    }
    write_file(dir / "f", std::string(10000, 'x'));
    const auto middle = run_in_shell(
        dir.path, "{ printf abcde; cat k.hexdump | (ulimit -f 8; exec $U -l fixed --append -q -); } 1<> f");
    EXPECT_EQ(middle.err, too_large + "Error: standard output keeps 11 bytes of a cut block\n" + failed);
    EXPECT_EQ(read_file(dir / "f").substr(8192), std::string(10000 - 8192, 'x'));

    const std::string unshare = private_mounts();
    if (unshare.empty())
        GTEST_SKIP() << "no private mount namespace can be made here, so no small file system";
    mkdir((dir / "small").c_str(), 0755);
    // Runs script with a 64 KiB file system mounted on small.
    const auto with_small_file_system = [&](const std::string &script) {
        return run_in_shell(dir.path, unshare + " bash -c \"mount -t tmpfs -o size=64k tmpfs small && " +
                                          script + "\"");
    };
    // TMPDIR too small for the bytes held for standard output: nothing reaches it.
    const auto held = with_small_file_system("cat big.hexdump | TMPDIR=small $U -l fixed --append - > got");
    EXPECT_EQ(held.err, CHECK_PASSED + "Error 28 holding standard input in small: " +
                            text_of(ENOSPC));
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(read_file(dir / "got"), "");
    // Warnings that spill into a TMPDIR that fills up: nothing reaches a new
    // output, and the error is the spill's.
    std::string noisy = big;
    for (size_t n = 0; n < noisy.size() / HEXDUMP_LINE_BYTES; n++)
        noisy.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN, 2, "zz");
    write_file(dir / "noisy.hexdump", noisy);
    const auto spilled = with_small_file_system("cat noisy.hexdump | TMPDIR=small $U -l fixed --append -o new.bin -");
    EXPECT_EQ(spilled.out, CHECK_PASSED + "Error 28 holding standard input in small: " +
                               text_of(ENOSPC));
    EXPECT_EQ(spilled.status, 1);
    EXPECT_FALSE(file_exists(dir / "new.bin"));
    // The output's file system too small for a new output: nothing is made.
    const auto full = with_small_file_system(
        "{ cat big.hexdump | $U -l fixed --append -o small/out.bin -; s=\\$?; ls -A small >&2; exit \\$s; }");
    EXPECT_EQ(full.out, CHECK_PASSED + "Error 28 writing file small/out.bin: " + text_of(ENOSPC) +
                            "Hexdump to binary conversion failed: no file small/out.bin was "
                            "created.\n");
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.status, 1);
}

// A stream into a new output holds its bytes in the output's unnamed file:
// it needs no TMPDIR until a warning spills there.
TEST(StreamInput, ANewOutputNeedsNoTmpdirUntilAWarningSpills)
{
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    expect_shell(dir, "cat x.hexdump | TMPDIR=/nonexistent $U -l fixed --append -q -o new.bin -", {"", "", 0});
    EXPECT_TRUE(read_file(dir / "new.bin") == DATA);
    std::string noisy = TEXT;
    for (size_t n = 0; n < 1100; n++)
        noisy.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN, 2, "zz");
    write_file(dir / "noisy.hexdump", noisy);
    const auto spilled = run_in_shell(dir.path, "cat noisy.hexdump | TMPDIR=/nonexistent $U -l fixed --append -q -o other.bin - | tail -n 1");
    EXPECT_EQ(spilled.out, "Error 2 holding standard input in /nonexistent: " + text_of(ENOENT));
    EXPECT_EQ(spilled.status, 1);
    EXPECT_FALSE(file_exists(dir / "other.bin"));
}
