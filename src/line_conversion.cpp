// SPDX-License-Identifier: MIT
#include "line_conversion.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

#include "decoder.h"
#include "messages.h"

// Opens no file: spill_fd stays -1 until the table first fills up.
void kept_warnings_init(kept_warnings *kept, const file_calls *calls, const char *spill_folder)
{
    kept->count = 0;
    kept->overflowed = false;
    kept->calls = calls;
    kept->spill_folder = spill_folder;
    kept->spill_fd = -1;
    kept->spilled = 0;
    kept->spill_error = 0;
}

// Resetting the descriptor makes a second call harmless. The spilled count stays, so spilled
// warnings can't be walked after this.
void kept_warnings_release(kept_warnings *kept)
{
    if (kept->spill_fd >= 0)
        kept->calls->close(kept->spill_fd);
    kept->spill_fd = -1;
}

void warning_cursor_init(warning_cursor *cursor, const kept_warnings *kept)
{
    cursor->kept = kept;
    cursor->next = 0;
    cursor->read_count = cursor->read_next = 0;
    cursor->error = 0;
    // The position belongs to the descriptor, which spill also writes through, so a walk should
    // end before another starts or more warnings are kept.
    if (kept->spilled > 0 && kept->calls->seek(kept->spill_fd, 0, SEEK_SET) != 0)
        cursor->error = errno;
}

// Returns false both at the end and on a failure; only cursor->error tells them apart, and once
// set it ends every later call too.
bool next_warning(warning_cursor *cursor, kept_warnings::warning *warning)
{
    const kept_warnings *kept = cursor->kept;
    if (cursor->error != 0)
        return false;
    // Spilled warnings are the older ones, so next counts through the file first and then the
    // table, which keeps line order. With 200 spilled, next 203 is table entry 3.
    if (cursor->next >= kept->spilled) {
        const size_t in_table = cursor->next - kept->spilled;
        if (in_table >= kept->count)
            return false;
        *warning = kept->entries[in_table];
        cursor->next++;
        return true;
    }
    if (cursor->read_next == cursor->read_count) {
        // Capped at the spilled warnings not yet read, so the last refill may be smaller than the
        // buffer.
        const size_t wanted = std::min(kept->spilled - cursor->next, std::size(cursor->read));
        const size_t bytes = wanted * sizeof cursor->read[0];
        size_t got = 0;
        // A read may return fewer bytes than asked, even ending inside a warning, so the loop goes
        // on until the whole batch is in.
        while (got < bytes) {
            const ssize_t part = kept->calls->read(kept->spill_fd,
                                                   reinterpret_cast<char *>(cursor->read) + got,
                                                   bytes - got);
            if (part < 0 && errno == EINTR)
                continue;
            if (part <= 0) {
                // End of file here means the file holds less than was spilled; read sets no errno
                // for that, so EIO stands in.
                cursor->error = part < 0 ? errno : EIO;
                return false;
            }
            got += static_cast<size_t>(part);
        }
        cursor->read_count = wanted;
        cursor->read_next = 0;
    }
    *warning = cursor->read[cursor->read_next++];
    cursor->next++;
    return true;
}

// Prints the spilled warnings, then those in the table. On false, some may have been printed
// already.
bool print_kept_warnings(const kept_warnings *kept)
{
    warning_cursor cursor;
    warning_cursor_init(&cursor, kept);
    kept_warnings::warning warning;
    while (next_warning(&cursor, &warning))
        print_non_hex_warning(warning.line_number, warning.pairs);
    return cursor.error == 0;
}

namespace {

// Writes the full table to the spill file, made on the first call.
// Returns whether it went there, leaving the table empty.
bool spill(kept_warnings *kept)
{
    // One failure rules out all later spills: a write that broke off may have left part of a
    // table, and appending after it would misplace every later warning.
    if (kept->spill_folder == nullptr || kept->spill_error != 0)
        return false;
    if (kept->spill_fd < 0) {
        kept->spill_fd = kept->calls->open_scratch(kept->spill_folder);
        if (kept->spill_fd < 0) {
            kept->spill_error = errno;
            return false;
        }
    }
    size_t written;
    // Writes the whole array, not count entries, which is right only because keep calls this with
    // a full table.
    kept->spill_error =
        write_fully(kept->calls, kept->spill_fd, reinterpret_cast<const unsigned char *>(kept->entries),
                    sizeof kept->entries, &written);
    if (kept->spill_error != 0)
        return false;
    // Counted only after a complete write, so a cursor never reads the remains of a failed one.
    kept->spilled += kept->count;
    kept->count = 0;
    return true;
}

// Room is made only when a warning needs it, so a table that is just full stays in memory. If
// spilling fails, this warning is dropped and overflowed records that the list is incomplete.
void keep(kept_warnings *kept, int64_t line_number, int pairs)
{
    if (kept->count < KEPT_WARNINGS_CAPACITY || spill(kept))
        kept->entries[kept->count++] = {line_number, pairs};
    else
        kept->overflowed = true;
}

} // namespace

bool convert_line(block_writer *writer, const unsigned char *line, int64_t line_number,
                  kept_warnings *kept)
{
    bool complete = true;
    unsigned char block[BYTES_PER_LINE];
    const int non_hex = decode_hexdump_line(line, block);
    // With kept given, the line goes on without a flush or a message; the block is added below in
    // either case.
    if (non_hex > 0 && kept != nullptr) {
        keep(kept, line_number, non_hex);
    } else if (non_hex > 0) {
        // Messages come in line order: the blocks of earlier lines are
        // written, and their failures reported, before the warning.
        complete = flush_blocks(writer);
        print_non_hex_warning(line_number, non_hex);
    }
    // The block is handed over before complete is looked at, so an earlier loss doesn't cost this
    // line too.
    return add_block(writer, block) && complete;
}

bool convert_lines(block_writer *writer, const unsigned char *lines, size_t count,
                   int64_t *line_number, kept_warnings *kept)
{
    bool complete = true;
    while (count > 0) {
        // No more lines than the writer has free slots, as the decoder writes into them directly.
        const size_t room = std::min(count, block_slots_left(writer));
        const size_t decoded = decode_digit_lines(lines, room, next_block_slot(writer));
        // The commit comes before complete in the condition, so blocks are still committed after
        // an earlier loss; it is skipped when nothing was decoded.
        complete = (decoded == 0 || commit_blocks(writer, decoded)) && complete;
        *line_number += static_cast<int64_t>(decoded);
        lines += decoded * HEXDUMP_LINE_BYTES;
        count -= decoded;
        if (decoded < room) {
            (*line_number)++;
            complete = convert_line(writer, lines, *line_number, kept) && complete;
            lines += HEXDUMP_LINE_BYTES;
            count--;
        }
    }
    return complete;
}
