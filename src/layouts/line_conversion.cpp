// SPDX-License-Identifier: MIT
#include "layouts/line_conversion.h"

#include <algorithm>

#include "kernels/decoder.h"
#include "report/messages.h"

bool convert_line(block_writer *writer, const unsigned char *line, int64_t line_number,
                  kept_warnings *kept)
{
    bool complete = true;
    unsigned char block[BYTES_PER_LINE];
    const int non_hex = decode_hexdump_line(line, block);
    // A kept warning needs no flush, since nothing is printed yet; its line number lets it be
    // shown later.
    if (non_hex > 0 && kept != nullptr) {
        keep_warning(kept, line_number, non_hex);
    } else if (non_hex > 0) {
        // Messages come in line order: the blocks of earlier lines are
        // written, and their failures reported, before the warning.
        complete = flush_blocks(writer);
        print_non_hex_warning(line_number, non_hex);
    }
    // add_block stands before complete so that the block is added even when the flush failed.
    return add_block(writer, block) && complete;
}

bool convert_lines(block_writer *writer, const unsigned char *lines, size_t count,
                   int64_t *line_number, kept_warnings *kept)
{
    bool complete = true;
    while (count > 0) {
        // Lines are decoded straight into the writer's free slots, so a run is cut to those left.
        // The loop relies on at least one being free: with room 0, count would never fall.
        const size_t room = std::min(count, block_slots_left(writer));
        const size_t decoded = decode_digit_lines(lines, room, next_block_slot(writer));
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
