// SPDX-License-Identifier: MIT
#include "passes/check_pass.h"

#include "report/messages.h"

// Reads the input to its end, taking runs of full lines and single lines in turn, and hands both
// to the layout's checks. Bad lines don't stop the loop; the verdict is taken from the pass
// afterwards.
check_result check_hexdump_lines(line_reader *reader, layout_pass *pass, const char *input_name,
                                 int64_t *lines_checked, int64_t *blocks_checked)
{
    const dump_layout &layout = *pass->layout;
    print_progress();
    int64_t line_number = 0;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of full lines come together; any other line comes alone.
        const unsigned char *first;
        const size_t count = layout.take_full_lines(reader, pass, SIZE_MAX, &first);
        // After 10 lines, a run of 5 is numbered from 11, and line_number then becomes 15.
        if (count > 0)
            layout.check_full_lines(pass, first, count, line_number + 1);
        line_number += static_cast<int64_t>(count);
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        layout.check_line(pass, line, line_number);
    }
    *lines_checked = line_number;
    if (blocks_checked != nullptr)
        *blocks_checked = layout.blocks_of(*pass, line_number);
    // A failed read skips the end check and the flush, but the counts are already stored.
    if (result == READ_FAILED) {
        print_check_read_error(line_reader_error(reader), input_name);
        return CHECK_READ_FAILED;
    }
    layout.check_end(pass, line_number);
    if (copying(*pass))
        flush_blocks(pass->copy);
    return pass->bad_lines ? BAD_LINES_FOUND : ALL_LINES_WELL_FORMED;
}
