// SPDX-License-Identifier: MIT
#include "rows/row_reading.h"

#include <cstring>

#include "rows/full_rows.h"
#include "rows/pasted_lines.h"
#include "rows/row_geometry.h"
#include "kernels/hex_digits.h"
#include "report/messages.h"

namespace {

// The steps of the reading that no other file takes.
void report_fault(const row_reading &reading, const row_fault &fault, int64_t line_number);
void print_due_offset(const row_reading &reading, int64_t line_number, const parsed_line &parsed,
                      uint64_t least_due);
// The offsets of a row or an end line against those due, and the rows a
// '*' before it hides, which go to writer. False after the message.
[[nodiscard]] bool take_offsets(row_reading *reading, const parsed_line &parsed, int64_t line_number,
                  block_writer *writer);
// The bytes of rows, to writer while the dump has shown no fault: held
// while their words' order is unknown, and od's last word until the end.
[[nodiscard]] bool put_bytes(row_reading *reading, block_writer *writer, const unsigned char *bytes,
               size_t count);
// Words without text whose order nothing tells: refused at the first row.
[[nodiscard]] bool order_never_told(row_reading &reading);
// od's words without text, whose last word may be padded.
[[nodiscard]] bool words_padded(const row_reading &reading);
size_t padded_tail_bytes(const row_reading &reading, unsigned char *padding);
// The end line after such words: the offsets of their last word's end.
[[nodiscard]] bool take_padded_end(row_reading *reading, parsed_line *parsed, int64_t line_number,
                     block_writer *writer);
// Words held for the offsets' base to tell their order, once bases are
// the ones the offsets still read in: this machine's order where every one
// is a base of such dumps (hexdump's), the words going out; refused where
// none is. False after the message, or when bytes were lost.
[[nodiscard]] bool settle_order_by_bases(row_reading *reading, unsigned bases,
                                         block_writer *writer);

constexpr uint64_t LARGE_SQUEEZE_BYTES = 16 << 20;

} // namespace

namespace {

// The bases in which the form's words without text are in this machine's
// order: hexdump's, and every one for octal words (od's default, hexdump -o).
unsigned host_order_bases_of(const row_form &form)
{
    return form.cell_digits != 0 ? ~0u : form.grammar->host_order_bases;
}

} // namespace

int first_base(unsigned bases)
{
    for (int base = 0; base < BASE_COUNT; base++)
        if ((bases & base_bit(base)) != 0)
            return base;
    return BASE_HEX;
}

namespace {

// The dump's first row, line_number, begins its record, where none is open.
void begin_dump_record(row_reading *reading, const parsed_line &parsed, int64_t line_number)
{
    if (reading->dump_begun)
        return;
    reading->dump_begun = true;
    reading->emitted = 0;
    start_checksums(&reading->dump_sums, reading->dump_checksum_kinds);
    reading->dump_first_row = line_number;
    reading->dump_starts_at_zero = !reading->form.no_offsets && parsed.bases != 0 &&
                                   parsed.offset[first_base(parsed.bases)] == 0;
    dump_summary record = {};
    record.first_line = line_number;
    record.last_line = line_number;
    record.offsets = !reading->form.no_offsets && parsed.bases != 0;
    if (record.offsets)
        record.first_offset = parsed.offset[first_base(parsed.bases)];
    const int64_t n = reading->dumps++;
    if (n < row_reading::RECORDED_DUMPS)
        reading->dump_list[n] = record;
    // A new output for it, where each dump has its own or its place; one
    // that can't be had is its writer's failure, reported at the end.
    if (reading->dump_begins != nullptr && !reading->bad)
        static_cast<void>(reading->dump_begins(reading->dump_begins_context, record));
}

} // namespace

bool dump_goes_out(const row_reading &reading)
{
    return reading.selected_dump == 0 || reading.selected_dump == reading.dumps;
}

bool watch_range(row_reading *reading, checksum_kind kind, uint64_t first, uint64_t last)
{
    if (reading->watched == row_reading::WATCHED_RANGES || last < first || last == UINT64_MAX)
        return false;
    watched_range &range = reading->ranges[reading->watched++];
    range = {};
    range.kind = kind;
    range.first = first;
    range.last = last;
    return true;
}

void ask_checksums(row_reading *reading, unsigned dump_kinds, unsigned output_kinds)
{
    const unsigned crc = checksum_bit(CHECKSUM_CRC32);
    reading->dump_checksum_kinds = dump_kinds;
    reading->output_checksum_kinds = output_kinds;
    reading->output_crc32_joined = (dump_kinds & crc) != 0 && (output_kinds & crc) != 0;
    reading->output_crc32 = 0;
    start_checksums(&reading->output_sums,
                    reading->output_crc32_joined ? output_kinds & ~crc : output_kinds);
}

void finish_output_checksums(row_reading *reading)
{
    finish_checksums(&reading->output_sums, &reading->output_digests);
    if (reading->output_crc32_joined)
        set_crc32(&reading->output_digests, reading->output_crc32);
}

uint64_t written_bytes(const row_reading &reading)
{
    return reading.written_bytes + (reading.dump_begun && dump_goes_out(reading) ? reading.bytes : 0);
}

namespace {

// Bytes that go to no writer: a bad dump's, or those of a dump --dump=N
// didn't ask for.
bool withheld(const row_reading &reading)
{
    return reading.bad || !dump_goes_out(reading);
}

// Whether the dump's bytes go into checksums, whether or not they go out.
bool summing(const row_reading &reading)
{
    return !reading.bad && (reading.dump_checksum_kinds != 0 || reading.watched != 0 ||
                            (reading.output_checksum_kinds != 0 && dump_goes_out(reading)));
}

// The bytes of the watched ranges that count bytes at address hold.
void feed_watched_ranges(row_reading *reading, uint64_t address, const unsigned char *bytes,
                         size_t count)
{
    for (size_t n = 0; n < reading->watched; n++) {
        watched_range &range = reading->ranges[n];
        if (range.done)
            continue;
        if (!range.feeding && range.first >= address && range.first - address < count) {
            range.feeding = true;
            range.dump = reading->dumps;
            range.next = range.first;
            start_checksums(&range.sums, checksum_bit(range.kind));
        }
        if (!range.feeding || range.dump != reading->dumps || range.next < address ||
            range.next - address >= count)
            continue;
        const uint64_t end = range.last - address < count ? range.last + 1 : address + count;
        add_to_checksums(&range.sums, bytes + (range.next - address),
                         static_cast<size_t>(end - range.next));
        range.next = end;
        if (end == range.last + 1) {
            range.done = true;
            finish_checksums(&range.sums, &range.result);
        }
    }
}

// The dump's next bytes, in memory order: into its checksums, and to writer
// where the dump goes out. False when some were lost.
bool take_dump_bytes(row_reading *reading, block_writer *writer, const unsigned char *bytes,
                     size_t count)
{
    if (count == 0 || reading->bad)
        return true;
    const bool out = dump_goes_out(*reading);
    if (summing(*reading)) {
        if (reading->dump_checksum_kinds != 0)
            add_to_checksums(&reading->dump_sums, bytes, count);
        if (out && reading->output_checksum_kinds != 0)
            add_to_checksums(&reading->output_sums, bytes, count);
        const int64_t n = reading->dumps - 1;
        if (reading->watched != 0 && n < row_reading::RECORDED_DUMPS &&
            reading->dump_list[n].offsets)
            feed_watched_ranges(reading, reading->dump_list[n].first_offset + reading->emitted,
                                bytes, count);
    }
    reading->emitted += count;
    if (writer == nullptr || !out)
        return true;
    return add_blocks(writer, bytes, count);
}

// The reading and its writer, as the word hold's sink.
struct reading_sink {
    row_reading *reading;
    block_writer *writer;
};

bool put_into_reading(void *context, const unsigned char *bytes, size_t count)
{
    const reading_sink *sink = static_cast<const reading_sink *>(context);
    return take_dump_bytes(sink->reading, sink->writer, bytes, count);
}

} // namespace

