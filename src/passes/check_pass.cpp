// SPDX-License-Identifier: MIT
#include "passes/check_pass.h"

#include "report/messages.h"

namespace {

// The dump read so far, of a layout of rows: too large for the stack.
dump_reading checked_reading;

} // namespace

check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, block_writer *one_read_copy,
                                 kept_warnings *one_read_warnings, bool strict,
                                 decoded_lines_judge *judge, const dump_layout *layout,
                                 int64_t *blocks_checked)
{
    print_progress();
    start_dump_reading(*layout, &checked_reading);
    line_check check = {strict, one_read_copy, one_read_warnings, false, {false, 0, 0}, judge,
                        &checked_reading};
    int64_t line_number = 0;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of full lines come together; any other line comes alone.
        const unsigned char *first;
        const size_t count = layout->take_full_lines(reader, &checked_reading, SIZE_MAX, &first);
        if (count > 0)
            layout->check_full_lines(&check, first, count, line_number + 1);
        line_number += static_cast<int64_t>(count);
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        layout->check_line(&check, line, line_number);
    }
    *lines_checked = line_number;
    if (blocks_checked != nullptr)
        *blocks_checked = layout->reads_rows ? static_cast<int64_t>(checked_reading.bytes) : line_number;
    if (result == READ_FAILED) {
        print_check_read_error(line_reader_error(reader), input_name);
        return CHECK_READ_FAILED;
    }
    if (layout->check_end != nullptr)
        layout->check_end(&check, line_number);
    if (copying(check))
        flush_blocks(one_read_copy);
    return check.bad_lines ? BAD_LINES_FOUND : ALL_LINES_WELL_FORMED;
}
