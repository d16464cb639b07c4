// SPDX-License-Identifier: MIT
#include "file_identity.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Nanoseconds count too, so two changes within the same second still differ.
bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// When this returns false, info may be unset or describe a terminal or other device, so callers
// test the result first.
bool is_comparable(int fd, struct stat *info, const file_calls *calls)
{
    return calls->fstat(fd, info) == 0 &&
           (S_ISREG(info->st_mode) || S_ISFIFO(info->st_mode) || S_ISSOCK(info->st_mode));
}

} // namespace

bool input_changed(const input_file &input, const file_calls *calls)
{
    // For a pipe, identity stays that of the stream even once a copy is held, so comparing it with
    // fd would prove nothing.
    if (!S_ISREG(input.identity.st_mode))
        return false;
    struct stat now;
    // A file that can't say what it is now can't be shown unchanged.
    if (calls->fstat(input.fd, &now) != 0)
        return true;
    // The status-change time catches a rewrite of equal size whose modification time was set back.
    return now.st_size != input.identity.st_size ||
           !same_time(now.st_mtim, input.identity.st_mtim) ||
           !same_time(now.st_ctim, input.identity.st_ctim);
}

standard_files look_at_standard_files(const file_calls *calls)
{
    standard_files standard;
    standard.output_comparable = is_comparable(STDOUT_FILENO, &standard.output, calls);
    standard.error_comparable = is_comparable(STDERR_FILENO, &standard.error, calls);
    return standard;
}

void refuse_standard_output(const standard_files &standard, const char *which, const char *name,
                            const struct stat *input, const struct stat *output)
{
    // With 2>&1, the message itself would land in the file being protected, so nothing is printed.
    if (standard.error_comparable && ((input != nullptr && same_file(standard.error, *input)) ||
                                      (output != nullptr && same_file(standard.error, *output))))
        return;
    std::fprintf(stderr, "Error: standard output is the %s file %s\n", which, name);
}
