// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include "io/file_calls.h"
#include "report/messages.h"

inline bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Descriptors 1 and 2, looked at once when the run starts. Only a regular
// file, a FIFO or a socket can be a file of the run; a device never is, so
// "> /dev/null" stays fine when the output is a link to /dev/null.
struct standard_files {
    bool output_comparable;
    struct stat output;
    bool error_comparable;
    struct stat error;
};

standard_files look_at_standard_files(const file_calls *calls);

inline bool is_standard_output(const standard_files &standard, const struct stat &file)
{
    return standard.output_comparable && same_file(standard.output, file);
}

inline bool is_standard_error(const standard_files &standard, const struct stat &file)
{
    return standard.error_comparable && same_file(standard.error, file);
}

// Prints on standard error that standard output is the run's input or
// output file, named name, unless standard error is one of the run's files
// too (input or output, either may be null), where a message would do the
// same damage.
void refuse_standard_output(const standard_files &standard, standard_output_clash clash,
                            const char *name, const struct stat *input, const struct stat *output);
