// SPDX-License-Identifier: MIT
#include "scripted_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

scripted_source *current_source = nullptr;

ssize_t read_scripted_source(int, void *buffer, size_t size)
{
    scripted_source &source = *current_source;
    source.calls++;
    // The count is raised first, so 2 fails calls 2, 4 and so on, while 1 would fail every call
    // and trap a caller that retries on EINTR.
    if (source.interrupt_every != 0 && source.calls % source.interrupt_every == 0) {
        errno = EINTR;
        return -1;
    }
    // Tested before the end of the data, so fail_at equal to data.size() gives an error, not an
    // end; the position stays, so later reads fail too.
    if (source.position >= source.fail_at) {
        errno = source.fail_errno;
        return -1;
    }
    size_t take = std::min({size, source.data.size() - source.position,
                            source.fail_at - source.position});
    // Interrupted calls use up a turn too. With sizes {4, 8} and no interrupts, call 1 takes at
    // most 8 and call 2 at most 4; a size of 0 would look like the end of input.
    if (!source.read_sizes.empty())
        take = std::min(take, source.read_sizes[source.calls % source.read_sizes.size()]);
    std::memcpy(buffer, source.data.data() + source.position, take);
    source.position += take;
    return static_cast<ssize_t>(take);
}

scripted_output *current_output = nullptr;

namespace {

constexpr int SCRIPTED_OUTPUT_FD = 1000;

int open_scripted(const char *)
{
    current_output->open = true;
    return SCRIPTED_OUTPUT_FD;
}

ssize_t write_scripted(int fd, const void *data, size_t size)
{
    scripted_output &output = *current_output;
    if (fd != SCRIPTED_OUTPUT_FD || !output.open) {
        errno = EBADF;
        return -1;
    }
    // Failed calls use up an entry too: with {0, EINTR} then {5, 0}, a 16-byte write fails, its
    // retry stores 5, and the remaining 11 go in whole.
    write_outcome outcome = {size, 0};
    if (output.write_calls < output.writes.size())
        outcome = output.writes[output.write_calls];
    output.write_calls++;
    if (outcome.error != 0) {
        errno = outcome.error;
        return -1;
    }
    const size_t stored = std::min(outcome.stores, size);
    output.content.append(static_cast<const char *>(data), stored);
    return static_cast<ssize_t>(stored);
}

int status_scripted(int fd, struct stat *info)
{
    if (fd != SCRIPTED_OUTPUT_FD || !current_output->open) {
        errno = EBADF;
        return -1;
    }
    *info = {};
    info->st_mode = S_IFREG | 0666;
    info->st_ino = SCRIPTED_OUTPUT_INODE;
    info->st_size = static_cast<off_t>(current_output->content.size());
    return 0;
}

int truncate_scripted(int fd, off_t length)
{
    if (fd != SCRIPTED_OUTPUT_FD || !current_output->open || length < 0) {
        errno = EBADF;
        return -1;
    }
    // A length past the end pads with zero bytes; later writes append at the new end.
    current_output->content.resize(static_cast<size_t>(length));
    return 0;
}

int close_scripted(int fd)
{
    if (fd != SCRIPTED_OUTPUT_FD || !current_output->open) {
        errno = EBADF;
        return -1;
    }
    // Cleared before the scripted error is returned, so a second close gets EBADF even when the
    // first one failed.
    current_output->open = false;
    if (current_output->close_error != 0) {
        errno = current_output->close_error;
        return -1;
    }
    return 0;
}

} // namespace

const output_calls SCRIPTED_OUTPUT_CALLS = {open_scripted, write_scripted, status_scripted,
                                            truncate_scripted, close_scripted};
