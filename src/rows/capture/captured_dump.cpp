// SPDX-License-Identifier: MIT
// A dump among other lines: U-Boot's rows in a serial console's capture,
// with prompts between chunks, and the kernel's in a log, behind each
// line's wrappers and the caller's prefix.
#include <cstring>

#include "rows/capture/capture_lines.h"
#include "rows/capture/captured_dump.h"
#include "kernels/hex_digits.h"
#include "report/messages.h"

namespace {

// A log's wrappers that runs of rows are taken behind, at most.
constexpr size_t MAX_RUN_WRAPPER = 128;

// A capture's line after a row that is no row: a prompt, or any other.
void note_line_between(dump_reading *reading, const input_line &line, int64_t line_number,
                       bool prompt, bool ends_in_cr)
{
    if (!prompt) {
        if (reading->between.count++ == 0)
            reading->between.first_line = line_number;
        reading->between.last_line = line_number;
        return;
    }
    reading->between.prompt = true;
    const auto ending = ends_in_cr ? row_reading::LINE_END_CR_LF : row_reading::LINE_END_LF;
    if (line.has_line_feed && ending != reading->rows.line_end && reading->between.prompt_line_end_mixed == 0) {
        reading->between.prompt_line_end_mixed = line_number;
        reading->between.prompt_ends_in_cr_lf = ends_in_cr;
    }
}

// A row after such lines: they stood between rows, where only prompts may,
// and then a chunk may end in a short row.
bool settle_lines_between(dump_reading *reading)
{
    bool passed = true;
    bool data_alone = false;
    if (reading->between.data_line != 0) {
        print_data_outside_row(reading->between.data_line);
        data_alone = reading->between.count == 1 &&
                     reading->between.first_line == reading->between.data_line;
        reading->between.data_line = 0;
        passed = fail(&reading->rows);
    }
    if (reading->between.count > 0 && !data_alone) {
        print_lines_between_rows(reading->between.first_line, reading->between.last_line,
                                 reading->between.count);
        passed = fail(&reading->rows);
    } else if (reading->between.prompt) {
        if (reading->between.prompt_line_end_mixed != 0) {
            print_line_ends_mixed(reading->between.prompt_line_end_mixed, reading->between.prompt_ends_in_cr_lf);
            passed = fail(&reading->rows);
        }
        // A chunk may end in a short row, but for the oldest U-Boot's
        // unpadded one, whose row may have lost its tail: the next chunk
        // still goes on from its end.
        if (reading->rows.short_row_open && reading->console.short_row_unpadded) {
            print_short_row(reading->rows.short_row_line, reading->rows.short_row_bytes,
                            reading->rows.form.row_bytes);
            passed = fail(&reading->rows);
        }
        reading->rows.short_row_open = false;
    }
    reading->between.count = 0;
    reading->between.prompt = false;
    reading->between.prompt_line_end_mixed = 0;
    return passed;
}

// A line about to be skipped as no part of the dump: one that holds the
// dump's data, or is a '*', which print_hex_dump and md never print, is a
// bad line right after a row, and so is one that starts as the rest of a
// wrapped row; one that holds data among the rows, once a row follows it. Returns false after the message.
bool skipped_line_passes(dump_reading *reading, const char *text, size_t length,
                         int64_t line_number)
{
    if (!reading->rows.form_known)
        return true;
    const size_t unit = reading->rows.form.group_bytes;
    const bool after_row = reading->rows.last_row_line == line_number - 1;
    const bool squeeze = length == 1 && text[0] == '*';
    // Right after a row, the rest of a wrapped row may hold a group alone.
    if (!squeeze && !holds_dump_data(text, length, unit) &&
        !(after_row && continues_a_row(text, length, unit)))
        return true;
    if (after_row) {
        print_data_outside_row(line_number);
        return fail(&reading->rows);
    }
    if (reading->between.data_line == 0)
        reading->between.data_line = line_number;
    return true;
}

// Whether a line that no row's form passes still starts as a row does:
// its address, ": " and a whole pair stand before its fault. Any other is
// a line of the console or the log, such as an oops's "ffffffff81000000:".
bool starts_as_row(const row_fault &fault, const char *text, size_t length)
{
    const size_t digits = hex_digits_at(text, length, 0);
    return fault.kind == row_fault::TEXT || static_cast<size_t>(fault.character) > digits + 4;
}

// The first row of a capture: U-Boot's at the line's start, or the
// kernel's after the log's wrappers and the caller's prefix, which the
// first place a row starts at shows. Before it, a line that is no row is
// skipped; one that starts as a row but breaks is a bad line.
bool take_first_captured_row(dump_reading *reading, const input_line &line, const char *text,
                             size_t length, size_t wrapper, int64_t line_number,
                             block_writer *writer, bool no_offsets_allowed = true)
{
    parsed_line &parsed = reading->rows.parsed;
    row_form form = {};
    row_fault fault = {row_fault::NONE, 0, 0, nullptr, 0};
    size_t at = wrapper;
    bool found = false;
    bool broken = false;
    size_t redacted_column = 0;
    if (reading->capture == CAPTURE_CONSOLE) {
        if (!starts_with_address(text, length))
            return true;
        fault = read_first_word_row(WORD_ROWS_UBOOT, reading->rows.asked_order, text, length, &form,
                                    &parsed, &reading->rows.scratch);
        found = fault.kind == row_fault::NONE;
        broken = !found && starts_as_row(fault, text, length);
        // A row whose digits were hidden is no line of the console's.
        if (!found && !broken && is_redacted_row(text, length, &redacted_column)) {
            broken = true;
            fault = {row_fault::LAYOUT, static_cast<int>(redacted_column), 0, nullptr, 0};
        }
    } else {
        row_fault first_fault = fault;
        size_t first_at = 0;
        for (; at <= length && at - wrapper < log_capture::MAX_PREFIX && !found; at++) {
            const char *rest = text + at;
            const size_t rest_length = length - at;
            if (starts_with_address(rest, rest_length)) {
                fault = read_first_word_row(WORD_ROWS_KERNEL, reading->rows.asked_order, rest,
                                            rest_length, &form, &parsed, &reading->rows.scratch);
                found = fault.kind == row_fault::NONE;
                if (!found && !broken && starts_as_row(fault, rest, rest_length)) {
                    broken = true;
                    first_fault = fault;
                    first_at = at;
                }
                if (!found && !broken && is_redacted_row(rest, rest_length, &redacted_column)) {
                    broken = true;
                    first_fault = {row_fault::LAYOUT, static_cast<int>(redacted_column), 0,
                                   nullptr, 0};
                    first_at = at;
                }
            }
            // Without offsets, only the text column shows where the row is,
            // and only a full row shows the row's size.
            if (!found && (no_offsets_allowed || at > wrapper) && rest_length > 2 &&
                is_hex_digit(static_cast<unsigned char>(rest[0])) &&
                (at == wrapper || rest[-1] == ' ' || rest[-1] == ':')) {
                fault = read_first_word_row(WORD_ROWS_KERNEL_NO_OFFSETS, reading->rows.asked_order,
                                            rest, rest_length, &form, &parsed, &reading->rows.scratch);
                found = fault.kind == row_fault::NONE && form.has_text &&
                        parsed.count == form.row_bytes;
            }
            if (found)
                break;
        }
        if (!found && broken) {
            fault = first_fault;
            at = first_at;
        }
    }
    if (!found && !broken) {
        reading->between.other_messages++;
        return true;
    }
    reading->rows.column_shift = at;
    if (!found)
        return take_broken_line(&reading->rows, fault, line_number);
    size_t full_length = line_characters(line);
    // A first row whose line end isn't the lines' before it is reported,
    // and still gives the dump its form, so that the rows after it are
    // judged against it.
    const bool line_end_agrees = take_line_end(&reading->rows, line, line_number, &full_length);
    if (reading->capture == CAPTURE_LOG) {
        reading->log.prefix_length = at - wrapper;
        std::memcpy(reading->log.prefix, text + wrapper, reading->log.prefix_length);
        const size_t token = offset_token_at_end(reading->log.prefix, reading->log.prefix_length);
        if (token < reading->log.prefix_length) {
            print_prefix_holds_offset(line_number, reading->log.prefix + token,
                                      reading->log.prefix_length - token);
            reading->rows.no_layout = true;
            return fail(&reading->rows);
        }
        // DUMP_PREFIX_OFFSET's eight digits count from 0; an address is
        // a pointer's, far above the first 64 KiB. After a broken row, the
        // dump's start was reported already.
        const uint64_t first = parsed.offset[BASE_HEX];
        if (!reading->rows.bad && !form.no_offsets && form.offset_digits == 0 && first != 0 &&
            first < 0x10000) {
            print_offsets_start_late(line_number, parsed.offset_text, parsed.offset_width);
            reading->rows.no_layout = true;
            return fail(&reading->rows);
        }
        reading->rows.addresses = !form.no_offsets && first != 0;
    }
    const bool unpadded = form.short_unpadded;
    form.short_unpadded = false;
    if (!take_first_form(&reading->rows, form, parsed, line_number))
        return false;
    const bool passed = take_row(&reading->rows, parsed, fault, line_number, writer);
    reading->console.short_row_unpadded = unpadded;
    return passed && line_end_agrees;
}

// A row of a capture whose form is known, after its wrappers and prefix.
// A row that fails its form may be the last: the oldest U-Boot's unpadded
// short row, or the kernel's row of a length its groups don't divide,
// printed in groups of one.
row_fault read_captured_row(dump_reading *reading, const char *row, size_t length)
{
    parsed_line &parsed = reading->rows.parsed;
    row_fault fault = read_row_in_order(&reading->rows.form, row, length, &parsed, &reading->rows.scratch);
    if (fault.kind != row_fault::LAYOUT)
        return fault;
    row_form last = reading->rows.form;
    if (reading->capture == CAPTURE_CONSOLE) {
        last.short_unpadded = true;
    } else {
        if (last.group_bytes == 1)
            return fault;
        last.group_bytes = 1;
        last.order = ORDER_BIG;
    }
    const row_fault as_last = read_row(last, row, length, &parsed, &reading->rows.scratch);
    const size_t group = reading->rows.form.group_bytes;
    if (as_last.kind != row_fault::LAYOUT && parsed.kind == parsed_line::ROW &&
        parsed.count < reading->rows.form.row_bytes && (last.short_unpadded || parsed.count % group != 0)) {
        reading->console.short_row_unpadded = last.short_unpadded;
        return as_last;
    }
    return read_row_in_order(&reading->rows.form, row, length, &parsed, &reading->rows.scratch);
}

// Whether a log's line holds, behind its wrapper and a prefix other than
// the dump's, a first row of the kernel's that doesn't go on from the
// dump's last: another dump's.
bool holds_row_behind_other_prefix(dump_reading *reading, const char *text, size_t length,
                                   size_t wrapper)
{
    if (!reading->rows.form_known || reading->rows.state == row_reading::NO_ROW_YET)
        return false;
    row_form form;
    parsed_line &row = reading->rows.parsed;
    for (size_t at = wrapper; at < length && at - wrapper < log_capture::MAX_PREFIX; at++) {
        const char *rest = text + at;
        const size_t rest_length = length - at;
        if ((at > wrapper && rest[-1] != ' ' && rest[-1] != ':') ||
            !starts_with_address(rest, rest_length))
            continue;
        const row_fault fault = read_first_word_row(WORD_ROWS_KERNEL, reading->rows.asked_order,
                                                    rest, rest_length, &form, &row,
                                                    &reading->rows.scratch);
        // The row due next is this dump's, behind a prefix that changed
        // (take_other_message).
        if (fault.kind == row_fault::NONE && row.kind == parsed_line::ROW)
            return (row.bases & base_bit(BASE_HEX)) == 0 ||
                   row.offset[BASE_HEX] != reading->rows.due[BASE_HEX];
    }
    return false;
}

// A log's line without the dump's prefix, another message, skipped; but
// one that holds the row due next is this dump's, behind a prefix that
// changed: a timestamp of a form not known here, say. Skipping it would
// lose the rest of the dump.
bool take_other_message(dump_reading *reading, const char *text, size_t length,
                        int64_t line_number)
{
    reading->between.other_messages++;
    if (!reading->rows.form_known || reading->rows.form.no_offsets)
        return skipped_line_passes(reading, text, length, line_number);
    char due[40];
    size_t shown = format_due_offset(reading->rows, reading->rows.due[first_base(reading->rows.form.bases)], due);
    std::memcpy(due + shown, ": ", 2);
    shown += 2;
    for (size_t at = 0; at + shown <= length; at++) {
        if (std::memcmp(text + at, due, shown) == 0 &&
            (at == 0 || !is_hex_digit(static_cast<unsigned char>(text[at - 1])))) {
            print_row_behind_other_prefix(line_number);
            return fail(&reading->rows);
        }
    }
    return skipped_line_passes(reading, text, length, line_number);
}

} // namespace

