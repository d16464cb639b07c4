// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "output_file.h"

// An input for line_reader that serves data in reads cut as the script says.
// read_scripted_source serves current_source, whatever descriptor it is given.
struct scripted_source {
    std::string data;
    size_t position = 0;
    std::vector<size_t> read_sizes; // used in turn; empty: reads as large as asked
    unsigned interrupt_every = 0;   // every nth call fails with EINTR; 0: none
    size_t fail_at = SIZE_MAX;      // a read at this position fails with fail_errno
    int fail_errno = EIO;
    size_t calls = 0;
};
extern scripted_source *current_source;
ssize_t read_scripted_source(int fd, void *buffer, size_t size);

// What one write call on the scripted output does.
struct write_outcome {
    size_t stores; // stores this many of the bytes asked for (at most all) and returns the count
    int error;     // when not 0: stores nothing and fails with this errno, EINTR included
};

// An output file in memory whose writes and close go as the script says;
// SCRIPTED_OUTPUT_CALLS reach current_output.
struct scripted_output {
    std::string content;
    std::vector<write_outcome> writes; // the first write calls, in turn; later ones store all
    size_t write_calls = 0;
    int close_error = 0; // when not 0, close fails with it
    bool open = false;
};
extern scripted_output *current_output;
extern const output_calls SCRIPTED_OUTPUT_CALLS;
constexpr ino_t SCRIPTED_OUTPUT_INODE = 4242;
