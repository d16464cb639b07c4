// SPDX-License-Identifier: MIT
// The fixed layout's entry of the table of layouts: its runs of well-formed
// lines take the decoder's fast paths and the strict judges of its table;
// any other line is judged and decoded alone.
#include "layouts/layout.h"

#include "kernels/decoder.h"
#include "rows/row_geometry.h"
#include "kernels/hexdump_format.h"
#include "layouts/line_conversion.h"
#include "report/messages.h"
#include "kernels/strict_layout.h"

namespace {

// Judges the line alone and reports its fault. Returns whether it passed.
bool passes_strict_check(offset_reference *reference, const unsigned char *line,
                         int64_t line_number)
{
    const strict_fault fault = judge_strict_line(reference, line, line_number);
    switch (fault.kind) {
    case strict_fault::NONE:
        return true;
    case strict_fault::LAYOUT:
        print_layout_broken(line_number, fault.character);
        break;
    case strict_fault::OFFSET: {
        char due[24];
        const int width = format_offset(FIXED_ROWS, BASE_HEX, fault.due, due);
        print_offset_wrong(line_number, reinterpret_cast<const char *>(line), width, due);
        break;
    }
    case strict_fault::TEXT: {
        const int k = fault.character - 1 - static_cast<int>(TEXT_COLUMN);
        const int pair_column = static_cast<int>(FIRST_PAIR_COLUMN) + k * static_cast<int>(PAIR_STRIDE);
        print_text_wrong(line_number, line[fault.character - 1], fault.character, pair_column + 1,
                         line + pair_column);
        break;
    }
    }
    return false;
}

// Judges a run of count well-formed lines, the first of them line
// first_line_number, reporting each that fails. Returns whether all passed.
bool run_passes_strict_check(offset_reference *reference, const unsigned char *lines,
                             size_t count, int64_t first_line_number)
{
    bool all_passed = true;
    size_t done = 0;
    while (done < count) {
        done += strict_lines_passing(reference, lines + done * HEXDUMP_LINE_BYTES, count - done,
                                     first_line_number + static_cast<int64_t>(done));
        if (done == count)
            break;
        all_passed = passes_strict_check(reference, lines + done * HEXDUMP_LINE_BYTES,
                                         first_line_number + static_cast<int64_t>(done)) &&
                     all_passed;
        done++;
    }
    return all_passed;
}

// Strictly, into the one read's copy: each line is decoded once, into the
// copy's slots, and judged there. Returns how many lines of the run passed
// and were copied, in a row from the first; the rest is left to be judged.
size_t copy_strictly(layout_pass *check, const unsigned char *lines, size_t count,
                     int64_t first_line_number)
{
    block_writer *copy = check->copy;
    size_t done = 0;
    while (done < count && !writer_gave_up(copy)) {
        const size_t room = count - done < block_slots_left(copy) ? count - done
                                                                  : block_slots_left(copy);
        const unsigned char *from = lines + done * HEXDUMP_LINE_BYTES;
        unsigned char *slot = next_block_slot(copy);
        const size_t decoded = decode_digit_lines(from, room, slot);
        const size_t passed = check->judge_decoded_lines(
            &check->reference, from, slot, decoded, first_line_number + static_cast<int64_t>(done));
        commit_blocks(copy, passed);
        done += passed;
        if (passed < room)
            break;
    }
    return done;
}

// Judges a run of count well-formed lines strictly, the first of them line
// first_line_number, reporting each that fails as a bad line, and, while the
// check copies, copies each line that passes: by the final verdict on it,
// not by where the fast judge stopped. Once a line fails, nothing more is
// copied and the rest is judged alone.
void judge_run_strictly(layout_pass *check, const unsigned char *lines, size_t count,
                        int64_t first_line_number)
{
    size_t done = 0;
    while (done < count && copying(*check)) {
        done += copy_strictly(check, lines + done * HEXDUMP_LINE_BYTES, count - done,
                              first_line_number + static_cast<int64_t>(done));
        if (done == count)
            return;
        const unsigned char *line = lines + done * HEXDUMP_LINE_BYTES;
        const int64_t line_number = first_line_number + static_cast<int64_t>(done);
        if (!passes_strict_check(&check->reference, line, line_number))
            check->bad_lines = true;
        else if (copying(*check))
            convert_line(check->copy, line, line_number, check->kept);
        done++;
    }
    if (done < count &&
        !run_passes_strict_check(&check->reference, lines + done * HEXDUMP_LINE_BYTES, count - done,
                                 first_line_number + static_cast<int64_t>(done)))
        check->bad_lines = true;
}

void check_full_lines(layout_pass *check, const unsigned char *lines, size_t count,
                      int64_t first_line_number)
{
    if (check->strict) {
        judge_run_strictly(check, lines, count, first_line_number);
    } else if (copying(*check)) {
        int64_t copied = first_line_number - 1;
        convert_lines(check->copy, lines, count, &copied, check->kept);
    }
}

void check_line(layout_pass *check, const input_line &line, int64_t line_number)
{
    if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
        // The length less one, as the check has always said: a last line
        // that lost its line feed shows one short.
        print_bad_line(line_number, line.length - 1, HEXDUMP_LINE_BYTES - 1);
        if (line_number == 1 && line.text != nullptr) {
            hold_first_line_hint(other_layout_of_row(reinterpret_cast<const char *>(line.text),
                                                     line_body_length(line),
                                                     &check->reading->rows.scratch));
        }
        check->bad_lines = true;
    } else if (check->strict && !passes_strict_check(&check->reference, line.text, line_number)) {
        check->bad_lines = true;
    } else if (copying(*check)) {
        convert_line(check->copy, line.text, line_number, check->kept);
    }
}

bool convert_full_lines(layout_pass *, block_writer *writer, const unsigned char *lines,
                        size_t count, int64_t *line_number)
{
    return convert_lines(writer, lines, count, line_number, nullptr);
}

bool convert_one_line(layout_pass *, block_writer *writer, const input_line &line,
                      int64_t line_number)
{
    if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
        // Messages come in line order, as for a warning.
        flush_blocks(writer);
        print_changed_line_length(line_number, line.length, HEXDUMP_LINE_BYTES);
        return false;
    }
    return convert_line(writer, line.text, line_number, nullptr);
}

size_t take_full_lines(line_reader *reader, layout_pass *, size_t max_lines,
                       const unsigned char **first)
{
    return take_well_formed_lines(reader, max_lines, first);
}

void check_end(layout_pass *, int64_t) {}

// Each line holds a block.
int64_t blocks_of(const layout_pass &, int64_t line_count)
{
    return line_count;
}

bool convert_end(layout_pass *, block_writer *)
{
    return true;
}

} // namespace

// Lines as long as any row are kept, so that a first line of another
// layout can be named in a hint.
const dump_layout FIXED_LAYOUT = {
    "fixed",          LONGEST_ROW_LINE, BYTES_PER_LINE,   false, false, &FIXED_ROWS,
    take_full_lines,  check_full_lines, check_line,       check_end,    blocks_of,
    convert_full_lines, convert_one_line, convert_end,    CAPTURE_NONE, ORDER_UNKNOWN, 0, false, 0, 0,
};