void set_capture(dump_reading *reading, dump_capture capture)
{
    reading->capture = capture;
    reading->rows.among_other_lines = capture != CAPTURE_NONE;
    reading->rows.text_optional = capture == CAPTURE_LOG;
    reading->rows.capture_layout = capture_layout_name(capture);
}

namespace {

// The capture's dump ends before this line, and the next one's rows are
// read afresh: its own md chunks, or its own prefix.
bool end_captured_dump(dump_reading *reading, bool same_form, block_writer *writer)
{
    const bool passed = end_dump(&reading->rows, same_form, writer);
    const int64_t other_messages = reading->between.other_messages + reading->between.count;
    reading->between = {};
    reading->between.other_messages = other_messages;
    reading->console = {};
    if (!same_form)
        reading->log.prefix_length = 0;
    return passed;
}

} // namespace

// -l auto finds the dump in a capture: its lines before now were none of it.
void start_capture(dump_reading *reading, dump_capture capture)
{
    reading->rows.automatic = false;
    reading->rows.grammar = capture_rows(capture);
    set_capture(reading, capture);
    reading->rows.empty_lines = 0;
    reading->rows.found_layout = capture_layout_name(capture);
}

// -l auto's first line that is no row of a layout of its own: the first
// row of a kernel log, behind the caller's prefix, or no row.
bool take_first_capture_row(dump_reading *reading, const char *text, size_t length,
                            int64_t line_number, block_writer *writer)
{
    const size_t digits = hex_digits_at(text, length, 0);
    // A line that starts with digits, as a row of xxd, hd or od does, is
    // no log's: read as one, a damaged row would hide the caller's "prefix"
    // in itself. Without a log's wrapper, a row without offsets needs a
    // caller's prefix, for the same reason.
    if (digits < 4) {
        start_capture(reading, CAPTURE_LOG);
        input_line line = {reinterpret_cast<const unsigned char *>(text),
                           static_cast<int64_t>(length), false};
        // A row's faults are the reading's to count: its status is theirs.
        static_cast<void>(
            take_first_captured_row(reading, line, text, length, 0, line_number, writer, false));
        if (reading->rows.form_known || reading->rows.bad)
            return !reading->rows.bad;
    }
    // An older U-Boot's md row, with four blanks before its text, read
    // without a prompt before it: xxd's rows have two.
    if (digits >= 8 && is_older_uboot_row(reading->rows.asked_order, text, length,
                                          &reading->rows.parsed, &reading->rows.scratch)) {
        start_capture(reading, CAPTURE_CONSOLE);
        input_line line = {reinterpret_cast<const unsigned char *>(text),
                           static_cast<int64_t>(length), false};
        return take_first_captured_row(reading, line, text, length, 0, line_number, writer);
    }
    // Nothing of a dump: a line before the first row, or a damaged row.
    reading->rows.automatic = true;
    set_capture(reading, CAPTURE_NONE);
    reading->rows.found_layout = nullptr;
    reading->between.other_messages = 0;
    return take_line_of_no_layout(&reading->rows, text, length, line_number);
}

