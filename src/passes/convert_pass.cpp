// SPDX-License-Identifier: MIT
#include "passes/convert_pass.h"

namespace {

// The dump read so far, of a layout of rows: too large for the stack.
dump_reading converted_reading;

} // namespace

second_pass_result convert_hexdump_file(line_reader *reader, int64_t lines_checked,
                                        block_writer *writer, const dump_layout *layout)
{
    bool complete = true;
    start_dump_reading(*layout, &converted_reading, true);
    int64_t line_number = 0;
    input_line line;
    read_result result = LINE_READ;
    // Only the lines checked are converted: a line added since was never checked.
    while (line_number < lines_checked && !writer_gave_up(writer)) {
        // Nearly every line of a well-formed dump comes in a run from the
        // buffer; a line that crosses its end or is no full line comes alone.
        const unsigned char *lines;
        const size_t count = layout->take_full_lines(
            reader, &converted_reading, static_cast<size_t>(lines_checked - line_number), &lines);
        complete = layout->convert_full_lines(writer, &converted_reading, lines, count, &line_number) && complete;
        if (line_number == lines_checked || (result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        complete = layout->convert_line(writer, &converted_reading, line, line_number) && complete;
    }
    const bool grew = result == LINE_READ && (result = read_line(reader, &line)) == LINE_READ;
    if (layout->convert_end != nullptr && line_number == lines_checked)
        complete = layout->convert_end(writer, &converted_reading) && complete;
    complete = flush_blocks(writer) && complete;
    second_pass_result pass = {!complete, READ_AS_CHECKED, line_number, 0};
    if (result == READ_FAILED) {
        pass.ending = INPUT_READ_FAILED;
        pass.read_error = line_reader_error(reader);
    } else if (line_number < lines_checked) {
        // Cut short after the check, by a writer or a rotation in place.
        pass.ending = INPUT_SHRANK;
    } else if (grew) {
        pass.ending = INPUT_GREW;
    }
    return pass;
}
