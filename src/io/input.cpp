// SPDX-License-Identifier: MIT
#include "io/input.h"

#include <cerrno>
#include <unistd.h>

#include "io/file_identity.h"
#include "report/messages.h"
#include "io/name_rule.h"

namespace {

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// Whether the FIFO input has a writer: its first read, made without waiting,
// gives the end of the input when it has none, and nothing yet when it has
// one that hasn't written. A byte that came is kept for the line reader.
bool input_has_writer(const file_calls *calls, input_file *input)
{
    if (!input->owned || !S_ISFIFO(input->identity.st_mode))
        return true;
    ssize_t got;
    do
        got = calls->read_without_waiting(input->fd, &input->byte_ahead, 1);
    while (got < 0 && errno == EINTR);
    if (got == 0) {
        print_fifo_without_writer(input->name);
        return false;
    }
    if (got < 0 && errno != EAGAIN) {
        print_read_error(errno, input->name);
        return false;
    }
    input->has_byte_ahead = got == 1;
    return true;
}

bool open_named_input(const char *name, const file_calls *calls, input_file *input)
{
    *input = {name, calls->open_input(name), true, false, 0, 0, false, {}};
    if (input->fd < 0 || calls->fstat(input->fd, &input->identity) != 0) {
        print_open_error(errno, name);
        if (input->fd >= 0)
            calls->close(input->fd);
        return false;
    }
    // Both passes read a file from its start; what can't seek is read once.
    if (calls->seek(input->fd, 0, SEEK_CUR) >= 0)
        return true;
    if (errno != ESPIPE) {
        print_rewind_error(errno, name);
        calls->close(input->fd);
        return false;
    }
    input->stream = true;
    if (S_ISFIFO(input->identity.st_mode))
        calls->grow_pipe(input->fd);
    return true;
}

bool take_standard_input(bool closed_at_start, const file_calls *calls, input_file *input)
{
    *input = {STANDARD_STREAM_NAME, STDIN_FILENO, false, false, 0, 0, false, {}};
    // Made /dev/null at the start: reading it would convert nothing, and
    // call that a success.
    const int error = closed_at_start ? EBADF
                      : calls->fstat(STDIN_FILENO, &input->identity) != 0 ? errno
                                                                          : 0;
    if (error != 0) {
        print_read_error(error, STANDARD_STREAM_NAME);
        return false;
    }
    const off_t start = S_ISREG(input->identity.st_mode) ? calls->seek(STDIN_FILENO, 0, SEEK_CUR) : -1;
    input->stream = start < 0;
    input->start = start < 0 ? 0 : start;
    if (S_ISFIFO(input->identity.st_mode))
        calls->grow_pipe(STDIN_FILENO);
    return true;
}

bool input_changed(const input_file &input, const file_calls *calls)
{
    if (!S_ISREG(input.identity.st_mode))
        return false;
    struct stat now;
    // A file that can't say what it is now can't be shown unchanged.
    if (calls->fstat(input.fd, &now) != 0)
        return true;
    return now.st_size != input.identity.st_size ||
           !same_time(now.st_mtim, input.identity.st_mtim) ||
           !same_time(now.st_ctim, input.identity.st_ctim);
}

bool is_the_input(const input_file &input, const struct stat &file)
{
    return same_file(input.identity, file);
}

void close_input(const input_file &input, const file_calls *calls)
{
    if (input.owned)
        calls->close(input.fd);
}