namespace {

bool read_line_of_capture(dump_reading *reading, const input_line &line, int64_t line_number,
                          block_writer *writer)
{
    if (line.text == nullptr) {
        // Longer than any row: a line of the console or the log.
        if (reading->rows.form_known)
            note_line_between(reading, line, line_number, false, false);
        return true;
    }
    const char *text = reinterpret_cast<const char *>(line.text);
    const bool cr = ends_in_cr(line);
    const size_t body = line_body_length(line);
    size_t start = 0;
    if (reading->capture == CAPTURE_LOG) {
        start = log_wrapper_length(text, body);
        if (start == LOG_LINE_OF_OTHER_PROGRAM)
            return take_other_message(reading, text, body, line_number);
    }
    if (!reading->rows.form_known)
        return take_first_captured_row(reading, line, text, body, start, line_number, writer);
    if (reading->capture == CAPTURE_LOG) {
        if (body - start < reading->log.prefix_length ||
            std::memcmp(text + start, reading->log.prefix, reading->log.prefix_length) != 0) {
            if (!holds_row_behind_other_prefix(reading, text, body, start))
                return take_other_message(reading, text, body, line_number);
            // Another prefix: another dump.
            const bool ended = end_captured_dump(reading, false, writer);
            return take_first_captured_row(reading, line, text, body, start, line_number, writer) &&
                   ended;
        }
        start += reading->log.prefix_length;
    }
    const char *row = text + start;
    const size_t row_length = body - start;
    const bool row_like =
        reading->rows.form.no_offsets
            ? row_length >= 2 && is_hex_digit(static_cast<unsigned char>(row[0])) &&
                  is_hex_digit(static_cast<unsigned char>(row[1]))
            : starts_with_address(row, row_length) && !is_mm_line(row, row_length);
    if (!row_like) {
        const bool prompt =
            reading->capture == CAPTURE_CONSOLE && is_console_prompt(text, body);
        if (!prompt && !skipped_line_passes(reading, row, row_length, line_number))
            return false;
        note_line_between(reading, line, line_number, prompt, cr);
        return true;
    }
    reading->rows.last_line = line_number;
    size_t unused = line_characters(line);
    if (!take_line_end(&reading->rows, line, line_number, &unused))
        return false;
    bool passed = settle_lines_between(reading);
    reading->rows.column_shift = start;
    const byte_order order = reading->rows.form.order;
    const row_fault fault = read_captured_row(reading, row, row_length);
    if (order != reading->rows.form.order)
        passed = release_held_bytes(&reading->rows, writer) && passed;
    // print_hex_dump's offsets from 0 again: another dump behind the same prefix.
    if (fault.kind == row_fault::NONE && restarts_at_zero(reading->rows, reading->rows.parsed))
        passed = end_captured_dump(reading, true, writer) && passed;
    return take_known_row(&reading->rows, fault, line_number, writer) && passed;
}

} // namespace

