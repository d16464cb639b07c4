// SPDX-License-Identifier: MIT
// The check pass over a scripted input: every line is counted and judged,
// whatever its length, and the result says whether all passed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "passes/check_pass.h"
#include "scripted_io.h"
#include "test_support.h"

TEST(CheckPass, CountsAndJudgesEveryLine)
{
    const std::string text = make_hexdump(random_bytes(16 * 5, 34));
    const struct {
        const char *what;
        std::string input;
        int64_t lines;
        check_result result;
    } cases[] = {
        {"five good lines", text, 5, ALL_LINES_WELL_FORMED},
        {"a bad line between runs", text + "x\n" + text, 11, BAD_LINES_FOUND},
        {"a last line without its line feed", text.substr(0, text.size() - 1), 5, BAD_LINES_FOUND},
        {"nothing", "", 0, ALL_LINES_WELL_FORMED},
        {"a read that fails", text, 2, CHECK_READ_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_source source;
        source.data = c.input;
        if (c.result == CHECK_READ_FAILED)
            source.fail_at = 72 * 2 + 10;
        current_source = &source;
        unsigned char buffer[200];
        line_reader reader;
        line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source);
        int64_t lines_checked = -1;
        testing::internal::CaptureStdout();
        static dump_reading reading;
        layout_pass pass = check_pass_of(&FIXED_LAYOUT, &reading, false, nullptr, nullptr);
        const check_result result = check_hexdump_lines(&reader, &pass, "in.hexdump", &lines_checked);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines_checked, c.lines);
        EXPECT_EQ(result, c.result);
    }
}

namespace {

// A fast judge that passes at most one line of a run, as a wrong one might:
// the lines after it are then judged alone, and pass.
size_t judge_one_line_at_a_time(offset_reference *reference, const unsigned char *lines,
                                const unsigned char *, size_t count, int64_t first_line_number)
{
    return strict_lines_passing_plain(reference, lines, count < 1 ? count : 1, first_line_number);
}

} // namespace

// Strictly, the one read copies each line that passes by its final verdict:
// a line where the fast judge stopped, and which the plain judge passed,
// still gets its bytes into the copy.
TEST(CheckPass, TheStrictCopyFollowsEachLinesFinalVerdict)
{
    const std::string data = random_bytes(16 * 300, 35);
    const std::string text = make_hexdump(data);
    for (decoded_lines_judge *judge : {&strict_decoded_lines_passing, &judge_one_line_at_a_time}) {
        temp_dir dir;
        const int fd = open((dir / "copy").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        unsigned char slots[16 * 64];
        block_writer copy;
        block_writer_init(&copy, &SYSTEM_FILE_CALLS, fd, slots, sizeof slots, WRITER_GIVES_UP);
        kept_warnings kept;
        kept_warnings_init(&kept, &SYSTEM_FILE_CALLS, nullptr);
        scripted_source source;
        source.data = text;
        current_source = &source;
        unsigned char buffer[4096];
        line_reader reader;
        line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source);
        int64_t lines_checked = 0;
        testing::internal::CaptureStdout();
        static dump_reading reading;
        layout_pass pass = check_pass_of(&FIXED_LAYOUT, &reading, true, &copy, &kept, judge);
        EXPECT_EQ(check_hexdump_lines(&reader, &pass, "in.hexdump", &lines_checked),
                  ALL_LINES_WELL_FORMED);
        testing::internal::GetCapturedStdout();
        close(fd);
        EXPECT_EQ(lines_checked, 300);
        EXPECT_TRUE(read_file(dir / "copy") == data) << read_file(dir / "copy").size() << " bytes";
    }
}
