// SPDX-License-Identifier: MIT
#include "io/line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Cuts the bytes a read function delivers into lines. read_any_line takes them from between start
// and end in the buffer, and refill reads more once that is empty. A line that lies whole in the
// buffer is handed out in place, one that spans refills is gathered in kept, so the text of a line
// is good only until the next call.
static void restart(line_reader *reader)
{
    reader->start = 0;
    reader->end = 0;
    reader->at_end = false;
    reader->error = 0;
}

void line_reader_init(line_reader *reader, int fd, unsigned char *buffer, size_t capacity,
                      read_function *read, size_t longest_kept)
{
    reader->longest_kept = longest_kept < KEPT_LINE_CAPACITY ? longest_kept : KEPT_LINE_CAPACITY;
    reader->read = read;
    reader->fd = fd;
    reader->buffer = buffer;
    reader->capacity = capacity;
    restart(reader);
}

// Overwrites whatever the buffer holds, so it belongs before the first line is read; the next
// refill carries on after this byte.
void line_reader_put_ahead(line_reader *reader, unsigned char byte)
{
    reader->buffer[0] = byte;
    reader->start = 0;
    reader->end = 1;
}

bool line_reader_rewind(line_reader *reader, off_t offset,
                        off_t (*seek)(int fd, off_t offset, int whence))
{
    if (seek(reader->fd, offset, SEEK_SET) != offset)
        return false;
    restart(reader);
    return true;
}

// Refills the empty buffer. Returns false at the end of the input or on a
// read failure (reader->error set).
static bool refill(line_reader *reader)
{
    if (reader->at_end)
        return false;
    ssize_t got;
    do
        got = reader->read(reader->fd, reader->buffer, reader->capacity);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        reader->error = errno;
        return false;
    }
    if (got == 0) {
        reader->at_end = true;
        return false;
    }
    reader->start = 0;
    reader->end = static_cast<size_t>(got);
    return true;
}

read_result read_any_line(line_reader *reader, input_line *line)
{
    int64_t length = 0;
    bool feed_found = false;
    for (;;) {
        if (reader->start == reader->end && !refill(reader)) {
            // The part of a line gathered before the failure is not handed out.
            if (reader->error != 0)
                return READ_FAILED;
            break;
        }
        unsigned char *from = reader->buffer + reader->start;
        const size_t available = reader->end - reader->start;
        const auto *feed = static_cast<unsigned char *>(std::memchr(from, '\n', available));
        const size_t taken = feed != nullptr ? static_cast<size_t>(feed - from) + 1 : available;
        reader->start += taken;

        if (length == 0 && feed != nullptr) {
            // The whole line is in the buffer: hand it out from there.
            line->text = taken <= reader->longest_kept ? from : nullptr;
            line->length = static_cast<int64_t>(taken);
            line->has_line_feed = true;
            return LINE_READ;
        }
        // With longest_kept 100, a piece of 80 bytes is copied, and one of 30 after it, making
        // 110, is not. The length still counts every byte, and as it only grows, no later piece is
        // copied either.
        if (length + static_cast<int64_t>(taken) <= static_cast<int64_t>(reader->longest_kept))
            std::memcpy(reader->kept + length, from, taken);
        length += static_cast<int64_t>(taken);
        if (feed != nullptr) {
            feed_found = true;
            break;
        }
    }
    // Input that ends without a line feed still gives its last line; at_end stays set, so the call
    // after that finds no bytes and returns INPUT_END.
    if (length == 0)
        return INPUT_END;
    line->text = length <= static_cast<int64_t>(reader->longest_kept) ? reader->kept : nullptr;
    line->length = length;
    line->has_line_feed = feed_found;
    return LINE_READ;
}
