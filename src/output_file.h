// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// The calls that reach the output file. Each has the contract of the system
// call it is named after; tests script them to make writes and closes fail
// in ways a real file rarely does on demand.
struct output_calls {
    // Opens the output for appending, creating it with mode 0666 less the mask.
    int (*open_output)(const char *path);
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*status)(int fd, struct stat *info);
    int (*truncate)(int fd, off_t length);
    int (*close)(int fd);
};

extern const output_calls SYSTEM_OUTPUT_CALLS;
