// SPDX-License-Identifier: MIT
#include "check_pass.h"

#include "decoder.h"
#include "line_conversion.h"
#include "messages.h"
#include "strict_layout.h"

namespace {

bool copying(const block_writer *copy, const kept_warnings *kept, bool bad_lines)
{
    return copy != nullptr && !bad_lines && !writer_gave_up(copy) && !kept->overflowed;
}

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
    case strict_fault::OFFSET:
        print_offset_wrong(line_number, line, fault.due);
        break;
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
size_t copy_strictly(block_writer *copy, offset_reference *reference, const unsigned char *lines,
                     size_t count, int64_t first_line_number, decoded_lines_judge *judge)
{
    size_t done = 0;
    while (done < count && !writer_gave_up(copy)) {
        const size_t room = count - done < block_slots_left(copy) ? count - done
                                                                  : block_slots_left(copy);
        const unsigned char *from = lines + done * HEXDUMP_LINE_BYTES;
        unsigned char *slot = next_block_slot(copy);
        const size_t decoded = decode_digit_lines(from, room, slot);
        const size_t passed =
            judge(reference, from, slot, decoded, first_line_number + static_cast<int64_t>(done));
        commit_blocks(copy, passed);
        done += passed;
        if (passed < room)
            break;
    }
    return done;
}

// Judges a run of count well-formed lines strictly, the first of them line
// first_line_number, reporting each that fails, and, while the one read
// copies, copies each line that passes: by the final verdict on it, not by
// where the fast judge stopped. Returns whether all passed.
bool judge_run_strictly(block_writer *copy, kept_warnings *kept, offset_reference *reference,
                        const unsigned char *lines, size_t count, int64_t first_line_number,
                        bool bad_lines, decoded_lines_judge *judge)
{
    bool all_passed = true;
    size_t done = 0;
    while (done < count) {
        if (!copying(copy, kept, bad_lines || !all_passed))
            return run_passes_strict_check(reference, lines + done * HEXDUMP_LINE_BYTES,
                                           count - done,
                                           first_line_number + static_cast<int64_t>(done)) &&
                   all_passed;
        done += copy_strictly(copy, reference, lines + done * HEXDUMP_LINE_BYTES, count - done,
                              first_line_number + static_cast<int64_t>(done), judge);
        if (done == count)
            break;
        const unsigned char *line = lines + done * HEXDUMP_LINE_BYTES;
        const int64_t line_number = first_line_number + static_cast<int64_t>(done);
        if (!passes_strict_check(reference, line, line_number))
            all_passed = false;
        else if (copying(copy, kept, bad_lines))
            convert_line(copy, line, line_number, kept);
        done++;
    }
    return all_passed;
}

} // namespace

check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, block_writer *one_read_copy,
                                 kept_warnings *one_read_warnings, bool strict,
                                 decoded_lines_judge *judge)
{
    print_progress();
    offset_reference reference = {false, 0, 0};
    int64_t line_number = 0;
    bool bad_lines = false;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of well-formed lines are only counted, or copied; any other
        // line comes alone.
        const unsigned char *first;
        const size_t count = take_well_formed_lines(reader, SIZE_MAX, &first);
        if (strict && count > 0) {
            if (!judge_run_strictly(one_read_copy, one_read_warnings, &reference, first, count,
                                    line_number + 1, bad_lines, judge))
                bad_lines = true;
        } else if (count > 0 && copying(one_read_copy, one_read_warnings, bad_lines)) {
            int64_t copied = line_number;
            convert_lines(one_read_copy, first, count, &copied, one_read_warnings);
        }
        line_number += static_cast<int64_t>(count);
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            print_bad_line(line_number, line.length - (line.has_line_feed ? 1 : 0));
            bad_lines = true;
        } else if (strict && !passes_strict_check(&reference, line.text, line_number)) {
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
