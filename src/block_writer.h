// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "hexdump_format.h"
#include "file_calls.h"

// Gathers blocks and writes them to the output descriptor in large writes.
// A write that fails is reported the way one write per block would report
// it: one "WRITE ERROR" message for each block that did not reach the file,
// in block order. The file only ever holds whole blocks: when part of a block
// was stored and the rest can't be, the stored part is taken back. A writer
// made without reports stops at the first failure, silently: its file is
// given up as a whole.
//
// A block is decoded straight into the writer's slot for the next block,
// then committed.
struct block_writer {
    const file_calls *calls;
    int fd;
    bool reports_losses;
    unsigned char *buffer;
    size_t capacity; // whole blocks, leaving room for the next block's slot after them
    size_t used;
};

// size is the buffer's size in bytes; it must hold at least two blocks.
void block_writer_init(block_writer *writer, const file_calls *calls, int fd,
                       unsigned char *buffer, size_t size, bool reports_losses = true);

// Where the next block goes: 16 bytes, valid until the next commit or flush.
inline unsigned char *next_block_slot(block_writer *writer)
{
    return writer->buffer + writer->used;
}

// How many blocks can be decoded from next_block_slot on before the batch is
// full: at least one.
inline size_t block_slots_left(const block_writer *writer)
{
    return (writer->capacity - writer->used) / BYTES_PER_LINE;
}

// All three return false when some block was lost (and has been reported).
// commit_blocks adds count blocks decoded from the slot on (at most
// block_slots_left) and writes when the batch is full; commit_block adds one;
// flush_blocks writes every committed block and keeps the slot's bytes.
bool commit_blocks(block_writer *writer, size_t count);
bool commit_block(block_writer *writer);
bool flush_blocks(block_writer *writer);