namespace {

void take_board_checksum(dump_reading *reading, const board_checksum_line &checksum,
                         int64_t line_number)
{
    board_checksums &board = reading->board;
    if (board.count == board_checksums::MOST ||
        !watch_range(&reading->rows, checksum.kind, checksum.first, checksum.last)) {
        if (board.unwatched++ == 0)
            board.first_unwatched = line_number;
        return;
    }
    board.lines[board.count++] = {line_number, checksum, reading->rows.watched - 1,
                                  reading->rows.dumps > 0};
}

} // namespace

bool close_md_chunk(dump_reading *reading)
{
    if (!reading->console.md_open)
        return true;
    reading->console.md_open = false;
    if (!reading->console.md.has_count || reading->rows.bad)
        return true;
    const uint64_t asked = reading->console.md.count * reading->console.md.unit;
    const uint64_t held = reading->rows.bytes - reading->console.md_chunk_start;
    if (held == asked)
        return true;
    print_md_count_not_met(reading->console.md_line, asked, held);
    return fail(&reading->rows);
}

// A line of a console's capture or a kernel log. In a console's, an md
// command's address and count are held against the rows after it.
bool read_captured_line(dump_reading *reading, const input_line &line, int64_t line_number,
                        block_writer *writer)
{
    bool passed = true;
    md_command command;
    board_checksum_line checksum;
    // A checksum the board printed, a console's own line: its range is
    // watched in the dumps from here on.
    if (reading->capture == CAPTURE_CONSOLE && reading->rows.line_text != nullptr &&
        read_board_checksum(reading->rows.line_text, reading->rows.line_length, &checksum)) {
        take_board_checksum(reading, checksum, line_number);
        if (reading->rows.form_known)
            note_line_between(reading, line, line_number, true, ends_in_cr(line));
        return true;
    }
    if (reading->capture == CAPTURE_CONSOLE && reading->rows.line_text != nullptr &&
        read_md_command(reading->rows.line_text, reading->rows.line_length, &command)) {
        passed = close_md_chunk(reading);
        // An md of another region or unit reads another dump.
        const row_reading &rows = reading->rows;
        if (rows.form_known && rows.state != row_reading::NO_ROW_YET &&
            ((command.has_address && command.address != rows.due[BASE_HEX]) ||
             (command.has_unit && command.unit != rows.form.group_bytes)))
            passed = end_captured_dump(reading, false, writer) && passed;
        reading->console.md_open = true;
        reading->console.md_first_row_due = true;
        reading->console.md_line = line_number;
        reading->console.md = command;
        reading->console.md_chunk_start = reading->rows.bytes;
    }
    passed = read_line_of_capture(reading, line, line_number, writer) && passed;
    if (reading->console.md_open && reading->console.md_first_row_due && reading->rows.last_row_line == line_number) {
        reading->console.md_first_row_due = false;
        const uint64_t shown = reading->rows.parsed.offset[BASE_HEX];
        if (reading->console.md.has_address && shown != reading->console.md.address && !reading->rows.bad) {
            print_md_address_not_met(line_number, reading->console.md_line, shown, reading->console.md.address);
            passed = fail(&reading->rows);
        }
    }
    return passed;
}

