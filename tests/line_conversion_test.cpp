// SPDX-License-Identifier: MIT
// The kept warnings: a table that keeps them in line order and, given a
// spill folder, spills those past its size into a file made there when it
// first fills, to be read back in the same order.
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kernels/hexdump_format.h"
#include "io/kept_warnings.h"
#include "layouts/line_conversion.h"
#include "scripted_io.h"
#include "test_support.h"

namespace {

// A dump of lines lines whose even-numbered lines (2, 4, ...) each hold a
// pair with no number.
std::string noisy_text(size_t lines)
{
    std::string text = make_hexdump(random_bytes(16 * lines, 31));
    for (size_t n = 1; n < lines; n += 2)
        text.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN, 2, "zz");
    return text;
}

std::vector<int64_t> kept_lines(const kept_warnings &kept)
{
    std::vector<int64_t> lines;
    warning_cursor cursor;
    warning_cursor_init(&cursor, &kept);
    kept_warnings::warning warning;
    while (next_warning(&cursor, &warning))
        lines.push_back(warning.line_number);
    EXPECT_EQ(cursor.error, 0);
    return lines;
}

} // namespace

TEST(LineConversion, KeepsAsManyWarningsAsTheTableHoldsOrSpillsThem)
{
    const std::string text = noisy_text(2 * (2 * KEPT_WARNINGS_CAPACITY + 1));
    const auto *lines = reinterpret_cast<const unsigned char *>(text.data());
    temp_dir dir;
    const std::string folder = dir.path;
    const struct {
        const char *what;
        size_t warnings;
        const char *spill_folder;
        bool overflowed;
        int spill_error;
    } cases[] = {
        {"a full table", KEPT_WARNINGS_CAPACITY, nullptr, false, 0},
        {"one more, with nowhere to spill", KEPT_WARNINGS_CAPACITY + 1, nullptr, true, 0},
        {"a full table makes no spill file", KEPT_WARNINGS_CAPACITY, "/nonexistent", false, 0},
        {"one more, where no spill file can be made", KEPT_WARNINGS_CAPACITY + 1, "/nonexistent",
         true, ENOENT},
        {"twice the table and one, spilled", 2 * KEPT_WARNINGS_CAPACITY + 1, folder.c_str(), false,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        file_calls calls = SYSTEM_FILE_CALLS;
        unsigned char buffer[4096];
        block_writer writer;
        block_writer_init(&writer, &calls, -1, buffer, sizeof buffer, WRITER_DISCARDS);
        kept_warnings kept;
        kept_warnings_init(&kept, &calls, c.spill_folder);
        int64_t line_number = 0;
        EXPECT_TRUE(convert_lines(&writer, lines, 2 * c.warnings, &line_number, &kept));
        EXPECT_EQ(line_number, static_cast<int64_t>(2 * c.warnings));
        EXPECT_EQ(kept.overflowed, c.overflowed);
        EXPECT_EQ(kept.spill_error, c.spill_error);
        std::vector<int64_t> expected;
        const size_t kept_count = c.overflowed ? KEPT_WARNINGS_CAPACITY : c.warnings;
        for (size_t n = 1; n <= kept_count; n++)
            expected.push_back(static_cast<int64_t>(2 * n));
        EXPECT_EQ(kept_lines(kept), expected) << "in line order, the spilled ones first";
        kept_warnings_release(&kept);
        EXPECT_EQ(kept.spill_fd, -1);
    }
}
