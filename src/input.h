// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

#include "file_calls.h"

// The run's input: a named file, standard input read in place, or standard
// input held in an unnamed file so that it can be read twice.
struct input_file {
    const char *name; // as messages name it: the argument, "-" for standard input
    int fd;
    bool owned;  // opened by the run, which closes it
    off_t start; // where each pass starts reading
    // What fstat said of it at the open; of standard input as it is, even
    // once it is held.
    struct stat identity;
    // What fstat says of the file read: identity's, or the held copy's.
    struct stat read_identity;
};

// Whether file is the run's input: the file read, or the stream held in it.
bool is_the_input(const input_file &input, const struct stat &file);

// Opens a named input. Returns false after the message.
bool open_named_input(const char *name, const file_calls *calls, input_file *input);

// Takes standard input, closed (and so /dev/null) when the run started or
// not. Returns false after the message.
bool take_standard_input(bool closed_at_start, const file_calls *calls, input_file *input);

// Makes standard input one that can be read twice from input->start: a
// regular file stays where it is; anything else is copied as it comes,
// unchecked, into an unnamed file in TMPDIR (or /tmp), through buffer.
// Returns false after the message.
bool hold_standard_input(input_file *input, const file_calls *calls, unsigned char *buffer,
                         size_t size);

// Whether the input is not the file it was when it was opened: a regular
// file whose size, modification time or status-change time moved, to the
// nanosecond. As for tar, a chmod or a new link moves the last and counts.
bool input_changed(const input_file &input, const file_calls *calls);

void close_input(const input_file &input, const file_calls *calls);
