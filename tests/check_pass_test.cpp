// SPDX-License-Identifier: MIT
// The check pass over a scripted input: every line is counted and judged,
// whatever its length, and the result says whether all passed.
#include <gtest/gtest.h>
#include <string>

#include "check_pass.h"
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
        const check_result result =
            check_hexdump_lines(&reader, "in.hexdump", &lines_checked, nullptr, nullptr, false);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(lines_checked, c.lines);
        EXPECT_EQ(result, c.result);
    }
}
