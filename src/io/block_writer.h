// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/hexdump_format.h"
#include "io/file_calls.h"

// Gathers blocks and writes them to the output descriptor in large writes.
// A run of blocks may be decoded straight into the writer's slots, then
// committed; a lone block is copied in. The other layouts' rows vary in
// size, so their writer's block is one byte.

// What a writer does when a block can't be written.
enum loss_handling {
    // Reports the loss the way one write per block would: one "WRITE ERROR"
    // message for each block that did not reach the file, in block order.
    // When part of a block was stored and the rest can't be, the stored
    // part is taken back where the file allows it (a regular file written at
    // its end), so that the file then holds whole blocks only.
    WRITER_REPORTS_LOSSES,
    // Stops at the first failure, silently, and writes nothing more: its
    // file (an unnamed copy, or standard output) is given up as a whole,
    // and first_error tells why. Part of a block stored by the failed write
    // is taken back where it can be; cut_bytes_kept tells how much stays.
    WRITER_GIVES_UP,
    // Writes nothing and loses nothing: the blocks of a test, decoded for
    // their warnings only.
    WRITER_DISCARDS,
};

struct block_writer {
    const file_calls *calls;
    int fd;
    size_t block_bytes; // the bytes of one block: one line's
    loss_handling on_loss;
    unsigned char *buffer;
    size_t capacity; // whole blocks
    size_t used;
    int first_error; // errno of the first write that failed, or 0
    size_t cut_bytes_kept; // bytes of a cut block that could not be taken back
};

// size is the buffer's size in bytes; it must hold at least one block of
// block_bytes.
void block_writer_init(block_writer *writer, const file_calls *calls, int fd,
                       unsigned char *buffer, size_t size, loss_handling on_loss,
                       size_t block_bytes = BYTES_PER_LINE);

// Whether a writer that gives up has: it writes nothing more.
inline bool writer_gave_up(const block_writer *writer)
{
    return writer->on_loss == WRITER_GIVES_UP && writer->first_error != 0;
}

// Where the next blocks go, block_slots_left of them, valid until the next
// commit or flush.
inline unsigned char *next_block_slot(block_writer *writer)
{
    return writer->buffer + writer->used;
}

// How many blocks can be decoded from next_block_slot on before the batch is
// full: at least one, since a full batch is written as it fills.
inline size_t block_slots_left(const block_writer *writer)
{
    return (writer->capacity - writer->used) / writer->block_bytes;
}

// All three return false when some block was lost (and has been reported).
// commit_blocks adds count blocks decoded from the slot on (at most
// block_slots_left) and writes when the batch is full; add_block copies one
// block in and commits it; flush_blocks writes every committed block.
bool commit_blocks(block_writer *writer, size_t count);
// Sends count blocks from the current offset of the file from, in the
// kernel, for a writer that gives up and holds no block: 1 when all went,
// 0 when some were lost (the writer has given up, as a write would make
// it), -1 when the output can't take them this way and nothing went.
int send_blocks(block_writer *writer, int from, uint64_t count);
bool add_block(block_writer *writer, const unsigned char *block);
// add_block for count blocks in a row.
bool add_blocks(block_writer *writer, const unsigned char *blocks, size_t count);
bool flush_blocks(block_writer *writer);
