// SPDX-License-Identifier: MIT
// The words of a dump's rows: held while no row's text has told their byte
// order, and od's last word, which its end line may show padded.
#include <cstring>
#include <utility>

#include "rows/dump_reading_steps.h"
#include "report/messages.h"

namespace {

// Whether each whole group of count bytes reads the same backwards.
bool same_in_either_order(const unsigned char *bytes, size_t count, size_t group)
{
    for (size_t start = 0; start + group <= count; start += group)
        for (size_t k = 0; k < group / 2; k++)
            if (bytes[start + k] != bytes[start + group - 1 - k])
                return false;
    return true;
}

bool order_unknown(const dump_reading &reading)
{
    return reading.form_known && reading.form.order == ORDER_UNKNOWN &&
           reading.form.group_bytes > 1;
}

// Words whose order no text can tell: xxd's are in memory order, any other
// layout's order must be given.
bool settle_unknown_order(dump_reading *reading, block_writer *writer)
{
    if (reading->held_count == 0)
        return true;
    if (reading->spec->untold_order_is_memory && reading->capture == CAPTURE_NONE &&
        !reading->automatic) {
        reading->form.order = ORDER_BIG;
        return release_held_bytes(reading, writer);
    }
    // Under -l auto, xxd's groups in memory order and another tool's
    // words of an order not told would give other bytes. A dump already
    // reported needs no more words.
    if (!reading->bad && reading->automatic)
        print_words_ambiguous(reading->first_undecided_line);
    else if (!reading->bad)
        print_byte_order_unknown(reading->first_undecided_line);
    reading->form.order = ORDER_BIG;
    reading->held_count = 0;
    reading->held_in_groups = 0;
    return fail(reading);
}

// The waiting last word, its first count bytes, goes out.
bool put_tail(dump_reading *reading, block_writer *writer, size_t count)
{
    const size_t waiting = reading->tail_count;
    reading->tail_count = 0;
    if (waiting == 0 || writer == nullptr || reading->bad)
        return true;
    return add_blocks(writer, reading->tail, count < waiting ? count : waiting);
}

} // namespace

// The bytes go out only while the dump has shown no fault; while the order
// of its words is unknown, they wait.
bool put_bytes(dump_reading *reading, block_writer *writer, const unsigned char *bytes,
               size_t count)
{
    reading->bytes += count;
    // Bytes the same in either order (zeros, for one) needn't wait, unless
    // others wait before them.
    if (order_unknown(*reading) &&
        (reading->held_count > 0 || !same_in_either_order(bytes, count, reading->form.group_bytes))) {
        if (count <= dump_reading::HELD_BYTES - reading->held_count) {
            if (count % reading->form.group_bytes == 0 &&
                reading->held_in_groups == reading->held_count)
                reading->held_in_groups += count;
            std::memcpy(reading->held + reading->held_count, bytes, count);
            reading->held_count += count;
            return true;
        }
        if (!settle_unknown_order(reading, writer))
            return false;
    }
    if (words_padded(*reading)) {
        // A row's last word waits: the end line tells how many of its bytes
        // are the dump's.
        const size_t unit = reading->form.group_bytes;
        bool complete = put_tail(reading, writer, unit);
        if (count >= unit) {
            if (writer != nullptr && !reading->bad && count > unit)
                complete = add_blocks(writer, bytes, count - unit) && complete;
            std::memcpy(reading->tail, bytes + count - unit, unit);
            reading->tail_count = unit;
        }
        return complete;
    }
    if (writer == nullptr || reading->bad || count == 0)
        return true;
    return add_blocks(writer, bytes, count);
}

// The held bytes, now that the order is known, go out in it.
bool release_held_bytes(dump_reading *reading, block_writer *writer)
{
    const size_t group = reading->form.group_bytes;
    if (reading->form.order == ORDER_LITTLE)
        for (size_t start = 0; start + group <= reading->held_in_groups; start += group)
            for (size_t k = 0; k < group / 2; k++)
                std::swap(reading->held[start + k], reading->held[start + group - 1 - k]);
    const size_t count = reading->held_count;
    reading->held_count = 0;
    reading->held_in_groups = 0;
    if (writer == nullptr || reading->bad || count == 0)
        return true;
    return add_blocks(writer, reading->held, count);
}

// Words without text, whose order no line can tell and --endian didn't:
// the dump is refused at its first row, and nothing more is read.
bool order_never_told(dump_reading &reading)
{
    if (!order_unknown(reading) || reading.form.has_text)
        return false;
    print_byte_order_unknown(reading.first_undecided_line);
    reading.no_layout = true;
    reading.bad = true;
    return true;
}

bool words_padded(const dump_reading &reading)
{
    return reading.form.spec->pads_short_word && reading.form.group_bytes > 1 &&
           !reading.form.has_text;
}

// The end line after rows of od's words without text may stand up to a
// word's bytes less one before a word's end, where the last word was padded
// with zeros: its offsets are taken as that word's end, and only its real
// bytes go out. Returns false after the message.
bool take_padded_end(dump_reading *reading, parsed_line *parsed, int64_t line_number,
                     block_writer *writer)
{
    const unsigned readable = reading->form.bases & parsed->bases;
    const size_t unit = reading->form.group_bytes;
    // Each base the offset reads in may cut its own padding off the last
    // word, but only one that the last row shows (a '*' hides whole rows),
    // and only zeros.
    unsigned padded_bases = 0;
    size_t padding[BASE_COUNT] = {};
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((readable & base_bit(base)) == 0 || reading->state != dump_reading::AFTER_ROW ||
            parsed->offset[base] > reading->due[base])
            continue;
        const uint64_t gap = reading->due[base] - parsed->offset[base];
        bool zeros = gap < unit && (gap == 0 || reading->tail_count == unit);
        for (size_t k = unit - static_cast<size_t>(gap); k < unit && zeros && gap > 0; k++)
            zeros = reading->tail[k] == 0;
        if (zeros) {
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
    return put_tail(reading, writer, unit - cut) && passed;
}

bool release_dump_bytes(dump_reading *reading, block_writer *writer)
{
    return !order_unknown(*reading) || settle_unknown_order(reading, writer);
}
