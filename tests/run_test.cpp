// SPDX-License-Identifier: MIT
// The whole run in process, over the scripted files: which way it converts
// (one read into an unnamed file, or two passes), every way the one read
// falls back, and the identity comparisons that refuse a run.
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "check_pass.h"
#include "hexdump_format.h"
#include "run.h"
#include "scripted_io.h"
#include "test_support.h"

namespace {

const std::string PROGRESS = "Performing hexdump file format initial check ... ";
const std::string CREATED = "File out.bin successfully created.\n";

struct run_outcome {
    int status;
    std::string out;
    std::string err;
};

struct world {
    scripted_source source;
    scripted_output output;
    world(const std::string &text)
    {
        source.data = text;
        scripted_standard_output = {};
        scripted_standard_error = {};
    }
};

run_outcome run(world &w)
{
    w.source.name = "out.hexdump";
    current_source = &w.source;
    current_output = &w.output;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_conversion("out.hexdump", &SCRIPTED_FILE_CALLS);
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
    EXPECT_EQ(result.out, PROGRESS + "OK.\n" + dump.warnings + CREATED);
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
        {"a write to it fails", small, [](scripted_output &o) { o.writes = {{0, ENOSPC}}; }, true},
        {"a write to it stores only part", small,
         [](scripted_output &o) { o.writes = {{10, 0}, {0, EFBIG}}; }, true},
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
        EXPECT_EQ(result.out, PROGRESS + "OK.\n" + c.dump.warnings + CREATED)
            << "each warning once, in line order";
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(w.output.made_unnamed, c.made_unnamed);
        EXPECT_FALSE(w.output.linked);
        EXPECT_EQ(w.source.bytes_served, 2 * c.dump.text.size()) << "two passes";
        EXPECT_EQ(w.output.content, c.dump.bytes);
        EXPECT_FALSE(w.output.unnamed_open || w.output.open || w.source.open) << "all closed";
    }
}

TEST(Run, AnInputThatChangesDuringTheOneReadCreatesNothing)
{
    const noisy dump(10);
    world w(dump.text);
    w.source.changes_at = 72 * 5;
    const auto result = run(w);
    EXPECT_EQ(result.out, PROGRESS + "OK.\n" + dump.warnings +
                              "Error: hexdump file out.hexdump changed while it was converted\n"
                              "Hexdump to binary conversion failed: no file out.bin was created.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(w.output.exists);
    EXPECT_FALSE(w.output.unnamed_open);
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
        scripted_standard_output = {S_IFREG | 0644, SCRIPTED_DEVICE + 2, c.standard_output_inode};
        // Standard error is each file too, on the same other device.
        scripted_standard_error = {S_IFREG | 0644, SCRIPTED_DEVICE + 2, c.standard_output_inode};
        const auto result = run(w);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");
    }
    // And on the same device, each is refused.
    world w(text);
    w.output.exists = true;
    scripted_standard_output = {S_IFREG | 0644, SCRIPTED_DEVICE, SCRIPTED_OUTPUT_INODE};
    const auto result = run(w);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: standard output is the output file out.bin\n");
}

TEST(CheckPass, CountsEveryLine)
{
    const std::string text = make_hexdump(random_bytes(16 * 5, 34));
    for (const auto &[input, lines] :
         {std::pair<std::string, int64_t>{text, 5}, {text + "x\n" + text, 11}, {"", 0}}) {
        scripted_source source;
        source.data = input;
        current_source = &source;
        unsigned char buffer[200];
        line_reader reader;
        line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source);
        int64_t lines_checked = -1;
        testing::internal::CaptureStdout();
        check_hexdump_lines(&reader, "in.hexdump", &lines_checked, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines_checked, lines);
    }
}