bool take_first_form(row_reading *reading, const row_form &form, const parsed_line &parsed,
                     int64_t line_number)
{
    if (form.order == ORDER_UNKNOWN)
        reading->words.first_undecided_line = line_number;
    reading->order_by_bases = form.order == ORDER_UNKNOWN && form.group_bytes > 1 &&
                              !form.has_text &&
                              (parsed.bases & host_order_bases_of(form)) != 0;
    reading->form = form;
    reading->form.bases = parsed.bases;
    reading->form_known = true;
    begin_dump_record(reading, parsed, line_number);
    return !order_never_told(*reading);
}

namespace {

// What a paste did to the line being read, by the layout's own habits.
const char *paste_damage(const row_reading &reading, const row_fault &fault)
{
    if (reading.line_text == nullptr)
        return nullptr;
    const row_grammar &grammar = reading.form_known ? *reading.form.grammar : *reading.grammar;
    const bool log = reading.text_optional;
    const bool text_always = !log && grammar.text_always && !reading.automatic;
    const bool double_blank = !log && grammar.text_always && (reading.form_known || !reading.automatic);
    return paste_damage_of(reading.line_text, reading.line_length, !reading.form_known,
                           text_always, double_blank,
                           static_cast<size_t>(fault.character) + reading.column_shift);
}

// A fault's characters are counted from the line's start, before its row.
void report_fault(const row_reading &reading, const row_fault &fault, int64_t line_number)
{
    const int shift = static_cast<int>(reading.column_shift + reading.line_quote);
    if (fault.kind == row_fault::TEXT)
        print_text_wrong(line_number, static_cast<unsigned char>(fault.shown),
                         fault.character + shift, fault.pair_character + shift,
                         reinterpret_cast<const unsigned char *>(fault.pair), fault.pair_length);
    else if (fault.cause == row_fault::ODD_DIGITS)
        print_lone_digit(line_number, fault.character + shift);
    else if (fault.cause == row_fault::LONG_ROW)
        print_long_row(line_number, reading.form.row_bytes);
    else if (fault.cause == row_fault::WORD_GROUPS)
        print_word_groups(line_number);
    else
        print_layout_broken(line_number, fault.character + shift, paste_damage(reading, fault));
}

} // namespace

bool fail(row_reading *reading)
{
    reading->bad = true;
    return false;
}

// A line reported in place of a row: the offsets due go on past it, as
// though it were one, once the form is known.
void skip_reported_row(row_reading *reading)
{
    if (reading->form_known)
        for (uint64_t &due : reading->due)
            due += reading->form.row_bytes;
}

size_t format_due_offset(const row_reading &reading, uint64_t value, char *text)
{
    // WinDbg's 64-bit address, in halves.
    const size_t split = reading.form.grammar->offset_split;
    if (split != 0 && reading.form.offset_digits == 2 * split + 1) {
        for (size_t n = 0; n < 2 * split; n++)
            text[n < split ? n : n + 1] = "0123456789abcdef"[value >> (4 * (2 * split - 1 - n)) & 15];
        text[split] = '`';
        text[2 * split + 1] = '\0';
        return 2 * split + 1;
    }
    const size_t width = static_cast<size_t>(
        format_offset(*reading.form.grammar, first_base(reading.form.bases), value, text));
    // An address as wide as a pointer.
    if (reading.form.offset_digits <= width)
        return width;
    const size_t padding = reading.form.offset_digits - width;
    std::memmove(text + padding, text, width + 1);
    std::memset(text, '0', padding);
    return reading.form.offset_digits;
}

namespace {

// The offset due, as the dump prints it, for a message.
void print_due_offset(const row_reading &reading, int64_t line_number, const parsed_line &parsed,
                      uint64_t least_due)
{
    char due[24];
    format_due_offset(reading, least_due, due);
    if (reading.addresses)
        print_address_not_due(line_number, parsed.offset_text, parsed.offset_width, due);
    else
        print_offset_wrong(line_number, parsed.offset_text, parsed.offset_width, due);
}

// Takes the offsets of a row (of parsed.count bytes) or an end line (of
// none): each must be the one due, or, after a '*', the one due plus whole
// rows, the rows the '*' hides; in a base the dump can be read in, and the
// same rows in each. Those bytes go out. Returns false after the message.
bool take_offsets(row_reading *reading, const parsed_line &parsed, int64_t line_number,
                  block_writer *writer)
{
    const size_t row_bytes = reading->form.row_bytes;
    const bool after_squeeze = reading->state == row_reading::AFTER_SQUEEZE;
    const bool first = reading->state == row_reading::NO_ROW_YET;
    const unsigned readable = reading->form.bases & parsed.bases;
    unsigned fitting = 0;
    uint64_t hidden[BASE_COUNT] = {};
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((readable & base_bit(base)) == 0)
            continue;
        const uint64_t shown = parsed.offset[base];
        const uint64_t due = reading->due[base];
        if (first || (!after_squeeze && offsets_equal(*reading->form.grammar, shown, due))) {
            fitting |= base_bit(base);
            continue;
        }
        // A '*' hides at least one row, except before a short last row
        // that starts as the row before it does, where busybox prints one
        // that hides none (hexdump -c's padded with blanks to a full one's).
        unsigned char pad_byte;
        const bool padded = padded_tail_bytes(*reading, &pad_byte) == row_bytes && row_bytes > 0 &&
                            parsed.count == row_bytes && parsed.bytes[row_bytes - 1] == pad_byte;
        const bool may_hide_none = parsed.kind == parsed_line::ROW && (parsed.count < row_bytes || padded);
        if (after_squeeze && row_bytes > 0 && shown >= due && (shown - due) % row_bytes == 0 &&
            (shown > due || may_hide_none)) {
            fitting |= base_bit(base);
            hidden[base] = (shown - due) / row_bytes;
        }
    }
    if (fitting == 0) {
        const int base = first_base(reading->form.bases);
        print_due_offset(*reading, line_number, parsed,
                         reading->due[base] + (after_squeeze ? row_bytes : 0));
        // The line that passes the layout is where the next offsets are
        // reckoned from, even when its own is wrong.
        for (int other = 0; other < BASE_COUNT; other++)
            reading->due[other] = (readable & base_bit(other)) != 0
                                      ? parsed.offset[other] + parsed.count
                                      : reading->due[other] + parsed.count;
        return fail(reading);
    }
    reading->form.bases = fitting;
    if (!settle_order_by_bases(reading, fitting, writer))
        return false;
    for (int other = 0; other < BASE_COUNT; other++)
        if ((fitting & base_bit(other)) != 0)
            reading->due[other] = parsed.offset[other] + parsed.count;
    const int base = first_base(fitting);
    for (int other = 0; other < BASE_COUNT; other++) {
        if ((fitting & base_bit(other)) != 0 && hidden[other] != hidden[base]) {
            print_offset_base_ambiguous(line_number, reading->automatic &&
                                                         (fitting & base_bit(BASE_PADDED_HEX)) != 0);
            return fail(reading);
        }
    }
    // A digit changed in the offset after a large '*' changes the bytes by
    // as much, and nothing else can show it: the user is told.
    if (hidden[base] * row_bytes > LARGE_SQUEEZE_BYTES && reading->squeeze_line > 0)
        hold_large_squeeze_note(reading->squeeze_line, hidden[base] * row_bytes);
    // What a '*' hides may be far more than its dump: only a writer that
    // keeps the bytes is given them, row by row, until it gives up.
    // Checksums take them all, the writer or not.
    const bool kept = writer != nullptr && writer->on_loss != WRITER_DISCARDS && !withheld(*reading);
    if (!kept && !summing(*reading)) {
        reading->bytes += hidden[base] * row_bytes;
        reading->emitted += hidden[base] * row_bytes;
        return true;
    }
    block_writer *keeper = kept ? writer : nullptr;
    bool complete = true;
    for (uint64_t row = 0; row < hidden[base] && !(keeper != nullptr && writer_gave_up(keeper)); row++)
        complete = put_bytes(reading, keeper, reading->last_row, row_bytes) && complete;
    return complete && !(keeper != nullptr && writer_gave_up(keeper));
}

} // namespace

