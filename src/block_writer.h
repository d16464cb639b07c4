#pragma once

#include <cstddef>

// Gathers blocks and writes them to the output descriptor in large writes.
// A write that fails is reported the way one write per block would report
// it: one "WRITE ERROR" message for each block that did not reach the file,
// in block order.
struct block_writer {
    int fd;
    unsigned char *buffer;
    size_t capacity; // a whole number of blocks
    size_t used;
};

void block_writer_init(block_writer *writer, int fd, unsigned char *buffer, size_t capacity);

// Both return false when some block was lost (and has been reported).
bool add_block(block_writer *writer, const unsigned char *block);
bool flush_blocks(block_writer *writer);

// Writes all size bytes, continuing after short writes and EINTR. Returns 0,
// or the errno of the call that failed; *written tells how far it got.
int write_all(int fd, const unsigned char *data, size_t size, size_t *written);
