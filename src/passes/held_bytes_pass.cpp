// SPDX-License-Identifier: MIT
#include "passes/held_bytes_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "io/kept_warnings.h"
#include "report/messages.h"

namespace {

// Bytes of held blocks read at a time.
constexpr size_t HELD_READ_BYTES = 64 * 1024;
unsigned char held_buffer[HELD_READ_BYTES];

} // namespace

bool give_held_bytes(run_output *output, const file_calls *calls, block_writer *writer,
                     int64_t lines_checked)
{
    if (calls->seek(output->held.fd, 0, SEEK_SET) != 0) {
        print_held_stream_error(output->held, errno);
        return false;
    }
    warning_cursor warnings;
    warning_cursor_init(&warnings, output->warnings);
    kept_warnings::warning warning;
    if (!next_warning(&warnings, &warning))
        warning = {INT64_MAX, 0};
    // Without a warning to print between them, standard output takes the
    // blocks in the kernel, where it can.
    if (warning.line_number == INT64_MAX && writer->on_loss == WRITER_GIVES_UP && writer->used == 0) {
        const int sent = send_blocks(writer, output->held.fd, static_cast<uint64_t>(lines_checked));
        if (sent >= 0)
            return sent == 1;
    }
    bool complete = true;
    int64_t blocks_given = 0;
    size_t held = 0; // bytes in held_buffer, from its start
    int error = 0;
    while (blocks_given < lines_checked && !writer_gave_up(writer)) {
        size_t got = 0;
        error = read_fully(calls, output->held.fd, held_buffer + held, sizeof held_buffer - held, &got);
        if (error != 0 || got == 0) {
            // The held bytes are fewer than the lines checked, or can't be read back.
            error = error != 0 ? error : EIO;
            break;
        }
        held += got;
        const size_t block_bytes = writer->block_bytes;
        const size_t blocks = held / block_bytes;
        size_t given = 0;
        while (given < blocks && !writer_gave_up(writer)) {
            // A warned line's warning comes before its block, as in a second pass.
            if (warning.line_number == blocks_given + 1) {
                complete = flush_blocks(writer) && complete;
                print_non_hex_warning(warning.line_number, warning.pairs);
                if (!next_warning(&warnings, &warning))
                    warning.line_number = INT64_MAX;
            }
            const int64_t to_warning = warning.line_number - 1 - blocks_given;
            size_t run = std::min(blocks - given, block_slots_left(writer));
            if (to_warning > 0 && static_cast<uint64_t>(to_warning) < run)
                run = static_cast<size_t>(to_warning);
            std::memcpy(next_block_slot(writer), held_buffer + given * block_bytes,
                        run * block_bytes);
            complete = commit_blocks(writer, run) && complete;
            given += run;
            blocks_given += static_cast<int64_t>(run);
        }
        held -= given * block_bytes;
        std::memmove(held_buffer, held_buffer + given * block_bytes, held);
    }
    complete = flush_blocks(writer) && complete;
    if (writer_gave_up(writer))
        return false;
    if (error == 0 && warnings.error != 0)
        error = warnings.error;
    if (error != 0) {
        print_held_stream_error(output->held, error);
        return false;
    }
    return complete;
}
