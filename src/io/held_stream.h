// SPDX-License-Identifier: MIT
// A stream's bytes, held beside the input until every line has passed: a
// stream is read once, so the output it can't be written into as the check
// goes (standard output, a file appended to) gets them from here.
#pragma once

#include <sys/stat.h>

#include "io/file_calls.h"
#include "io/input.h"

struct held_stream {
    bool from_stream;
    const char *input_name; // the input's, as messages name it
    const char *folder;     // where they are held: TMPDIR, or /tmp
    int fd;                 // -1 when none
};

// The folder a run's unnamed files are made in: TMPDIR, or /tmp.
const char *scratch_folder();

void start_held_stream(held_stream *held, const input_file &input);

// An unnamed file in the folder that no other process can give a name:
// where a stream's bytes, or its warnings, are held. Returns it, or -1
// after the message.
int open_holding_file(const held_stream &held, const file_calls *calls);

// Whether file is where the stream's bytes, or its warnings (spilled to
// spill_fd), are held: for the output, that is the input.
bool is_held(const held_stream &held, int spill_fd, const file_calls *calls,
             const struct stat &file);

// Reports error, a failure to hold the stream; the same where there is
// one, returning whether there was.
void print_held_stream_error(const held_stream &held, int error);
bool report_holding_error(const held_stream &held, int error);

// Closes the held bytes' file, if any.
void release_held_stream(held_stream *held, const file_calls *calls);
