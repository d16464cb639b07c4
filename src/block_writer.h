#pragma once

#include <cstddef>

// Gathers blocks and writes them to the output descriptor in large writes.
// A write that fails is reported the way one write per block would report
// it: one "WRITE ERROR" message for each block that did not reach the file,
// in block order.
//
// A block is decoded straight into the writer's free slot, then committed.
struct block_writer {
    int fd;
    unsigned char *buffer;
    size_t capacity; // whole blocks, leaving room for the free slot after them
    size_t used;
};

// size is the buffer's size in bytes; it must hold at least two blocks.
void block_writer_init(block_writer *writer, int fd, unsigned char *buffer, size_t size);

// Where the next block goes: 16 bytes, valid until the next commit or flush.
inline unsigned char *free_block(block_writer *writer)
{
    return writer->buffer + writer->used;
}

// Both return false when some block was lost (and has been reported).
// commit_block adds the free slot's block and writes when the buffer is full;
// flush_blocks writes every committed block and keeps the free slot's bytes.
bool commit_block(block_writer *writer);
bool flush_blocks(block_writer *writer);

// Writes all size bytes, continuing after short writes and EINTR. Returns 0,
// or the errno of the call that failed; *written tells how far it got.
int write_all(int fd, const unsigned char *data, size_t size, size_t *written);