// A row, with its bytes in parsed.
bool take_row(row_reading *reading, const parsed_line &parsed, const row_fault &fault,
              int64_t line_number, block_writer *writer)
{
    bool passed = true;
    begin_dump_record(reading, parsed, line_number);
    const byte_order order_before = reading->form.order;
    if (!reading->form.no_offsets)
        passed = take_offsets(reading, parsed, line_number, writer);
    if (fault.kind != row_fault::NONE) {
        report_fault(*reading, fault, line_number);
        passed = fail(reading);
    }
    // Where this row's offset told its words' order, its bytes, read as its
    // digits show them, are put in it.
    std::memcpy(reading->last_row, parsed.bytes, parsed.count);
    if (order_before == ORDER_UNKNOWN && reading->form.order == ORDER_LITTLE)
        reverse_groups(reading->last_row, parsed.count, reading->form.group_bytes);
    passed = put_bytes(reading, writer, reading->last_row, parsed.count) && passed;
    // A layout of one case holds every row to the first letter's.
    if (reading->form.letters == CASE_UNTOLD)
        reading->form.letters = parsed.letters;
    reading->octal_bytes_shown = reading->octal_bytes_shown || parsed.zero_led;
    reading->last_row_bytes = parsed.count;
    reading->last_row_line = line_number;
    reading->state = row_reading::AFTER_ROW;
    reading->companion_due = reading->form.cell_digits != 0 && reading->form.cell_base == 0;
    if (parsed.count < reading->form.row_bytes) {
        reading->short_row_open = true;
        reading->short_row_line = line_number;
        reading->short_row_bytes = parsed.count;
    }
    return passed;
}

namespace {

bool take_squeeze(row_reading *reading, int64_t line_number)
{
    bool all_zero = true;
    for (size_t k = 0; k < reading->last_row_bytes; k++)
        all_zero = all_zero && reading->last_row[k] == 0;
    if (reading->state != row_reading::AFTER_ROW ||
        reading->last_row_bytes != reading->form.row_bytes ||
        reading->form.grammar->squeeze == SQUEEZE_NONE ||
        (reading->form.grammar->squeeze == SQUEEZE_ZEROS && !all_zero)) {
        print_squeeze_out_of_place(line_number);
        // After a row, the next offset is still judged as after a '*'.
        if (reading->state == row_reading::AFTER_ROW) {
            reading->state = row_reading::AFTER_SQUEEZE;
            reading->squeeze_line = -line_number;
        }
        return fail(reading);
    }
    reading->state = row_reading::AFTER_SQUEEZE;
    reading->squeeze_line = line_number;
    return true;
}

} // namespace

// A line that breaks the layout: the offsets go on as though it were a
// full row, so that one damaged line is one message.
bool take_broken_line(row_reading *reading, const row_fault &fault, int64_t line_number)
{
    report_fault(*reading, fault, line_number);
    // Broken at its end, inside its hex: a row cut short, which, last,
    // is a paste cut.
    const size_t at = static_cast<size_t>(fault.character) + reading->column_shift;
    if (reading->form_known && reading->line_text != nullptr && at == reading->line_length + 1 &&
        reading->line_length > 0 &&
        is_hex_digit(static_cast<unsigned char>(reading->line_text[reading->line_length - 1])))
        reading->cut_line = line_number;
    skip_reported_row(reading);
    if (reading->state == row_reading::AFTER_SQUEEZE)
        reading->state = row_reading::AFTER_ROW;
    return fail(reading);
}

namespace {

// -l auto's line before the first row that read as no layout's: a bad
// line of the layout found after it, at its first wrong character.
void report_pending_line(row_reading *reading)
{
    row_form form;
    row_fault fault = read_first_row(*reading->grammar, reading->pending_text,
                                     reading->pending_length, &form, &reading->scratch.candidate,
                                     &reading->scratch);
    if (fault.kind == row_fault::NONE)
        fault = {row_fault::LAYOUT, static_cast<int>(reading->pending_length) + 1, 0, nullptr, 0};
    // Its message speaks of its own text, not of the line being read.
    const char *line_text = reading->line_text;
    const size_t line_length = reading->line_length;
    const size_t line_quote = reading->line_quote;
    reading->line_text = reading->pending_text;
    reading->line_length = reading->pending_length;
    reading->line_quote = 0;
    report_fault(*reading, fault, reading->pending_line);
    reading->line_text = line_text;
    reading->line_length = line_length;
    reading->line_quote = line_quote;
    reading->pending_line = 0;
    fail(reading);
}

// The first line that isn't empty: its layout, or the one asked for,
// gives the dump's form. Under -l auto, *no_own_layout where no layout of
// the table's own reads it.
bool take_first_line(row_reading *reading, const char *text, size_t length, int64_t line_number,
                     block_writer *writer, bool *no_own_layout)
{
    parsed_line &parsed = reading->parsed;
    row_fault fault = {row_fault::LAYOUT, 1, 0, nullptr, 0};
    row_form form;
    if (reading->automatic) {
        // A '*' first hides rows of no dump, whatever the layout.
        if (length == 1 && text[0] == '*') {
            print_squeeze_out_of_place(line_number);
            return fail(reading);
        }
        // A row that passes wins; else one whose text alone is wrong.
        bool found = false;
        for (int pass = 0; pass < 2 && !found; pass++) {
            // A row whose text alone is wrong in xxd's layout may be an
            // older U-Boot's, whose text stands two blanks further.
            if (pass == 1 && is_older_uboot_row(reading->asked_order, text, length,
                                                &reading->parsed, &reading->scratch)) {
                *no_own_layout = true;
                return true;
            }
            for (size_t n = 0; n < ROW_GRAMMAR_COUNT; n++) {
                fault = read_first_row(*ROW_GRAMMARS[n], text, length, &form, &parsed, &reading->scratch);
                // Hex in groups of words whose order nothing tells: said
                // so, and nothing more is read.
                if (fault.cause == row_fault::WORD_GROUPS && pass == 1) {
                    reading->grammar = ROW_GRAMMARS[n];
                    reading->no_layout = true;
                    return take_broken_line(reading, fault, line_number);
                }
                const bool row = parsed.kind == parsed_line::ROW && parsed.bases != 0;
                if (row && (fault.kind == row_fault::NONE ||
                            (pass == 1 && fault.kind == row_fault::TEXT))) {
                    reading->grammar = ROW_GRAMMARS[n];
                    found = true;
                    break;
                }
            }
        }
        // od's dump of no bytes is its end line alone, which hex alone
        // may read as bytes: a dump of that line alone then needs -l.
        for (size_t n = 0; n < ROW_GRAMMAR_COUNT; n++) {
            if (!ROW_GRAMMARS[n]->empty_dump_is_end_line ||
                (found && !reading->grammar->hex_alone))
                continue;
            row_form end_form;
            parsed_line &end = reading->scratch.candidate;
            const row_fault end_fault = read_first_row(*ROW_GRAMMARS[n], text, length, &end_form,
                                                       &end, &reading->scratch);
            if (end_fault.kind != row_fault::NONE || end.kind != parsed_line::END || end.bases == 0)
                continue;
            if (found) {
                reading->empty_dump_too = ROW_GRAMMARS[n];
                break;
            }
            fault = end_fault;
            form = end_form;
            parsed = end;
            reading->grammar = ROW_GRAMMARS[n];
            found = true;
        }
        if (!found) {
            *no_own_layout = true;
            return true;
        }
        reading->found_layout = reading->grammar->name;
        if (reading->pending_line != 0 && reading->pending_only_for_hex_alone &&
            !reading->grammar->hex_alone) {
            // A line before the rows of another layout.
            if (reading->lines_before_rows++ == 0 ||
                reading->pending_line < reading->first_line_before_rows)
                reading->first_line_before_rows = reading->pending_line;
            reading->pending_line = 0;
        }
        if (reading->pending_line != 0)
            report_pending_line(reading);
    } else {
        fault = read_first_row(*reading->grammar, text, length, &form, &parsed, &reading->scratch);
        if (fault.kind == row_fault::NONE && parsed.kind == parsed_line::SQUEEZE) {
            print_squeeze_out_of_place(line_number);
            return fail(reading);
        }
        // Only od's empty dump is its end line alone.
        if (fault.kind == row_fault::NONE && parsed.kind == parsed_line::END &&
            !reading->grammar->empty_dump_is_end_line)
            fault = {row_fault::LAYOUT, parsed.offset_width + 1, 0, nullptr, 0};
        if (fault.kind == row_fault::LAYOUT || parsed.bases == 0) {
            // hexdump's rows have one form: the lines after are held to it.
            if (reading->grammar->first_row == FORM_FIXED && parsed.bases != 0) {
                reading->form = form;
                reading->form_known = true;
            }
            if (fault.kind != row_fault::LAYOUT)
                fault = {row_fault::LAYOUT, 1, 0, nullptr, 0};
            return take_broken_line(reading, fault, line_number);
        }
    }
    // xxd's groups are in memory order, or, as xxd -e prints them, in
    // little-endian order: --endian says which, or the text.
    if (form.grammar->either_order && form.group_bytes > 1 &&
        form.row_bytes % form.group_bytes == 0) {
        row_form ordered = form;
        ordered.order = reading->asked_order;
        const bool targets_order =
            ordered.order == ORDER_UNKNOWN && form.grammar->targets_little_endian;
        if (targets_order)
            ordered.order = ORDER_LITTLE;
        const row_fault in_order = read_row_in_order(&ordered, text, length, &parsed, &reading->scratch);
        if (in_order.kind == row_fault::NONE || fault.kind != row_fault::NONE) {
            form = ordered;
            fault = in_order;
            reading->targets_order_taken = targets_order;
        }
    }
    if (!take_first_form(reading, form, parsed, line_number))
        return false;
    if (parsed.kind == parsed_line::END) {
        reading->state = row_reading::AFTER_END;
        return true;
    }
    return take_row(reading, parsed, fault, line_number, writer);
}

} // namespace

