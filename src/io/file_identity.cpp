// SPDX-License-Identifier: MIT
#include "io/file_identity.h"

#include <unistd.h>

#include "report/messages.h"

namespace {

// Records once what descriptors 1 and 2 are, so that later checks can match the run's files
// against them by device and inode; a descriptor of another type matches nothing.
bool is_comparable(int fd, struct stat *info, const file_calls *calls)
{
    // When fstat fails, info may stay unset, so the flag has to be tested before the identity is
    // compared.
    return calls->fstat(fd, info) == 0 &&
           (S_ISREG(info->st_mode) || S_ISFIFO(info->st_mode) || S_ISSOCK(info->st_mode));
}

} // namespace

standard_files look_at_standard_files(const file_calls *calls)
{
    standard_files standard;
    standard.output_comparable = is_comparable(STDOUT_FILENO, &standard.output, calls);
    standard.error_comparable = is_comparable(STDERR_FILENO, &standard.error, calls);
    return standard;
}

void refuse_standard_output(const standard_files &standard, standard_output_clash clash,
                            const char *name, const struct stat *input, const struct stat *output)
{
    if ((input != nullptr && is_standard_error(standard, *input)) ||
        (output != nullptr && is_standard_error(standard, *output)))
        return;
    print_standard_output_is(clash, name);
}