bool lead_of_log_run(const log_capture &log, const char *line, size_t available,
                     size_t *wrapper, size_t *lead)
{
    const void *line_feed = std::memchr(line, '\n', available);
    if (line_feed == nullptr)
        return false;
    const size_t length = static_cast<size_t>(static_cast<const char *>(line_feed) - line);
    *wrapper = log_wrapper_length(line, length);
    if (*wrapper == LOG_LINE_OF_OTHER_PROGRAM || *wrapper > MAX_RUN_WRAPPER ||
        length - *wrapper < log.prefix_length ||
        std::memcmp(line + *wrapper, log.prefix, log.prefix_length) != 0)
        return false;
    *lead = *wrapper + log.prefix_length;
    return true;
}

size_t log_rows_alike(const unsigned char *first, size_t rows, size_t stride, size_t wrapper,
                      size_t lead)
{
    // Each character's least value and span: a digit's '0' and 9, any
    // other's itself and 0; compared without a branch.
    unsigned char least[MAX_RUN_WRAPPER], span[MAX_RUN_WRAPPER];
    for (size_t at = 0; at < wrapper; at++) {
        const bool digit = is_decimal_digit(static_cast<char>(first[at]));
        least[at] = digit ? '0' : first[at];
        span[at] = digit ? 9 : 0;
    }
    for (size_t n = 1; n < rows; n++) {
        const unsigned char *next = first + n * stride;
        unsigned char differ = 0;
        for (size_t at = 0; at < wrapper; at++)
            differ |= static_cast<unsigned char>(static_cast<unsigned char>(next[at] - least[at]) >
                                                 span[at]);
        if (differ != 0 ||
            (lead > wrapper && std::memcmp(next + wrapper, first + wrapper, lead - wrapper) != 0))
            return n;
    }
    return rows;
}
