// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "io/file_calls.h"

// The run's input: a named file, standard input read in place, or standard
// input read once as a stream.
struct input_file {
    const char *name; // as messages name it: the argument, "-" for standard input
    int fd;
    bool owned;  // opened by the run, which closes it
    bool stream; // an input that can't be read twice: a pipe, a FIFO, a socket, a terminal
    off_t start; // where each pass starts reading
    // A named FIFO's first byte, read to learn that it has a writer: the
    // line reader takes it before anything else.
    unsigned char byte_ahead;
    bool has_byte_ahead;
    // What fstat said of it at the open.
    struct stat identity;
};

// Whether file is the run's input.
bool is_the_input(const input_file &input, const struct stat &file);

// Opens a named input: a file is read in place, and a FIFO, a pipe (as
// /dev/fd/N) or a terminal once, as a stream. Returns false after the message.
bool open_named_input(const char *name, const file_calls *calls, input_file *input);

// Whether a named FIFO input has a writer, learnt by its first read, which
// doesn't wait; a byte that came is kept for the line reader. Any other
// input has. Returns false after the message: a FIFO that has no writer is
// refused before anything waits for one.
bool input_has_writer(const file_calls *calls, input_file *input);

// Takes standard input, closed (and so /dev/null) when the run started or
// not: a regular file is read in place, from where it stands, and anything
// else as a stream. Returns false after the message.
bool take_standard_input(bool closed_at_start, const file_calls *calls, input_file *input);

// Whether the input is not the file it was when it was opened: a regular
// file whose size, modification time or status-change time moved, to the
// nanosecond. As for tar, a chmod or a new link moves the last and counts.
bool input_changed(const input_file &input, const file_calls *calls);

void close_input(const input_file &input, const file_calls *calls);
