// SPDX-License-Identifier: MIT
// The whole run in process, over the scripted files: which way it converts
// (one read into an unnamed file, or two passes), every way the one read
// falls back, and the identity comparisons that refuse a run.
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "passes/check_pass.h"
#include "layouts/line_conversion.h"
#include "kernels/hexdump_format.h"
#include "cli/run.h"
#include "scripted_io.h"
#include "test_support.h"

namespace {

const std::string CREATED = created("out.bin");

struct run_outcome {
    int status;
    std::string out;
    std::string err;
};

struct world {
    scripted_source source;
    scripted_output output;
    world(const std::string &text) { source.data = text; }
};

// Runs out.hexdump into out.bin, or into standard output with output "-";
// with force, replacing out.bin.
run_outcome run(world &w, const char *output = nullptr, bool force = false)
{
    w.source.name = "out.hexdump";
    current_source = &w.source;
    current_output = &w.output;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status =
        run_conversion({"out.hexdump", output, false, {}, nullptr, false, false, force},
                       &SCRIPTED_FILE_CALLS);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

// A dump whose lines 2, 4, 6, ... each hold a pair with no number: the text,
// the bytes and the warnings a run prints.
struct noisy {
    std::string text, bytes, warnings;
    explicit noisy(size_t lines)
    {
        bytes = random_bytes(16 * lines, 31);
        text = make_hexdump(bytes);
        for (size_t n = 1; n < lines; n += 2) {
            text.replace(72 * n + FIRST_PAIR_COLUMN, 2, "zz");
            bytes[16 * n] = '\0';
            warnings += "Warning: hexdump line " + std::to_string(n + 1) +
                        " has 1 non-hexadecimal pairs, written as 00\n";
        }
    }
};

} // namespace

TEST(Run, ANewOutputIsWrittenInOneReadAndLinkedIn)
{
    const noisy dump(300);
    world w(dump.text);
    const auto result = run(w);
    EXPECT_EQ(result.out, CHECK_PASSED + dump.warnings + CREATED);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(w.output.made_unnamed);
    EXPECT_TRUE(w.output.linked);
    EXPECT_EQ(w.source.bytes_served, dump.text.size()) << "the input is read once";
    EXPECT_EQ(w.output.content, dump.bytes);
    EXPECT_FALSE(w.output.unnamed_open || w.output.open || w.source.open) << "all closed";
}

TEST(Run, EveryFallbackGivesTheTwoPassResult)
{
    const noisy small(300);
    const noisy large(2 * (KEPT_WARNINGS_CAPACITY + 1));
    const struct {
        const char *what;
        const noisy &dump;
        void (*script)(scripted_output &);
        bool made_unnamed;
    } cases[] = {
        {"an existing empty output", small, [](scripted_output &o) { o.exists = true; }, false},
        {"no unnamed file to be had", small,
         [](scripted_output &o) { o.unnamed_error = EOPNOTSUPP; }, false},
        {"a write to it fails", small, [](scripted_output &o) { o.writes = {{0, EIO}}; }, true},
        {"a write to it stores only part", small,
         [](scripted_output &o) { o.writes = {{10, 0}, {0, EIO}}; }, true},
        {"more warnings than the table holds", large, [](scripted_output &) {}, true},
        {"the name is taken just before the link", small,
         [](scripted_output &o) { o.taken_before_link = true; }, true},
        {"the link fails", small, [](scripted_output &o) { o.link_error = ENOENT; }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world w(c.dump.text);
        c.script(w.output);
        const auto result = run(w);
        EXPECT_EQ(result.out, CHECK_PASSED + c.dump.warnings + CREATED)
            << "each warning once, in line order";
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(w.output.made_unnamed, c.made_unnamed);
        EXPECT_FALSE(w.output.linked);
        EXPECT_EQ(w.source.bytes_served, 2 * c.dump.text.size()) << "two passes";
        EXPECT_EQ(w.output.content, c.dump.bytes);
        EXPECT_FALSE(w.output.unnamed_open || w.output.open || w.source.open) << "all closed";
    }
}

TEST(Run, OutOfSpaceDuringTheOneReadCreatesNothing)
{
    const noisy dump(300);
    const std::string not_created =
        "Hexdump to binary conversion failed: no file out.bin was created.\n";
    const auto no_room = [](int error) {
        return "Error " + std::to_string(error) + " writing file out.bin: " +
               std::strerror(error) + "\n";
    };
    const struct {
        const char *what;
        void (*script)(scripted_output &);
        int error;
    } cases[] = {
        {"a full disk", [](scripted_output &o) { o.writes = {{0, ENOSPC}}; }, ENOSPC},
        {"a quota", [](scripted_output &o) { o.writes = {{0, EDQUOT}}; }, EDQUOT},
        {"a size limit after part of a write", [](scripted_output &o) { o.writes = {{10, 0}, {0, EFBIG}}; },
         EFBIG},
        {"a full disk at the link", [](scripted_output &o) { o.link_error = ENOSPC; }, ENOSPC},
        {"a quota at the link", [](scripted_output &o) { o.link_error = EDQUOT; }, EDQUOT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world w(dump.text);
        c.script(w.output);
        const auto result = run(w);
        EXPECT_EQ(result.out, CHECK_PASSED + no_room(c.error) + not_created)
            << "no warning is printed";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(w.source.bytes_served, dump.text.size()) << "no second pass";
        EXPECT_FALSE(w.output.exists || w.output.linked || w.output.open || w.output.unnamed_open);
    }

    // Bad lines, or a read that fails, end the run as they always do.
    world bad(dump.text + "short\n");
    bad.output.writes = {{0, ENOSPC}};
    EXPECT_EQ(run(bad).out, PROGRESS + "\nError: hexdump line 301 has 5 characters instead of 71." +
                                "\nHexdump to binary conversion aborted: errors encountered.\n"
                                "Please check hexdump file, make sure EOL is UNIX style (LF and NOT "
                                "CR+LF)\n");
    world failing(dump.text);
    failing.output.writes = {{0, ENOSPC}};
    failing.source.fail_at = 72 * 200;
    EXPECT_EQ(run(failing).out,
              PROGRESS + "\nError 5 reading file out.hexdump: " + std::strerror(EIO) + "\n");
    for (const world *w : {&bad, &failing})
        EXPECT_FALSE(w->output.exists);
}

TEST(Run, ANewOutputWhoseCloseFailsIsIncomplete)
{
    const noisy dump(10);
    world w(dump.text);
    w.output.unnamed_close_error = EIO;
    const auto result = run(w);
    EXPECT_EQ(result.out, CHECK_PASSED + dump.warnings + "Error 5 closing output file: " +
                              std::strerror(EIO) + "\n" +
                              incomplete("out.bin"));
    EXPECT_EQ(result.status, 1);
}

// Each part of the change check catches a change alone, in the one read and
// in the second pass; a file that can't say what it is now counts as changed.
TEST(Run, EachPartOfTheChangeCheckCatchesAChangeAlone)
{
    const noisy dump(10);
    const std::string changed = "Error: hexdump file out.hexdump changed while it was converted\n";
    const struct {
        const char *what;
        scripted_source::what_changes change;
    } cases[] = {
        {"the modification time by a second", scripted_source::MODIFICATION_SECOND},
        {"the modification time below the second", scripted_source::MODIFICATION_NANOSECOND},
        {"the status-change time alone", scripted_source::STATUS_CHANGE},
        {"the size alone", scripted_source::SIZE},
        {"fstat failing", scripted_source::FSTAT_FAILS},
    };
    for (const auto &c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", an existing output" : ", a new output"));
            world w(dump.text);
            w.source.changes_at = 72 * 5;
            w.source.change = c.change;
            w.output.exists = existing;
            const auto result = run(w);
            EXPECT_EQ(result.out,
                      CHECK_PASSED + dump.warnings + changed +
                          (existing ? incomplete("out.bin")
                                    : "Hexdump to binary conversion failed: no file out.bin was created.\n"));
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(w.output.exists, existing) << "a new output is never created";
            EXPECT_FALSE(w.output.unnamed_open || w.output.open);
        }
    }
}

