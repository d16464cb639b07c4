// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Appends each write at the file's current end; without O_TRUNC, an existing file keeps its bytes.
int open_for_appending(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

} // namespace

const output_calls SYSTEM_OUTPUT_CALLS = {open_for_appending, write, fstat, ftruncate, close};
