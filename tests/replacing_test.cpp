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

#include "hexdump_format.h"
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
    const struct {
        const char *what;
        const char *script;
        std::string out, err;
        int status;
    } cases[] = {
        {"a link is replaced as a name", "ln -s target.bin x.bin; $U -q -f x.hexdump", "", "", 0},
        {"a link to the input", "ln -s x.hexdump x.bin; $U -f x.hexdump",
         CHECK_PASSED + "Error: output file x.bin is the input file\n", "", 1},
        {"the input itself", "$U -f -o x.hexdump x.hexdump",
         CHECK_PASSED + "Error: output file x.hexdump is the input file\n", "", 1},
        {"a hard link to the input", "ln x.hexdump hard.bin; $U -f -o hard.bin x.hexdump",
         CHECK_PASSED + "Error: output file hard.bin is the input file\n", "", 1},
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
        write_file(dir / "target.bin", OLD);
        write_file(dir / "out.bin", OLD);
        expect_shell(dir, c.script, {c.out, c.err, c.status});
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