// Standard output's own file takes the output name after the run looked at
// the name and before the second pass opens it: the output is refused there.
TEST(Run, ANameTakenByStandardOutputsFileDuringTheCheckIsRefused)
{
    const std::string text = make_hexdump(random_bytes(16 * 3, 36));
    world w(text);
    w.output.unnamed_error = EOPNOTSUPP; // so that the second pass opens the name
    scripted_standard_output = a_regular_file(SCRIPTED_DEVICE, SCRIPTED_OUTPUT_INODE);
    const auto result = run(w);
    EXPECT_EQ(result.out, CHECK_PASSED);
    EXPECT_EQ(result.err, "Error: standard output is the output file out.bin\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(w.output.write_calls, 0u);
    EXPECT_EQ(w.output.content, "");
    EXPECT_FALSE(w.output.open);
}

// Standard error is the input, and standard output's file takes the output
// name during the check: the refusal goes nowhere, since it would land in
// the input.
TEST(Run, ARefusalThatWouldLandInTheInputIsPrintedNowhere)
{
    const std::string text = make_hexdump(random_bytes(16 * 3, 37));
    world w(text);
    w.output.unnamed_error = EOPNOTSUPP;
    scripted_standard_output = a_regular_file(SCRIPTED_DEVICE, SCRIPTED_OUTPUT_INODE);
    scripted_standard_error = a_regular_file(SCRIPTED_DEVICE, SCRIPTED_INPUT_INODE);
    const auto result = run(w);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(w.output.write_calls, 0u);
}

// Standard output is closed at the end of a run that wrote its bytes there,
// and made /dev/null again: an error that only the close reports (NFS,
// FUSE) fails the run, and a write error wins over it.
TEST(Run, StandardOutputIsClosedAndChecked)
{
    const std::string text = make_hexdump(random_bytes(16 * 3, 38));
    const std::string failed = incomplete("standard output");
    const struct {
        const char *what;
        std::vector<write_outcome> writes;
        int close_error;
        std::string err;
        int status;
    } cases[] = {
        {"all well", {}, 0, CHECK_PASSED + created("standard output"), 0},
        {"the close fails", {}, EIO,
         PROGRESS + "OK.\nError 5 writing standard output: " + std::strerror(EIO) + "\n" + failed, 1},
        {"a write and the close fail", {{0, ENOSPC}}, EIO,
         PROGRESS + "OK.\nError 28 writing standard output: " + std::strerror(ENOSPC) + "\n" + failed,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world w(text);
        w.output.writes = c.writes;
        scripted_standard_output.writable = true;
        scripted_standard_output.close_error = c.close_error;
        const auto result = run(w, "-");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(scripted_standard_output.made_null) << "descriptor 1 is /dev/null again";
        scripted_standard_output = {};
    }
}

// Once standard output has failed, the run reads no more of its input.
TEST(Run, AStandardOutputThatFailedEndsTheReading)
{
    const std::string text = make_hexdump(random_bytes(16 * 100000, 39));
    world w(text);
    w.output.writes = {{0, EPIPE}};
    scripted_standard_output.writable = true;
    const auto result = run(w, "-");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(scripted_standard_output.content, "");
    // The check read it all; the second pass stopped within its first chunks.
    EXPECT_LT(w.source.bytes_served, text.size() + 1024 * 1024);
}

TEST(Run, BadLinesOrAFailedReadLeaveNoOutput)
{
    const std::string text = make_hexdump(random_bytes(16 * 3, 32));
    world bad(text + "short\n");
    EXPECT_EQ(run(bad).status, 1);
    world failing(text);
    failing.source.fail_at = 100;
    EXPECT_EQ(run(failing).out,
              PROGRESS + "\nError 5 reading file out.hexdump: " + std::strerror(EIO) + "\n");
    for (const world *w : {&bad, &failing}) {
        EXPECT_TRUE(w->output.made_unnamed);
        EXPECT_FALSE(w->output.exists);
        EXPECT_FALSE(w->output.unnamed_open);
    }
}

// Each comparison sees a standard output with the inode of the file it
// compares against, on another device: that is another file, and the run
// goes on.
TEST(Run, TheSameInodeOnAnotherDeviceIsAnotherFile)
{
    const std::string text = make_hexdump(random_bytes(16 * 2, 33));
    const struct {
        const char *what;
        ino_t standard_output_inode;
        bool output_exists;
        ino_t input_inode;
    } cases[] = {
        {"standard output and the output name", SCRIPTED_OUTPUT_INODE, true, SCRIPTED_INPUT_INODE},
        {"standard output and the input", SCRIPTED_INPUT_INODE, false, SCRIPTED_INPUT_INODE},
        {"standard output and the opened output", SCRIPTED_OUTPUT_INODE, true,
         SCRIPTED_INPUT_INODE},
        {"the output and the input", 1, true, SCRIPTED_OUTPUT_INODE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world w(text);
        w.output.exists = c.output_exists;
        w.source.inode = c.input_inode;
        w.source.device = SCRIPTED_DEVICE + 1;
        scripted_standard_output = a_regular_file(SCRIPTED_DEVICE + 2, c.standard_output_inode);
        // Standard error is each file too, on the same other device.
        scripted_standard_error = a_regular_file(SCRIPTED_DEVICE + 2, c.standard_output_inode);
        const auto result = run(w);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
    }
    // And on the same device, each is refused.
    world w(text);
    w.output.exists = true;
    scripted_standard_output = a_regular_file(SCRIPTED_DEVICE, SCRIPTED_OUTPUT_INODE);
    const auto result = run(w);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: standard output is the output file out.bin\n");
}

// A replacement gets the old file's owner and group, then its permission
// bits, before any name of it exists, and takes the name only when all of
// that and its close went well; otherwise the old file stays, and so does
// no temporary name.
TEST(Run, AReplacementIsNeverMoreOpenThanTheFileItReplaces)
{
    const std::string data = random_bytes(16 * 40, 32);
    const std::string old_bytes = "the old bytes";
    const std::string left = "Hexdump to binary conversion failed: file out.bin was left as it was.\n";
    const std::vector<std::string> in_one_read = {"fchown 1000 1001", "fchmod 640",
                                                  "link to a temporary name", "rename"};
    const struct {
        const char *what;
        int fchown_error = 0, fchmod_error = 0, rename_error = 0, close_error = 0;
        int unnamed_error = 0, exclusive_error = 0, write_error = 0;
        gid_t group = 1001;
        std::vector<std::string> calls;
        std::string out;
        bool replaced = true;
    } cases[] = {
        {.what = "in one read: owner, group, bits, a name, the rename", .calls = in_one_read,
         .out = CHECK_PASSED + CREATED},
        {.what = "a group that can't be kept gets no access", .fchown_error = EPERM,
         .calls = {"fchown 1000 1001", "fchown -1 1001", "fchmod 600", "link to a temporary name",
                   "rename"},
         .out = CHECK_PASSED + CREATED},
        {.what = "an owner that can't be kept, with the group the same", .fchown_error = EPERM,
         .group = 0,
         .calls = {"fchown 1000 0", "fchmod 640", "link to a temporary name", "rename"},
         .out = CHECK_PASSED + CREATED},
        {.what = "a failed fchmod", .fchmod_error = EPERM, .calls = {"fchown 1000 1001", "fchmod 640"},
         .out = CHECK_PASSED + "Error 1 replacing file out.bin: " + text_of(EPERM) + left,
         .replaced = false},
        {.what = "a failed rename", .rename_error = EXDEV,
         .calls = {"fchown 1000 1001", "fchmod 640", "link to a temporary name", "rename", "unlink"},
         .out = CHECK_PASSED + "Error 18 replacing file out.bin: " + text_of(EXDEV) + left,
         .replaced = false},
        {.what = "a failed close", .close_error = EIO,
         .calls = {"fchown 1000 1001", "fchmod 640", "link to a temporary name", "unlink"},
         .out = CHECK_PASSED + "Error 5 closing output file: " + text_of(EIO) + left,
         .replaced = false},
        {.what = "without an unnamed file: a temporary name made 0600, tried before the check",
         .unnamed_error = EOPNOTSUPP,
         .calls = {"open exclusive 384", "close the temporary file", "unlink", "open exclusive 384",
                   "fchown 1000 1001", "fchmod 640", "close the temporary file", "rename"},
         .out = CHECK_PASSED + CREATED},
        {.what = "a folder that takes no temporary name is refused before the check",
         .unnamed_error = EOPNOTSUPP, .exclusive_error = EACCES, .calls = {"open exclusive 384"},
         .out = "Error 13 creating output file: " + text_of(EACCES), .replaced = false},
        {.what = "a write that fails ends the replacement at once, said once",
         .unnamed_error = EOPNOTSUPP, .write_error = ENOSPC,
         .calls = {"open exclusive 384", "close the temporary file", "unlink", "open exclusive 384",
                   "close the temporary file", "unlink"},
         .out = CHECK_PASSED + "Error 28 writing file out.bin: " + text_of(ENOSPC) + left,
         .replaced = false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world w(make_hexdump(data));
        w.output.exists = true;
        w.output.content = old_bytes;
        w.output.owner = 1000;
        w.output.group = c.group;
        w.output.mode = 04640;
        w.output.fchown_error = c.fchown_error;
        w.output.fchmod_error = c.fchmod_error;
        w.output.rename_error = c.rename_error;
        w.output.unnamed_close_error = c.close_error;
        w.output.unnamed_error = c.unnamed_error;
        w.output.exclusive_error = c.exclusive_error;
        if (c.write_error != 0)
            w.output.writes = {{0, c.write_error}};
        const auto result = run(w, nullptr, true);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, c.replaced ? 0 : 1);
        EXPECT_EQ(w.output.replacement_calls, c.calls);
        EXPECT_EQ(w.output.content, c.replaced ? data : old_bytes);
        EXPECT_FALSE(w.output.temporary_exists) << "no temporary name is left";
    }
}

// A temporary name that is taken costs one more try, under another name;
// each name is the output's, behind a dot, and six letters more.
TEST(Run, ATakenTemporaryNameCostsOneMoreTry)
{
    const std::string data = random_bytes(16 * 3, 33);
    world w(make_hexdump(data));
    w.output.exists = true;
    w.output.temporary_names_taken = 2;
    const auto result = run(w, nullptr, true);
    EXPECT_EQ(result.out, CHECK_PASSED + CREATED);
    EXPECT_EQ(w.output.content, data);
    ASSERT_EQ(w.output.temporary_names.size(), 3u);
    for (const std::string &name : w.output.temporary_names)
        EXPECT_TRUE(name.size() == 15 && name.rfind(".out.bin.", 0) == 0) << name;
    EXPECT_NE(w.output.temporary_names[0], w.output.temporary_names[1]);
    EXPECT_NE(w.output.temporary_names[1], w.output.temporary_names[2]);
}

// A stream is read once: where the one read's copy can't be linked in (no
// /proc), its bytes are given from that copy, never by reading the stream
// again; a replacement made that way ends at its first failed write.
TEST(Run, AStreamWhoseCopyCantBeLinkedIsGivenFromTheCopy)
{
    const std::string data = random_bytes(16 * 50, 36);
    const std::string left = "Hexdump to binary conversion failed: file out.bin was left as it was.\n";
    const struct {
        const char *what;
        bool existing;
        std::vector<write_outcome> writes;
        std::string out;
        std::string content;
    } cases[] = {
        {"a new output", false, {}, CHECK_PASSED + CREATED, data},
        {"a replacement", true, {}, CHECK_PASSED + CREATED, data},
        {"a replacement on a disk that fills in the second pass", true, {{SIZE_MAX, 0}, {0, ENOSPC}},
         CHECK_PASSED + "Error 28 writing file out.bin: " + text_of(ENOSPC) + left, "old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = make_hexdump(data);
        world w(text);
        w.source.stream = true;
        w.output.link_error = ENOENT;
        w.output.exists = c.existing;
        w.output.content = c.existing ? "old" : "";
        w.output.writes = c.writes;
        const auto result = run(w, nullptr, c.existing);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, c.content == data ? 0 : 1);
        EXPECT_EQ(w.output.content, c.content);
        EXPECT_EQ(w.source.bytes_served, text.size()) << "the stream is read once";
        EXPECT_FALSE(w.output.temporary_exists);
    }
}