// A line of a dump whose form is known, read into reading->parsed with
// its fault: a row, a '*' or an end line.
bool take_known_row(row_reading *reading, const row_fault &fault, int64_t line_number,
                    block_writer *writer)
{
    const parsed_line &parsed = reading->parsed;
    if (fault.kind == row_fault::LAYOUT)
        return take_broken_line(reading, fault, line_number);
    bool passed = true;
    if (reading->short_row_open && parsed.kind != parsed_line::END) {
        print_short_row(reading->short_row_line, reading->short_row_bytes,
                        reading->form.row_bytes);
        // Its offsets go on as though it were full: its tail was lost.
        for (uint64_t &due : reading->due)
            due += reading->form.row_bytes - reading->short_row_bytes;
        passed = fail(reading);
    }
    reading->short_row_open = false;
    switch (parsed.kind) {
    case parsed_line::SQUEEZE:
        return take_squeeze(reading, line_number) && passed;
    case parsed_line::END:
        // An end line with no row before it ends a dump whose first row
        // was reported already.
        if (reading->state == row_reading::NO_ROW_YET) {
            reading->state = row_reading::AFTER_END;
            return false;
        }
        if (words_padded(*reading))
            passed = take_padded_end(reading, &reading->parsed, line_number, writer) && passed;
        else
            passed = take_offsets(reading, parsed, line_number, writer) && passed;
        reading->state = row_reading::AFTER_END;
        return passed;
    case parsed_line::ROW:
        break;
    }
    return take_row(reading, parsed, fault, line_number, writer) && passed;
}


// Takes the line's end, of length characters before its line feed: every
// line's must be the first's, LF or CR LF; its CR comes off *length.
// Returns false after the message when it isn't.
bool take_line_end(row_reading *reading, const input_line &line, int64_t line_number,
                   size_t *length)
{
    const char *text = reinterpret_cast<const char *>(line.text);
    const bool cr = *length > 0 && text[*length - 1] == '\r';
    if (line.has_line_feed) {
        const auto ending = cr ? row_reading::LINE_END_CR_LF : row_reading::LINE_END_LF;
        if (reading->line_end == row_reading::LINE_END_UNKNOWN)
            reading->line_end = ending;
        if (ending != reading->line_end) {
            print_line_ends_mixed(line_number, cr);
            skip_reported_row(reading);
            return fail(reading);
        }
    }
    if (cr && reading->line_end != row_reading::LINE_END_LF)
        (*length)--;
    return true;
}

namespace {

// Where a dump's reading stands, as at the dump's start: before its first
// row, no offset due yet, no row held.
void start_dump_position(row_reading *reading)
{
    reading->state = row_reading::NO_ROW_YET;
    for (uint64_t &due : reading->due)
        due = 0;
    reading->squeeze_line = 0;
    reading->short_row_open = false;
    reading->short_row_line = 0;
    reading->short_row_bytes = 0;
    reading->bytes = 0;
    reading->last_row_bytes = 0;
    reading->companion_due = false;
    reading->companion_order = ORDER_UNKNOWN;
    reading->cut_line = 0;
    reading->dump_begun = false;
    reading->empty_dump_too = nullptr;
    start_word_hold(&reading->words);
}

} // namespace

void row_reading_start(row_reading *reading, bool automatic, const row_grammar &grammar,
                       byte_order order)
{
    reading->automatic = automatic;
    reading->checked = false;
    reading->grammar = &grammar;
    ready_row_scratch(&reading->scratch);
    reading->asked_order = order;
    reading->among_other_lines = false;
    reading->text_optional = false;
    reading->first_line_between = 0;
    reading->last_line_between = 0;
    reading->lines_between = 0;
    reading->last_row_line = 0;
    reading->pending_line = 0;
    reading->pending_length = 0;
    reading->dumps = 0;
    reading->selected_dump = 0;
    reading->splitting = false;
    reading->dump_begins = nullptr;
    reading->dump_begins_context = nullptr;
    reading->written_bytes = 0;
    reading->lines_between_dumps = 0;
    reading->dump_checksum_kinds = 0;
    reading->output_checksum_kinds = 0;
    reading->watched = 0;
    reading->emitted = 0;
    reading->output_crc32_joined = false;
    reading->output_crc32 = 0;
    start_checksums(&reading->output_sums, 0);
    reading->start_grammar = &grammar;
    reading->pending_only_for_hex_alone = false;
    reading->addresses = false;
    reading->count_checked = false;
    reading->order_by_bases = false;
    reading->host_order_taken = false;
    reading->targets_order_taken = false;
    reading->octal_bytes_shown = false;
    reading->column_shift = 0;
    reading->line_quote = 0;
    reading->line_text = nullptr;
    reading->line_length = 0;
    reading->form_known = false;
    reading->no_layout = false;
    reading->found_layout = nullptr;
    reading->capture_layout = nullptr;
    reading->lines_before_rows = 0;
    reading->first_line_before_rows = 0;
    reading->line_end = row_reading::LINE_END_UNKNOWN;
    reading->bad = false;
    reading->first_empty_line = 0;
    reading->empty_lines = 0;
    reading->last_line = 0;
    start_dump_position(reading);
}

namespace {

constexpr size_t NOWHERE_IN_LINE = static_cast<size_t>(-1);

} // namespace

bool restarts_at_zero(const row_reading &reading, const parsed_line &row)
{
    const unsigned readable = reading.form.no_offsets ? 0 : row.bases & reading.form.bases;
    const int base = first_base(readable);
    // A console's md rows show addresses; a log's, offsets unless they are high.
    const bool from_zero = reading.among_other_lines ? reading.text_optional
                                                     : reading.form.grammar->dumps_from_zero;
    return readable != 0 && row.kind == parsed_line::ROW && from_zero && !reading.addresses &&
           reading.dump_starts_at_zero && reading.state != row_reading::NO_ROW_YET &&
           row.offset[base] == 0 && reading.due[base] != 0;
}

