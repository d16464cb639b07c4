// SPDX-License-Identifier: MIT
#include "io/block_writer.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>

#include "kernels/hexdump_format.h"
#include "report/messages.h"

void block_writer_init(block_writer *writer, const file_calls *calls, int fd,
                       unsigned char *buffer, size_t size, loss_handling on_loss,
                       size_t block_bytes)
{
    writer->calls = calls;
    writer->fd = fd;
    writer->block_bytes = block_bytes;
    writer->on_loss = on_loss;
    writer->buffer = buffer;
    writer->capacity = size / block_bytes * block_bytes;
    writer->used = 0;
    writer->first_error = 0;
    writer->cut_bytes_kept = 0;
}

namespace {

// Removes the last stored bytes of a block that could not be finished, so
// that the file holds whole blocks only. Only a regular file written at its
// end can give them back: what reached a pipe or a device is gone, and with
// a file written in the middle (1<>), cutting it would destroy the bytes
// after. Returns whether the file holds no part of the block now.
bool take_back(const block_writer *writer, size_t stored)
{
    if (stored == 0)
        return true;
    struct stat info;
    if (writer->calls->fstat(writer->fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(stored) ||
        writer->calls->seek(writer->fd, 0, SEEK_CUR) != info.st_size)
        return false;
    return writer->calls->truncate(writer->fd, info.st_size - static_cast<off_t>(stored)) == 0;
}

// A writer that gives up has lost its first error's bytes from stored on:
// the part of a block stored is taken back where it can be, and counted
// where it can't.
void give_up(block_writer *writer, int error, size_t stored)
{
    if (writer->first_error == 0)
        writer->first_error = error;
    const size_t cut = stored % writer->block_bytes;
    if (!take_back(writer, cut))
        writer->cut_bytes_kept = cut;
}

} // namespace

int send_blocks(block_writer *writer, int from, uint64_t count)
{
    const uint64_t size = count * writer->block_bytes;
    uint64_t sent = 0;
    while (sent < size) {
        const uint64_t left = size - sent;
        const ssize_t put = writer->calls->send_file(writer->fd, from,
                                                     left < (1u << 30) ? left : (1u << 30));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && sent == 0 && (errno == EINVAL || errno == ENOSYS))
            return -1;
        if (put <= 0) {
            // As for a write that fails.
            give_up(writer, put < 0 ? errno : EIO, static_cast<size_t>(sent % writer->block_bytes));
            return 0;
        }
        sent += static_cast<uint64_t>(put);
    }
    return 1;
}

bool commit_blocks(block_writer *writer, size_t count)
{
    writer->used += count * writer->block_bytes;
    return writer->used < writer->capacity || flush_blocks(writer);
}

bool add_block(block_writer *writer, const unsigned char *block)
{
    std::memcpy(next_block_slot(writer), block, writer->block_bytes);
    return commit_blocks(writer, 1);
}

bool add_blocks(block_writer *writer, const unsigned char *blocks, size_t count)
{
    bool complete = true;
    while (count > 0 && !writer_gave_up(writer)) {
        const size_t room = count < block_slots_left(writer) ? count : block_slots_left(writer);
        std::memcpy(next_block_slot(writer), blocks, room * writer->block_bytes);
        complete = commit_blocks(writer, room) && complete;
        blocks += room * writer->block_bytes;
        count -= room;
    }
    return complete && count == 0;
}

bool flush_blocks(block_writer *writer)
{
    if (writer_gave_up(writer)) {
        writer->used = 0;
        return false;
    }
    if (writer->on_loss == WRITER_DISCARDS) {
        writer->used = 0;
        return true;
    }
    size_t written = 0;
    int error = write_fully(writer->calls, writer->fd, writer->buffer, writer->used, &written);
    bool complete = error == 0;
    if (error != 0 && writer->on_loss == WRITER_GIVES_UP)
        give_up(writer, error, written);
    if (error != 0 && writer->on_loss == WRITER_REPORTS_LOSSES) {
        if (writer->first_error == 0)
            writer->first_error = error;
        complete = true;
        // Go on block by block from where the batch stopped, finishing the
        // block it stopped in, so that each lost block is reported alone.
        const size_t block_bytes = writer->block_bytes;
        size_t offset = written - written % block_bytes;
        size_t stored = written % block_bytes;
        for (; offset < writer->used; offset += block_bytes, stored = 0) {
            size_t rest_written = 0;
            error = write_fully(writer->calls, writer->fd, writer->buffer + offset + stored,
                                block_bytes - stored, &rest_written);
            if (error != 0) {
                take_back(writer, stored + rest_written);
                print_write_error(error);
                complete = false;
            }
        }
    }
    writer->used = 0;
    return complete;
}
