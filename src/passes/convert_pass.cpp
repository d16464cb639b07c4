// SPDX-License-Identifier: MIT
#include "passes/convert_pass.h"

second_pass_result convert_hexdump_file(line_reader *reader, layout_pass *pass,
                                        int64_t lines_checked, block_writer *writer)
{
    const dump_layout &layout = *pass->layout;
    bool complete = true;
    int64_t line_number = 0;
    input_line line;
    read_result result = LINE_READ;
    // Only the lines checked are converted: a line added since was never checked.
    while (line_number < lines_checked && !writer_gave_up(writer)) {
        // Nearly every line of a well-formed dump comes in a run from the
        // buffer; a line that crosses its end or is no full line comes alone.
        const unsigned char *lines;
        const size_t count = layout.take_full_lines(
            reader, pass, static_cast<size_t>(lines_checked - line_number), &lines);
        complete = layout.convert_full_lines(pass, writer, lines, count, &line_number) && complete;
        if (line_number == lines_checked || (result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        complete = layout.convert_line(pass, writer, line, line_number) && complete;
    }
    const bool grew = result == LINE_READ && (result = read_line(reader, &line)) == LINE_READ;
    if (line_number == lines_checked)
        complete = layout.convert_end(pass, writer) && complete;
    complete = flush_blocks(writer) && complete;
    second_pass_result outcome = {!complete, READ_AS_CHECKED, line_number, 0};
    if (result == READ_FAILED) {
        outcome.ending = INPUT_READ_FAILED;
        outcome.read_error = line_reader_error(reader);
    } else if (line_number < lines_checked) {
        // Cut short after the check, by a writer or a rotation in place.
        outcome.ending = INPUT_SHRANK;
    } else if (grew) {
        outcome.ending = INPUT_GREW;
    }
    return outcome;
}
