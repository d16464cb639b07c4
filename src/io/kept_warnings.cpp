// SPDX-License-Identifier: MIT
#include "io/kept_warnings.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

#include "report/messages.h"

// Keeps warnings in a fixed table that moves to a spill file each time it is full, so the file has
// the older records and the table the newest. keep_warning adds and calls spill when there is no
// room; a warning_cursor reads the file back in batches, then the table. kept_warnings_init comes
// before all of these, and kept_warnings_release only after the last walk.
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
    // Reading back moves the same file offset that spill writes at, so a walk belongs after the
    // last keep_warning, and two cursors can't take turns.
    if (kept->spilled > 0 && kept->calls->seek(kept->spill_fd, 0, SEEK_SET) != 0)
        cursor->error = errno;
}

bool next_warning(warning_cursor *cursor, kept_warnings::warning *warning)
{
    const kept_warnings *kept = cursor->kept;
    if (cursor->error != 0)
        return false;
    // With 1024 records spilled and 10 in the table, next values 0 to 1023 come from the file,
    // 1024 is entries[0], and 1034 ends the walk.
    if (cursor->next >= kept->spilled) {
        const size_t in_table = cursor->next - kept->spilled;
        if (in_table >= kept->count)
            return false;
        *warning = kept->entries[in_table];
        cursor->next++;
        return true;
    }
    if (cursor->read_next == cursor->read_count) {
        const size_t wanted = std::min(kept->spilled - cursor->next, std::size(cursor->read));
        const size_t bytes = wanted * sizeof cursor->read[0];
        size_t got = 0;
        const int error = read_fully(kept->calls, kept->spill_fd,
                                     reinterpret_cast<unsigned char *>(cursor->read), bytes, &got);
        if (error != 0 || got < bytes) {
            // A spill file shorter than its records can't be read back whole.
            cursor->error = error != 0 ? error : EIO;
            return false;
        }
        cursor->read_count = wanted;
        cursor->read_next = 0;
    }
    *warning = cursor->read[cursor->read_next++];
    cursor->next++;
    return true;
}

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
    // Writes the whole array, not count records: right only because keep_warning calls this when
    // the table is full.
    kept->spill_error =
        write_fully(kept->calls, kept->spill_fd, reinterpret_cast<const unsigned char *>(kept->entries),
                    sizeof kept->entries, &written);
    // The table stays full and spilled unchanged, so a partly written batch is never read back;
    // the error kept here stops further attempts.
    if (kept->spill_error != 0)
        return false;
    kept->spilled += kept->count;
    kept->count = 0;
    return true;
}

} // namespace

void keep_warning(kept_warnings *kept, int64_t line_number, int pairs)
{
    if (kept->count < KEPT_WARNINGS_CAPACITY || spill(kept))
        kept->entries[kept->count++] = {line_number, pairs};
    else
        kept->overflowed = true;
}
