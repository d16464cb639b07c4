// SPDX-License-Identifier: MIT
#include "check_pass.h"

#include "messages.h"

namespace {

bool copying(const block_writer *copy, const kept_warnings *kept, bool bad_lines)
{
    return copy != nullptr && !bad_lines && !writer_gave_up(copy) && !kept->overflowed;
}

} // namespace

check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, block_writer *one_read_copy,
                                 kept_warnings *one_read_warnings)
{
    print_progress();
    int64_t line_number = 0;
    bool bad_lines = false;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of well-formed lines are only counted, or copied; any other
        // line comes alone.
        const unsigned char *first;
        const size_t count = take_well_formed_lines(reader, SIZE_MAX, &first);
        if (count > 0 && copying(one_read_copy, one_read_warnings, bad_lines)) {
            int64_t copied = line_number;
            convert_lines(one_read_copy, first, count, &copied, one_read_warnings);
        }
        line_number += static_cast<int64_t>(count);
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            print_bad_line(line_number, line.length);
            bad_lines = true;
        } else if (copying(one_read_copy, one_read_warnings, bad_lines)) {
            convert_line(one_read_copy, line.text, line_number, one_read_warnings);
        }
    }
    *lines_checked = line_number;
    if (result == READ_FAILED) {
        print_check_read_error(line_reader_error(reader), input_name);
        return CHECK_READ_FAILED;
    }
    if (copying(one_read_copy, one_read_warnings, bad_lines))
        flush_blocks(one_read_copy);
    return bad_lines ? BAD_LINES_FOUND : ALL_LINES_WELL_FORMED;
}
