/*
 * Collects fixed-size blocks in the caller's buffer and hands them to write() in batches. A block
 * is placed behind the used bytes and then committed, and the commit that fills the batch flushes
 * it. A batch that isn't full goes out only through a call to flush_blocks. After a failed batch,
 * the rest is tried block by block.
 */
#include "block_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "hexdump_format.h"

void block_writer_init(block_writer *writer, int fd, unsigned char *buffer, size_t size)
{
    writer->fd = fd;
    writer->buffer = buffer;
    // One block stays outside the batch, because flushing a full batch still moves the slot behind
    // it: 64 bytes give a capacity of 48.
    writer->capacity = (size / BYTES_PER_LINE - 1) * BYTES_PER_LINE;
    writer->used = 0;
}

int write_all(int fd, const unsigned char *data, size_t size, size_t *written)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            *written = done;
            // A write that stores nothing without an error would loop forever.
            return put < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(put);
    }
    *written = done;
    return 0;
}

bool commit_block(block_writer *writer)
{
    writer->used += BYTES_PER_LINE;
    return writer->used < writer->capacity || flush_blocks(writer);
}

bool flush_blocks(block_writer *writer)
{
    size_t written = 0;
    int error = write_all(writer->fd, writer->buffer, writer->used, &written);
    bool complete = true;
    if (error != 0) {
        // Go on block by block from where the batch stopped, finishing the
        // block it stopped in, so that each lost block is reported alone.
        size_t offset = written - written % BYTES_PER_LINE;
        // If 40 of 64 bytes were stored, offset is 32 and part is 8: the missing 8 bytes go first,
        // then whole blocks from 48 on.
        size_t part = written % BYTES_PER_LINE;
        for (; offset < writer->used; offset += BYTES_PER_LINE, part = 0) {
            size_t ignored;
            error = write_all(writer->fd, writer->buffer + offset + part, BYTES_PER_LINE - part,
                              &ignored);
            if (error != 0) {
                std::printf("WRITE ERROR %d: %s\n", error, std::strerror(error));
                complete = false;
            }
        }
    }
    // With nothing used, source and destination are the same bytes, which memmove allows.
    std::memmove(writer->buffer, writer->buffer + writer->used, BYTES_PER_LINE);
    writer->used = 0;
    return complete;
}
