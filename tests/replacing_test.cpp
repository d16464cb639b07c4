// SPDX-License-Identifier: MIT
// -f through the built tool: an existing output is replaced all or nothing,
// keeping its permission bits; a failed run leaves it as it was; a symbolic
// link is replaced as a name; only a regular file or a link is replaced,
// and every refusal holds. No temporary name is left behind.
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kernels/hexdump_format.h"
#include "test_support.h"

namespace {

const std::string DATA = random_bytes(16 * 6, 81);
const std::string TEXT = make_hexdump(DATA);
const std::string OLD = "the old bytes";
const std::string LEFT = "Hexdump to binary conversion failed: file x.bin was left as it was.\n";

// A dump of 2000 lines, each with a pair that holds no number: more
// warnings than the one read keeps, so the run takes a second pass.
std::string noisy_text()
{
    std::string text = make_hexdump(random_bytes(16 * 2000, 82));
    for (size_t n = 0; n < 2000; n++)
        text.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN, 2, "zz");
    return text;
}

bool is_symlink(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

TEST(Replacing, AnExistingOutputIsReplacedAllOrNothing)
{
    const std::string noisy = noisy_text();
    const struct {
        const char *what;
        const char *script; // x.bin holds OLD, mode 0640
        std::string out;
        int status;
        std::string holds; // x.bin's bytes afterwards: OLD, or the new ones
        bool new_bytes;
    } cases[] = {
        {"replaced", "$U -f x.hexdump", CHECK_PASSED + created("x.bin"), 0, "", true},
        {"replaced, --force", "$U --force -q x.hexdump", "", 0, "", true},
        {"replaced by -o", "$U -f -o x.bin x.hexdump", CHECK_PASSED + created("x.bin"), 0, "",
         true},
        {"a bad input leaves it", "$U -f bad.hexdump",
         PROGRESS + "\nError: hexdump line 2 has 5 characters instead of 71." + ABORTED, 1, OLD,
         false},
        {"a strict fault leaves it", "$U -f -s -q swapped.hexdump",
         "Error: hexdump line 2 has offset 0020 where 0010 was due: a line is missing, doubled "
         "or out of order.\n"
         "Error: hexdump line 3 has offset 0010 where 0030 was due: a line is missing, doubled "
         "or out of order.\n"
         "Error: hexdump line 4 has offset 0030 where 0020 was due: a line is missing, doubled "
         "or out of order." +
             ABORTED,
         1, OLD, false},
        {"a size limit leaves it", "(ulimit -f 1; exec $U -q -f big.hexdump -o x.bin)",
         "Error 27 writing file x.bin: " + text_of(EFBIG) + LEFT, 1, OLD, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "bad.hexdump", TEXT.substr(0, 72) + "short\n" + TEXT.substr(72));
        write_file(dir / "swapped.hexdump", TEXT.substr(0, 72) + TEXT.substr(144, 72) +
                                                TEXT.substr(72, 72) + TEXT.substr(216));
        write_file(dir / "big.hexdump", make_hexdump(random_bytes(16 * 1000, 83)));
        write_file(dir / "x.bin", OLD, 0640);
        expect_shell(dir, c.script, {c.out, "", c.status});
        EXPECT_EQ(read_file(dir / "x.bin"), c.new_bytes ? DATA : c.holds);
        EXPECT_EQ(file_mode(dir / "x.bin"), 0640u) << "the permission bits stay";
        EXPECT_EQ(run_in_shell(dir.path, "ls -A | grep '^\\.x\\.bin\\.' || true").out, "")
            << "no temporary name is left";
    }

    // More warnings than a run keeps in memory wait in TMPDIR: the new file
    // is still made in one read, unnamed, and no temporary name stands while
    // the dump is read again.
    temp_dir dir;
    write_file(dir / "noisy.hexdump", noisy);
    write_file(dir / "noisy.bin", OLD, 0600);
    const auto result = run_in_shell(dir.path, "$U -q -f noisy.hexdump | tail -n 1");
    EXPECT_EQ(result.out, "Warning: hexdump line 2000 has 1 non-hexadecimal pairs, written as 00\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "noisy.bin").size(), 16u * 2000);
    EXPECT_EQ(file_mode(dir / "noisy.bin"), 0600u);
    // And when that pass loses a block, the old file stays, and so do its bits.
    write_file(dir / "noisy.bin", OLD, 0600);
    const auto cut = run_in_shell(dir.path, "(ulimit -f 8; exec $U -q -f noisy.hexdump) | tail -n 2");
    EXPECT_EQ(cut.out, "Error 27 writing file noisy.bin: " + text_of(EFBIG) +
                           "Hexdump to binary conversion failed: file noisy.bin was left as it was.\n");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(read_file(dir / "noisy.bin"), OLD);
    EXPECT_EQ(run_in_shell(dir.path, "ls -A | grep '^\\.noisy' || true").out, "");
}

TEST(Replacing, OnlyARegularFileOrALinkIsReplacedAndEveryRefusalHolds)
{
    const shell_case cases[] = {
        {"a link is replaced as a name", "ln -s target.bin x.bin; $U -q -f x.hexdump", "", "", 0},
        {"a link to the input", "ln -s x.hexdump x.bin; $U -f x.hexdump",
         CHECK_PASSED + "Error: output file x.bin is the input file\n", "", 1},
        {"the input itself", "$U -f -o x.hexdump x.hexdump",
         CHECK_PASSED + "Error: output file x.hexdump is the input file\n", "", 1},
        {"a hard link to the input", "ln x.hexdump hard.bin; $U -f -o hard.bin x.hexdump",
         CHECK_PASSED + "Error: output file hard.bin is the input file\n", "", 1},
        // With more warnings than a run keeps, the same refusals hold.
        {"a link to a noisy input", "ln -s noisy.hexdump noisy.bin; $U -q -f noisy.hexdump | tail -n 1",
         "Error: output file noisy.bin is the input file\n", "", 1},
        {"a noisy input itself", "$U -q -f -o noisy.hexdump noisy.hexdump | tail -n 1",
         "Error: output file noisy.hexdump is the input file\n", "", 1},
        {"a hard link to a noisy input", "ln noisy.hexdump hard.bin; $U -q -f -o hard.bin noisy.hexdump | tail -n 1",
         "Error: output file hard.bin is the input file\n", "", 1},
        {"a folder", "mkdir d; $U -f -o d x.hexdump",
         "Error: -f replaces only a regular file: d\n", "", 1},
        {"a device", "$U -f -o /dev/null x.hexdump",
         "Error: -f replaces only a regular file: /dev/null\n", "", 1},
        {"a FIFO", "mkfifo p; $U -f -o p x.hexdump", "Error: -f replaces only a regular file: p\n",
         "", 1},
        {"standard output's file", "$U -f -o out.bin x.hexdump > out.bin", "",
         "Error: standard output is the output file out.bin\n", 1},
        {"nothing there: a new file", "$U -q -f -o new.bin x.hexdump", "", "", 0},
        {"standard output: -f changes nothing", "$U -q -f -o - x.hexdump > got", "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "noisy.hexdump", noisy_text());
        write_file(dir / "target.bin", OLD);
        write_file(dir / "out.bin", OLD);
        expect_shell(dir, c.script, {c.out, c.err, c.status});
        EXPECT_EQ(read_file(dir / "noisy.hexdump"), noisy_text());
        EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT) << "the input is left byte for byte";
        EXPECT_EQ(read_file(dir / "target.bin"), OLD) << "a link is never written through";
        EXPECT_EQ(run_in_shell(dir.path, "ls -A | grep '^\\.' || true").out, "");
    }

    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    write_file(dir / "target.bin", OLD);
    ASSERT_EQ(symlink("target.bin", (dir / "x.bin").c_str()), 0);
    EXPECT_EQ(run_unhexdump(dir.path, {"-q", "-f", "x.hexdump"}).status, 0);
    EXPECT_FALSE(is_symlink(dir / "x.bin"));
    EXPECT_EQ(read_file(dir / "x.bin"), DATA);
    EXPECT_EQ(read_file(dir / "target.bin"), OLD);
    EXPECT_EQ(run_unhexdump(dir.path, {"-q", "-f", "-o", "-", "x.hexdump"}).out, DATA);
}

// What a replacement keeps: the bits of the file a name leads to, through a
// symbolic link too, never a set-ID or sticky bit; its owner and group where
// the caller may set them; and a long name. A link is replaced only when it
// leads to a regular file or to nothing; anything else refuses the run
// before the check.
TEST(Replacing, WhatAReplacementKeeps)
{
    const std::string long_name = std::string(250, 'n');
    const struct {
        const char *what;
        std::string script; // then "$U -q -f -o out x.hexdump"
        mode_t mode;        // out's, followed, afterwards
        std::string out;
        int status;
    } cases[] = {
        {"set-ID and sticky bits are not carried", "chmod 7750 out", 0750, "", 0},
        {"a link to a regular file takes its bits", "rm out; ln -s old.bin out", 0604, "", 0},
        {"a link to nothing: 0666 less the mask", "rm out; ln -s nowhere out", 0640, "", 0},
        {"a link through a link", "rm out; ln -s old.bin mid; ln -s mid out", 0604, "", 0},
        {"a link loop", "rm out; ln -s out loop; ln -s loop out", 0,
         "Error 40 creating output file: " + text_of(ELOOP), 1},
        {"a link through a file", "rm out; ln -s old.bin/x out", 0,
         "Error 20 creating output file: " + text_of(ENOTDIR), 1},
        {"a link to a folder", "rm out; mkdir d; ln -s d out", 0,
         "Error: -f replaces only a regular file: out\n", 1},
        {"a link to a device", "rm out; ln -s /dev/null out", 0,
         "Error: -f replaces only a regular file: out\n", 1},
        // Refused as standard output's file, silently: standard error is that pipe too.
        {"a link to standard output, a pipe", "rm out; ln -s /proc/self/fd/1 out", 0, "", 1},
        {"a long name", "rm out; echo old > " + long_name + "; chmod 0604 " + long_name +
                            "; ln -s " + long_name + " out", 0604, "", 0},
        {"a name in another folder", "mkdir sub; mv out sub; ln -s sub/out out", 0640, "", 0},
        {"another folder, with more warnings than a run keeps",
         "mkdir sub; mv out sub; ln -s sub/out out; cp noisy.hexdump x.hexdump", 0640, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "out", OLD, 0640);
        write_file(dir / "old.bin", OLD, 0604);
        write_file(dir / "noisy.hexdump", noisy_text());
        const auto result = run_in_shell(dir.path, "umask 027; " + c.script +
                                                       "; { $U -q -f -o out x.hexdump 2>&1; echo status $?; } | grep -v '^Warning'");
        EXPECT_EQ(result.out, c.out + "status " + std::to_string(c.status) + "\n");
        if (c.status == 0) {
            EXPECT_FALSE(is_symlink(dir / "out")) << "the link is replaced as a name";
            const std::string made = read_file(dir / "out");
            if (read_file(dir / "x.hexdump") == TEXT)
                EXPECT_EQ(made, DATA);
            else
                EXPECT_EQ(made.size(), 16u * 2000);
            EXPECT_EQ(file_mode(dir / "out"), c.mode);
        }
        EXPECT_EQ(read_file(dir / "old.bin"), OLD) << "a link is never written through";
        EXPECT_EQ(run_in_shell(dir.path, "ls -A | grep '^\\.' || true").out, "");
    }

    // Standard output's link, and a descriptor that is not open, are refused
    // before the check.
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    run_options terminal;
    terminal.messages = message_sink::TERMINAL;
    const auto to_terminal = run_unhexdump(dir.path, {"-f", "-o", "/dev/stdout", "x.hexdump"}, terminal);
    EXPECT_NE(to_terminal.out.find("Error: -f replaces only a regular file: /dev/stdout"),
              std::string::npos) << to_terminal.out;
    EXPECT_EQ(to_terminal.status, 1);
    expect_shell(dir, "$U -f -o /dev/fd/5 x.hexdump",
                 {"Error 2 creating output file: " + text_of(ENOENT), "", 1});
}

// Root replacing another user's file keeps its owner and group; a user in a
// setgid folder, whose new files get the folder's group, can't keep the old
// file's group, and gives the new group no access.
TEST(Replacing, OwnerAndGroupStayWhereTheCallerMaySetThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users";
    temp_dir dir;
    chmod(dir.path.c_str(), 0755);
    write_file(dir / "x.hexdump", TEXT, 0644);
    write_file(dir / "x.bin", OLD, 0640);
    ASSERT_EQ(chown((dir / "x.bin").c_str(), 65534, 65534), 0);
    expect_shell(dir, "$U -q -f x.hexdump; stat -c '%u:%g %a' x.bin", {"65534:65534 640\n", "", 0});

    mkdir((dir / "shared").c_str(), 02777);
    chmod((dir / "shared").c_str(), 02777);
    ASSERT_EQ(chown((dir / "shared").c_str(), 0, 65534), 0);
    write_file(dir / "shared/k.bin", OLD, 0640);
    ASSERT_EQ(chown((dir / "shared/k.bin").c_str(), 65534, 0), 0);
    run_options nobody;
    nobody.unprivileged = true;
    const auto result = run_unhexdump(dir / "shared", {"-q", "-f", "-o", "k.bin", "../x.hexdump"}, nobody);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    struct stat made;
    ASSERT_EQ(stat((dir / "shared/k.bin").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 65534u);
    EXPECT_EQ(made.st_gid, 65534u) << "the folder's group: root's can't be kept";
    EXPECT_EQ(made.st_mode & 07777, 0600u) << "so that group gets no access";
    EXPECT_EQ(read_file(dir / "shared/k.bin"), DATA);
}
