// SPDX-License-Identifier: MIT
// --split's outputs: one file for each dump of the input, NAME.1.EXT,
// NAME.2.EXT, ... (make_split_output_name). Each is made unnamed in the
// output's folder as the check reads its dump, and given its name only once
// every dump has passed: all of them, or none.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "io/block_writer.h"
#include "io/file_calls.h"
#include "io/input.h"

struct split_outputs {
    const file_calls *calls;
    const char *base; // the output name the others are made from
    bool single;      // one file, named base itself (--image's)
    char folder[PATH_MAX + 1];
    int *fds;         // one for each dump begun; grown with realloc
    size_t count;
    size_t capacity;
    int error;        // errno of the first open or write that failed, or 0
    size_t failed;    // the number of the dump whose file that was, from 1
    block_writer writer;
};

// Starts with no file: the first dump opens one. single: one file, named
// base, for --image.
void start_split_outputs(split_outputs *outputs, const file_calls *calls, const char *base,
                         bool single = false);

// A dump begins: its bytes go to a new unnamed file. False, the error kept,
// when none could be opened; the writer then gives up.
bool begin_split_output(split_outputs *outputs);

// After every line passed: each file is given its name, refused where a
// name holds a file, unless force replaces it or append appends to it (a
// regular file), or where it names the input; prints the line of each
// file made. Returns the run's status: 1, making none, after any refusal or
// failure, with every file appended to cut back to its size before.
int finish_split_outputs(split_outputs *outputs, bool force, bool append, const input_file &input);

// Closes every file not given a name: none is made.
void drop_split_outputs(split_outputs *outputs);