namespace {

// Where the line may start another dump, how its form is found.
enum next_dump : unsigned char { NO_NEXT_DUMP, NEXT_DUMP_SAME_FORM, NEXT_DUMP_NEW_FORM };

// Whether a line reads as the first row of a dump: of any layout's, under
// -l auto, else of the layout asked for; at_zero, one at offset 0.
bool reads_as_first_row(row_reading *reading, const char *text, size_t length, bool at_zero)
{
    parsed_line &row = reading->scratch.candidate;
    row_form form;
    for (size_t n = 0; n < ROW_GRAMMAR_COUNT; n++) {
        const row_grammar &grammar = reading->automatic ? *ROW_GRAMMARS[n] : *reading->start_grammar;
        const row_fault fault = read_first_row(grammar, text, length, &form, &row, &reading->scratch);
        if (fault.kind == row_fault::NONE && row.kind == parsed_line::ROW && row.bases != 0 &&
            (!at_zero || (!form.no_offsets && row.offset[first_base(row.bases)] == 0)))
            return true;
        if (!reading->automatic)
            break;
    }
    return false;
}

// A dump ends, and another starts at this line, where it is a row: after
// an end line; after lines that are no part of the dump, where its offset
// doesn't go on; and at offset 0 again, where the dump started at 0 in a
// layout whose offsets count from 0. A row of another form after such
// lines, or at offset 0 right after a row, starts a dump of its own form.
// Any other row that doesn't go on is a bad line of this dump.
next_dump next_dump_at(row_reading *reading, const input_line &line)
{
    const char *text = reinterpret_cast<const char *>(line.text);
    const size_t length = line_body_length(line);
    row_form form = reading->form;
    parsed_line &row = reading->scratch.candidate;
    const row_fault fault = read_row_in_order(&form, text, length, &row, &reading->scratch);
    const unsigned readable = form.no_offsets ? 0 : row.bases & reading->form.bases;
    const bool is_row = fault.kind == row_fault::NONE && row.kind == parsed_line::ROW &&
                        (form.no_offsets || readable != 0);
    const int base = first_base(readable);
    if (reading->state == row_reading::AFTER_END ||
        reading->lines_between > 0 || reading->empty_lines > 0) {
        if (!is_row)
            return reads_as_first_row(reading, text, length, false) ? NEXT_DUMP_NEW_FORM
                                                                    : NO_NEXT_DUMP;
        if (reading->state == row_reading::AFTER_END || form.no_offsets)
            return NEXT_DUMP_SAME_FORM;
        const uint64_t shown = row.offset[base];
        const uint64_t due = reading->due[base];
        const size_t row_bytes = reading->form.row_bytes;
        const bool goes_on =
            reading->state == row_reading::AFTER_SQUEEZE
                ? row_bytes > 0 && shown > due && (shown - due) % row_bytes == 0
                : offsets_equal(*reading->form.grammar, shown, due);
        return goes_on ? NO_NEXT_DUMP : NEXT_DUMP_SAME_FORM;
    }
    if (is_row)
        return restarts_at_zero(*reading, row) ? NEXT_DUMP_SAME_FORM : NO_NEXT_DUMP;
    return reading->dump_starts_at_zero && reading->state == row_reading::AFTER_ROW &&
                   reads_as_first_row(reading, text, length, true)
               ? NEXT_DUMP_NEW_FORM
               : NO_NEXT_DUMP;
}

// Whether the line may start another dump, which next_dump_at reads it
// again to tell: after an end line or lines of no dump, or where the dump
// started at 0 and the line's first number (after blanks and "0x"), its
// offset, is all zeros. Any other row is read once, as a row of this dump.
bool may_start_next_dump(const row_reading &reading, const input_line &line)
{
    if (!reading.form_known || reading.state == row_reading::NO_ROW_YET || line.text == nullptr)
        return false;
    if (reading.state == row_reading::AFTER_END || reading.lines_between > 0 ||
        reading.empty_lines > 0)
        return true;
    if (!reading.dump_starts_at_zero || reading.form.no_offsets)
        return false;
    const unsigned char *text = line.text;
    const size_t length = line_body_length(line);
    size_t at = 0;
    while (at < length && (text[at] == ' ' || text[at] == '\t'))
        at++;
    if (at + 1 < length && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        at += 2;
    const size_t zeros_from = at;
    while (at < length && text[at] == '0')
        at++;
    return at > zeros_from && (at == length || !is_hex_digit(text[at]));
}

// The line of hex words that od -cx (or -c -t x1) prints under a row of
// characters: blanks as wide as the row's offset, then each word in a field
// of 4 characters a byte, right-aligned, its digits zero-padded, under its
// bytes' cells, a short last word padded with zero bytes. Where the line
// starts so, *taken, and it is held to the row above it, its words in the
// order the first one showed; false after the message.
bool take_companion_line(row_reading *reading, const input_line &line, int64_t line_number,
                         bool *taken)
{
    const char *text = reinterpret_cast<const char *>(line.text);
    size_t length = line_characters(line);
    const int base = first_base(reading->form.bases);
    const size_t row_bytes = reading->last_row_bytes;
    const size_t width = reading->form.no_offsets
                             ? 0
                             : static_cast<size_t>(offset_width_for(
                                   *reading->form.grammar, base, reading->due[base] - row_bytes));
    size_t blanks = 0;
    while (blanks < length && text[blanks] == ' ')
        blanks++;
    *taken = blanks > width && blanks < length && row_bytes > 0;
    if (!*taken)
        return true;
    if (!take_line_end(reading, line, line_number, &length))
        return false;
    reading->last_line = line_number;
    // The first word's digits tell its bytes: as many blanks before them.
    const size_t digits = hex_digits_at(text, length, blanks);
    const size_t unit = digits / 2;
    const size_t fault_at = [&]() -> size_t {
        if ((unit != 1 && unit != 2 && unit != 4 && unit != 8) || digits % 2 != 0 ||
            blanks - width != digits)
            return blanks;
        const size_t field = 4 * unit;
        const size_t words = (row_bytes + unit - 1) / unit;
        if (length != width + words * field)
            return length < width + words * field ? length : width + words * field;
        for (const byte_order order : {ORDER_LITTLE, ORDER_BIG}) {
            if (reading->companion_order != ORDER_UNKNOWN && order != reading->companion_order)
                continue;
            bool fits = true;
            for (size_t k = 0; k < words * unit && fits; k++) {
                const size_t word = k / unit;
                const size_t place = order == ORDER_LITTLE ? unit - 1 - k % unit : k % unit;
                const char *pair = text + width + word * field + 2 * unit + 2 * place;
                const unsigned high = hex_value(static_cast<unsigned char>(pair[0]));
                const unsigned low = hex_value(static_cast<unsigned char>(pair[1]));
                const unsigned shown = high << 4 | low;
                fits = is_lower_hex_digit(static_cast<unsigned char>(pair[0])) &&
                       is_lower_hex_digit(static_cast<unsigned char>(pair[1])) &&
                       (k < row_bytes ? shown == reading->last_row[k] : shown == 0);
                for (size_t b = 0; b < 2 * unit && fits && k % unit == 0; b++)
                    fits = text[width + word * field + b] == ' ';
            }
            if (fits) {
                // The order one word shows, where its bytes differ.
                if (unit > 1 && reading->companion_order == ORDER_UNKNOWN) {
                    bool alike = true;
                    for (size_t k = 0; k + unit <= row_bytes && alike; k += unit)
                        for (size_t b = 0; b < unit && alike; b++)
                            alike = reading->last_row[k + b] == reading->last_row[k + unit - 1 - b];
                    if (!alike)
                        reading->companion_order = order;
                }
                return NOWHERE_IN_LINE;
            }
        }
        return width;
    }();
    if (fault_at == NOWHERE_IN_LINE)
        return true;
    print_companion_wrong(line_number, static_cast<int>(reading->line_quote + fault_at) + 1);
    return fail(reading);
}

bool read_line_alone(row_reading *reading, const input_line &line, int64_t line_number,
                     block_writer *writer, bool *no_own_layout)
{
    // od -cx's line of words under a row of characters.
    if (reading->companion_due && reading->state == row_reading::AFTER_ROW && line.text != nullptr) {
        reading->companion_due = false;
        bool taken = false;
        const bool passed = take_companion_line(reading, line, line_number, &taken);
        if (taken)
            return passed;
    }
    // Empty lines wait: at the end of the input they are allowed.
    // A lone CR is an empty line's only with its line feed.
    const bool empty = line_body_length(line) == 0 && (line.has_line_feed || !ends_in_cr(line));
    // Before the first row, empty lines (a console's banner prints them)
    // and lines that are no part of a dump (a mail's "... wrote:") are
    // lines before the dump, skipped and counted.
    if (!reading->form_known &&
        (empty || (!reading->automatic && reading->line_text != nullptr &&
                   reads_as_no_part_of_rows(*reading, reading->line_text, reading->line_length)))) {
        if (reading->lines_before_rows++ == 0)
            reading->first_line_before_rows = line_number;
        return true;
    }
    if (empty && line.has_line_feed) {
        if (reading->empty_lines++ == 0)
            reading->first_empty_line = line_number;
        if (line.length == 2 && reading->line_end == row_reading::LINE_END_UNKNOWN)
            reading->line_end = row_reading::LINE_END_CR_LF;
        return true;
    }
    // After the dump's rows, a line that reads as no part of it (a shell's
    // prompt, the next command) and the empty lines before it are skipped,
    // unless a row follows them.
    if (reading->form_known && reading->state != row_reading::NO_ROW_YET &&
        reading->line_text != nullptr) {
        if (reads_as_no_part_of_rows(*reading, reading->line_text, reading->line_length)) {
            if (reading->lines_between == 0)
                reading->first_line_between =
                    reading->empty_lines > 0 ? reading->first_empty_line : line_number;
            reading->lines_between += reading->empty_lines + 1;
            reading->last_line_between = line_number;
            reading->empty_lines = 0;
            return true;
        }
    }
    if (may_start_next_dump(*reading, line)) {
        if (const next_dump next = next_dump_at(reading, line); next != NO_NEXT_DUMP) {
            const bool ended = end_dump(reading, next == NEXT_DUMP_SAME_FORM, writer);
            return read_line_alone(reading, line, line_number, writer, no_own_layout) && ended;
        }
    }
    bool between_passed = true;
    if (reading->lines_between > 0 && reading->state != row_reading::AFTER_END) {
        print_lines_between_rows(reading->first_line_between, reading->last_line_between,
                                 reading->lines_between);
        reading->lines_between = 0;
        between_passed = fail(reading);
    }
    reading->lines_between = 0;
    for (int64_t n = 0; n < reading->empty_lines; n++)
        print_layout_broken(reading->first_empty_line + n, 1);
    if (reading->empty_lines > 0)
        fail(reading);
    reading->empty_lines = 0;
    reading->last_line = line_number;

    if (line.text == nullptr) {
        print_line_too_long(line_number, static_cast<int64_t>(line_characters(line)));
        return fail(reading);
    }
    const char *text = reinterpret_cast<const char *>(line.text);
    size_t length = line_characters(line);
    const auto line_end_before = reading->line_end;
    if (!take_line_end(reading, line, line_number, &length))
        return false;

    if (reading->state == row_reading::AFTER_END) {
        print_line_after_end(line_number);
        return fail(reading);
    }
    if (!reading->form_known) {
        const bool passed =
            take_first_line(reading, text, length, line_number, writer, no_own_layout);
        // A line before the first row, skipped or held, keeps its own line
        // end, as a console's banner does: the dump's is its rows'. A line
        // a capture may read as its first row keeps its end for it.
        if (!reading->form_known && !*no_own_layout)
            reading->line_end = line_end_before;
        return passed && between_passed;
    }

    const byte_order order = reading->form.order;
    const row_fault fault = read_row_in_order(&reading->form, text, length, &reading->parsed,
                                              &reading->scratch);
    bool passed = between_passed;
    if (order != reading->form.order)
        passed = release_held_bytes(reading, writer) && passed;
    return take_known_row(reading, fault, line_number, writer) && passed;
}

} // namespace

bool reads_as_no_part_of_rows(const row_reading &reading, const char *text, size_t length)
{
    const row_grammar &grammar = reading.form_known ? *reading.form.grammar : *reading.grammar;
    if (grammar.hex_alone)
        return reads_as_no_part_of_any_dump(text, length) && !holds_plain_hex(text, length);
    return reading.form_known ? reads_as_no_part_of_dump(text, length, reading.form.group_bytes)
                              : reads_as_no_part_of_any_dump(text, length);
}

line_verdict read_row_line(row_reading *reading, const input_line &line, int64_t line_number,
                           block_writer *writer)
{
    bool no_own_layout = false;
    const bool passed = read_line_alone(reading, line, line_number, writer, &no_own_layout);
    if (no_own_layout)
        return LINE_OF_NO_OWN_LAYOUT;
    return passed ? LINE_PASSED : LINE_REPORTED;
}

bool take_line_of_no_layout(row_reading *reading, const char *text, size_t length,
                            int64_t line_number)
{
    // Nothing before the first row set the line end: this line keeps its own.
    reading->line_end = row_reading::LINE_END_UNKNOWN;
    // A line that holds a dump's data is a damaged row, never skipped, and
    // so is one that starts with digits, as a row's offset. One that holds
    // what hex alone shows waits, the first of them, for the layout found:
    // a damaged row of hex alone, or a line before another's rows.
    if (hex_digits_at(text, length, 0) < 4 && reads_as_no_part_of_any_dump(text, length)) {
        const bool hex = holds_plain_hex(text, length);
        if (!hex || reading->pending_line != 0) {
            if (reading->lines_before_rows++ == 0)
                reading->first_line_before_rows = line_number;
            return true;
        }
        reading->pending_only_for_hex_alone = true;
    }
    // A damaged first row, perhaps: the rows after it tell its layout.
    if (reading->pending_line == 0) {
        reading->pending_line = line_number;
        reading->pending_length =
            length < row_reading::PENDING_TEXT ? length : row_reading::PENDING_TEXT;
        std::memcpy(reading->pending_text, text, reading->pending_length);
        return true;
    }
    print_no_layout(reading->pending_line);
    reading->no_layout = true;
    return fail(reading);
}

size_t full_rows_at(row_reading *reading, const unsigned char *first, size_t available,
                    size_t max_lines, size_t lead, size_t *stride)
{
    const unsigned bases = reading->form.bases;
    // A run goes on from a row, in a base already decided, with line ends
    // known, and no empty line waiting.
    if (!reading->form_known || reading->state != row_reading::AFTER_ROW ||
        reading->lines_between != 0 || reading->short_row_open || reading->empty_lines != 0 ||
        reading->line_end == row_reading::LINE_END_UNKNOWN || bases == 0 ||
        (bases & (bases - 1)) != 0)
        return 0;
    // Bytes of 3 digits go alone until one led by 0 shows them octal, not
    // od -t u1's decimal (finish_row_reading).
    if (reading->form.cell_digits == 3 && reading->form.group_bytes == 1 &&
        !reading->form.blank_padded && !reading->octal_bytes_shown)
        return 0;
    const int base = first_base(bases);
    const size_t row_bytes = reading->form.row_bytes;
    const size_t room = row_bytes == 0 ? 0 : row_reading::RUN_BYTES / row_bytes;
    const size_t most = max_lines < room ? max_lines : room;
    // This tool's own lines, checked as -s checks them, are decoded alone
    // in the second pass, as a NAME.hexdump's are.
    if (reading->checked && reading->form.grammar->fixed_layout_lines) {
        *stride = HEXDUMP_LINE_BYTES;
        return reading->line_end == row_reading::LINE_END_LF && lead == 0
                   ? fixed_rows_decoded(first, available, most, reading->run_bytes)
                   : 0;
    }
    const size_t line_end_bytes = reading->line_end == row_reading::LINE_END_CR_LF ? 2 : 1;
    return full_rows_passing(reading->form, base, reading->due[base], first, available,
                             line_end_bytes, most, reading->run_bytes, stride,
                             &reading->scratch, lead);
}

bool put_full_rows(row_reading *reading, size_t count, int64_t first_line_number,
                   block_writer *writer)
{
    if (count == 0)
        return true;
    const size_t row_bytes = reading->form.row_bytes;
    const int base = first_base(reading->form.bases);
    reading->due[base] += count * row_bytes;
    std::memcpy(reading->last_row, reading->run_bytes + (count - 1) * row_bytes, row_bytes);
    reading->last_row_bytes = row_bytes;
    reading->companion_due = reading->form.cell_digits != 0 && reading->form.cell_base == 0;
    reading->last_line = first_line_number + static_cast<int64_t>(count) - 1;
    reading->last_row_line = reading->last_line;
    return put_bytes(reading, writer, reading->run_bytes, count * row_bytes);
}

bool last_row_was_cut(const row_reading &reading)
{
    return reading.cut_line != 0 && reading.cut_line == reading.last_line &&
           reading.lines_between == 0;
}

namespace {

// The end of a dump of a known form, at the input's end or before the next
// dump: what must end it, and what it can't end in. False after the
// message.
bool judge_dump_end(row_reading *reading)
{
    // od's grammar reads hexdump's rows too: their offsets' base names them.
    const unsigned bases = reading->form.bases;
    if (reading->found_layout != nullptr && bases != 0 && (bases & (bases - 1)) == 0 &&
        reading->form.grammar->base_layout[first_base(bases)] != nullptr)
        reading->found_layout = reading->form.grammar->base_layout[first_base(bases)];
    // Bytes of 3 digits, none starting with 0, read as octal and as od -t
    // u1's decimal, which give other bytes; after hexdump's offsets alone
    // they are hexdump -b's octal. od -c's characters that are digits alone
    // read as od -t u1's too.
    if (reading->form.cell_digits == 3 && reading->form.group_bytes == 1 &&
        !reading->form.blank_padded && !reading->octal_bytes_shown && !reading->bad &&
        (reading->form.bases & ~base_bit(BASE_PADDED_HEX)) != 0) {
        print_octal_or_decimal_bytes(reading->dump_first_row, reading->form.cell_base == 0);
        return false;
    }
    // A dump of one line that is another layout's empty dump too.
    if (reading->empty_dump_too != nullptr && reading->last_line == reading->last_row_line &&
        reading->bytes == reading->last_row_bytes && !reading->bad) {
        print_layouts_ambiguous(reading->last_line, reading->empty_dump_too->name,
                                reading->grammar->name);
        return false;
    }
    // A '*' last; one reported already has a negative line number.
    if (reading->state == row_reading::AFTER_SQUEEZE) {
        if (reading->squeeze_line > 0)
            print_squeeze_out_of_place(reading->squeeze_line);
        return false;
    }
    if (reading->grammar->end_line && reading->state != row_reading::AFTER_END) {
        // Go's hex.Dump prints hexdump -C's rows, never a '*' nor an end
        // line: a dump that shows no '*' may be its, and is read so, with a
        // warning; one with a '*' is hexdump's, which lost its end line.
        if (reading->form.grammar->end_line_only_if_squeezed && reading->squeeze_line == 0 &&
            !reading->bad) {
            hold_no_end_line_note();
            return true;
        }
        print_end_line_missing(reading->last_line);
        return false;
    }
    return true;
}

// The dump's record, at its end: its last line, its bytes and its layout.
void record_dump_end(row_reading *reading)
{
    if (!reading->dump_begun)
        return;
    reading->dump_begun = false;
    if (dump_goes_out(*reading))
        reading->written_bytes += reading->bytes;
    // A range this dump began but didn't hold whole waits for another.
    for (size_t k = 0; k < reading->watched; k++)
        if (!reading->ranges[k].done && reading->ranges[k].dump == reading->dumps)
            reading->ranges[k].feeding = false;
    checksum_digests digests;
    finish_checksums(&reading->dump_sums, &digests);
    if (reading->output_crc32_joined && dump_goes_out(*reading))
        reading->output_crc32 =
            joined_crc32(reading->output_crc32, crc32_value(digests), reading->emitted);
    const int64_t n = reading->dumps - 1;
    if (n >= row_reading::RECORDED_DUMPS)
        return;
    reading->dump_digests[n] = digests;
    dump_summary &record = reading->dump_list[n];
    // A capture's row that starts the next dump was the last line taken.
    record.last_line = reading->state == row_reading::AFTER_END ? reading->last_line
                                                                : reading->last_row_line;
    record.bytes = reading->bytes;
    record.layout = reading->found_layout != nullptr     ? reading->found_layout
                    : reading->capture_layout != nullptr ? reading->capture_layout
                                                         : reading->form.grammar->name;
    // Groups that may be words in either order are named with it, but
    // xxd's, which are bytes in memory order unless xxd -e's.
    const bool xxd = std::strcmp(record.layout, "xxd") == 0;
    const bool words = reading->form.grammar->either_order && reading->form.group_bytes > 1 &&
                       (!xxd || reading->form.order == ORDER_LITTLE);
    record.unit = words ? reading->form.group_bytes : 1;
    record.order = !words                                ? nullptr
                   : reading->form.order == ORDER_LITTLE ? "little-endian"
                   : reading->form.order == ORDER_BIG    ? "big-endian"
                                                         : nullptr;
}

} // namespace

bool end_dump(row_reading *reading, bool same_form, block_writer *writer)
{
    bool passed = release_row_bytes(reading, writer);
    if (!judge_dump_end(reading))
        passed = fail(reading);
    record_dump_end(reading);
    // The lines between the two are no part of either: skipped and counted.
    reading->lines_between_dumps += reading->lines_between + reading->empty_lines;
    reading->lines_between = 0;
    reading->empty_lines = 0;
    start_dump_position(reading);
    if (!same_form) {
        reading->form_known = false;
        reading->form = {};
        reading->grammar = reading->start_grammar;
        if (reading->automatic)
            reading->found_layout = nullptr;
        reading->order_by_bases = false;
        reading->octal_bytes_shown = false;
    }
    return passed;
}

namespace {

// finish_row_reading's, the last dump recorded where it passed.
bool finish_rows(row_reading *reading, int64_t line_count, int64_t other_lines,
                 block_writer *writer)
{
    if (reading->no_layout)
        return false;
    // The lines after the last row are no part of the dump: the console's,
    // the log's, a shell's; and so are a dump's alone before its first row.
    other_lines += reading->lines_between + reading->lines_between_dumps;
    if (!reading->among_other_lines && reading->form_known)
        other_lines += reading->lines_before_rows;
    reading->lines_between = 0;
    const bool complete = release_row_bytes(reading, writer);
    if (!reading->bad)
        hold_log_notes(other_lines, reading->form_known && reading->form.no_offsets &&
                                        !reading->count_checked);
    if (!complete)
        return false;
    if (!reading->form_known && reading->pending_line != 0) {
        print_no_layout(reading->pending_line);
        reading->no_layout = true;
        return fail(reading);
    }
    if (!reading->form_known && reading->lines_before_rows > 0 && !reading->automatic &&
        !reading->bad) {
        print_no_rows(line_count);
        return fail(reading);
    }
    if (!reading->form_known && reading->lines_before_rows > 0) {
        print_no_layout(reading->first_line_before_rows);
        reading->no_layout = true;
        return fail(reading);
    }
    if (!reading->form_known) {
        // Only empty lines, or none: an empty input is a dump of no bytes,
        // but in od's layout, whose empty dump is its end line alone.
        if (reading->empty_lines > 0 && reading->automatic) {
            print_no_layout(reading->first_empty_line);
            return fail(reading);
        }
        if (reading->grammar->empty_dump_is_end_line && !reading->automatic && !reading->bad) {
            print_end_line_missing(line_count);
            return fail(reading);
        }
        return !reading->bad;
    }
    if (!judge_dump_end(reading))
        return fail(reading);
    record_dump_end(reading);
    // Dumps one after another, which one output doesn't hold as they are.
    if (reading->selected_dump > reading->dumps && !reading->bad) {
        print_dump_not_found(reading->selected_dump, reading->dumps);
        return fail(reading);
    }
    if (reading->dumps > 1 && reading->selected_dump == 0 && !reading->splitting && !reading->bad) {
        print_several_dumps(reading->dump_list, reading->dumps,
                            reading->dumps < row_reading::RECORDED_DUMPS ? reading->dumps
                                                                         : row_reading::RECORDED_DUMPS);
        return fail(reading);
    }
    return !reading->bad;
}

} // namespace

bool finish_row_reading(row_reading *reading, int64_t line_count, int64_t other_lines,
                        block_writer *writer)
{
    const bool passed = finish_rows(reading, line_count, other_lines, writer);
    finish_output_checksums(reading);
    return passed;
}

// The words of the rows: held while no row's text has told their byte
// order, and od's last word, which its end line may show padded.
namespace {

bool order_unknown(const row_reading &reading)
{
    return reading.form_known && reading.form.order == ORDER_UNKNOWN &&
           reading.form.group_bytes > 1;
}

// Words whose order no text can tell: xxd's are in memory order, any other
// layout's order must be given.
bool settle_unknown_order(row_reading *reading, block_writer *writer)
{
    if (reading->words.held_count == 0)
        return true;
    if (reading->grammar->untold_order_is_memory && !reading->among_other_lines &&
        !reading->automatic) {
        reading->form.order = ORDER_BIG;
        return release_held_bytes(reading, writer);
    }
    // Under -l auto, xxd's groups in memory order and another tool's
    // words of an order not told would give other bytes. A dump already
    // reported needs no more words.
    if (!reading->bad && reading->automatic)
        print_words_ambiguous(reading->words.first_undecided_line);
    else if (!reading->bad)
        print_byte_order_unknown(reading->words.first_undecided_line);
    reading->form.order = ORDER_BIG;
    drop_held_words(&reading->words);
    return fail(reading);
}

// The bytes go out only while the dump has shown no fault; while the order
// of its words is unknown, they wait.
bool put_bytes(row_reading *reading, block_writer *writer, const unsigned char *bytes,
               size_t count)
{
    reading->bytes += count;
    const size_t group = reading->form.group_bytes;
    // Words whose order the offsets will tell all wait, od's padded last
    // word among them.
    if (order_unknown(*reading) &&
        (reading->order_by_bases || words_must_wait(reading->words, bytes, count, group))) {
        if (hold_words(&reading->words, bytes, count, group))
            return true;
        if (!settle_unknown_order(reading, writer))
            return false;
    }
    // A row's last word waits: the end line tells how many of its bytes
    // are the dump's.
    unsigned char padding;
    if (const size_t tail = padded_tail_bytes(*reading, &padding); tail != 0) {
        reading_sink context = {reading, writer};
        return pass_keeping_last_word(&reading->words, bytes, count, tail,
                                      {put_into_reading, &context});
    }
    return take_dump_bytes(reading, writer, bytes, count);
}

} // namespace

namespace {

bool settle_order_by_bases(row_reading *reading, unsigned bases, block_writer *writer)
{
    if (!reading->order_by_bases || !order_unknown(*reading) || bases == 0)
        return true;
    const unsigned host = host_order_bases_of(reading->form);
    if ((bases & host) == 0) {
        // od's words without text: nothing tells their order.
        reading->order_by_bases = false;
        drop_held_words(&reading->words);
        return !order_never_told(*reading);
    }
    if ((bases & ~host) != 0)
        return true;
    reading->order_by_bases = false;
    reading->form.order = HOST_BYTE_ORDER;
    reading->host_order_taken = true;
    // The row a '*' repeats was read as its digits show it, as the words
    // held were: it is put in order too.
    if (reading->form.order == ORDER_LITTLE)
        reverse_groups(reading->last_row, reading->last_row_bytes, reading->form.group_bytes);
    // od's last word waits for the end line, which may cut its padding.
    if (words_padded(*reading))
    {
        reading_sink context = {reading, writer};
        return give_held_words_keeping_last(&reading->words, reading->form.order,
                                            reading->form.group_bytes,
                                            {put_into_reading, &context});
    }
    return release_held_bytes(reading, writer);
}

} // namespace

// The held bytes, now that the order is known, go out in it.
bool release_held_bytes(row_reading *reading, block_writer *writer)
{
    reading_sink context = {reading, writer};
    return give_held_words(&reading->words, reading->form.order, reading->form.group_bytes,
                           {put_into_reading, &context});
}

namespace {

// Words without text, whose order no line can tell and --endian didn't:
// the dump is refused at its first row, and nothing more is read.
bool order_never_told(row_reading &reading)
{
    if (!order_unknown(reading) || reading.form.has_text || reading.order_by_bases)
        return false;
    print_byte_order_unknown(reading.words.first_undecided_line);
    reading.no_layout = true;
    reading.bad = true;
    return true;
}

// The bytes of each row that wait for the end line, which may show them
// padding: od's last word without text (zeros), or hexdump -c's row, whose
// short last one its blanks pad to a full row's (blank cells); 0 for none.
size_t padded_tail_bytes(const row_reading &reading, unsigned char *padding)
{
    const row_form &form = reading.form;
    *padding = 0;
    if (!form.grammar->pads_short_word || form.has_text)
        return 0;
    if (form.group_bytes > 1)
        return form.group_bytes;
    if (form.cell_digits != 0 && form.cell_base == 0 && form.grammar->blank_tail &&
        form.row_bytes <= sizeof reading.words.tail) {
        *padding = ' ';
        return form.row_bytes;
    }
    return 0;
}

bool words_padded(const row_reading &reading)
{
    unsigned char padding;
    return padded_tail_bytes(reading, &padding) != 0;
}

// The end line after rows of od's words without text may stand up to a
// word's bytes less one before a word's end, where the last word was padded
// with zeros: its offsets are taken as that word's end, and only its real
// bytes go out. Returns false after the message.
bool take_padded_end(row_reading *reading, parsed_line *parsed, int64_t line_number,
                     block_writer *writer)
{
    const unsigned readable = reading->form.bases & parsed->bases;
    unsigned char pad_byte;
    const size_t unit = padded_tail_bytes(*reading, &pad_byte);
    // The padding is the last word's, in memory order: the order first,
    // by the bases in which the end line may stand where the last word ends.
    unsigned ending = 0;
    for (int base = 0; base < BASE_COUNT; base++)
        if ((readable & base_bit(base)) != 0 && parsed->offset[base] <= reading->due[base] &&
            reading->due[base] - parsed->offset[base] < unit)
            ending |= base_bit(base);
    if (!settle_order_by_bases(reading, ending, writer))
        return false;
    if (reading->order_by_bases) {
        print_byte_order_unknown(reading->words.first_undecided_line);
        reading->order_by_bases = false;
        drop_held_words(&reading->words);
        return fail(reading);
    }
    // Each base the offset reads in may cut its own padding off the last
    // word, but only one that the last row shows (a '*' hides whole rows),
    // and only zeros.
    unsigned padded_bases = 0;
    size_t padding[BASE_COUNT] = {};
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((readable & base_bit(base)) == 0 || reading->state != row_reading::AFTER_ROW ||
            parsed->offset[base] > reading->due[base])
            continue;
        const uint64_t gap = reading->due[base] - parsed->offset[base];
        if (tail_may_be_padding(reading->words, gap, unit, pad_byte)) {
            padded_bases |= base_bit(base);
            padding[base] = static_cast<size_t>(gap);
        }
    }
    size_t cut = 0;
    if (padded_bases != 0) {
        cut = padding[first_base(padded_bases)];
        for (int base = 0; base < BASE_COUNT; base++)
            if ((padded_bases & base_bit(base)) != 0 && padding[base] != cut) {
                // Octal and decimal would end the dump at other bytes.
                print_end_base_ambiguous(line_number);
                return fail(reading);
            }
        parsed->bases = padded_bases;
        for (uint64_t &offset : parsed->offset)
            offset += cut;
    }
    const bool passed = take_offsets(reading, *parsed, line_number, writer);
    reading->bytes -= cut;
    reading_sink context = {reading, writer};
    return put_word_tail(&reading->words, reading->words.tail_count - cut,
                         {put_into_reading, &context}) &&
           passed;
}

} // namespace

bool release_row_bytes(row_reading *reading, block_writer *writer)
{
    return !order_unknown(*reading) || settle_unknown_order(reading, writer);
}
