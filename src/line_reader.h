#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "hexdump_format.h"

// Reads a descriptor in fixed-size chunks and hands out one line at a time:
// the bytes up to and including the next line feed, or up to the end of the
// input for a last line without one. Memory stays the caller's buffer and a
// line's first bytes, however long the lines are: a line is always counted,
// but its bytes are kept only while it is no longer than a hexdump line.

// Same contract as read(2); tests and the fuzzer cut the input their own way.
using read_function = ssize_t(int fd, void *buffer, size_t size);

struct line_reader {
    read_function *read;
    int fd;
    unsigned char *buffer;
    size_t capacity;
    size_t start; // first byte not yet handed out
    size_t end;   // end of the bytes read
    bool at_end;
    int error; // errno of the failed read, after READ_FAILED
    unsigned char kept[HEXDUMP_LINE_BYTES];
};

struct input_line {
    // The line's bytes when length <= HEXDUMP_LINE_BYTES, otherwise null.
    // Valid until the next read_line call.
    const unsigned char *text;
    int64_t length; // in bytes, the line feed included
};

enum read_result { LINE_READ, INPUT_END, READ_FAILED };

void line_reader_init(line_reader *reader, int fd, unsigned char *buffer, size_t capacity,
                      read_function *read);

// Drops what was read ahead, for a reader whose descriptor was rewound.
void line_reader_restart(line_reader *reader);

read_result read_line(line_reader *reader, input_line *line);
