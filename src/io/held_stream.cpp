// SPDX-License-Identifier: MIT
#include "io/held_stream.h"

#include <cerrno>
#include <cstdlib>

#include <initializer_list>

#include "io/file_identity.h"
#include "report/messages.h"

// Looks after the descriptor of the unnamed file that holds a stream's bytes, and reports its
// failures. start_held_stream has to come first: it sets the names the messages use and marks the
// descriptor as none. open_holding_file doesn't store what it opens in held; that is left to its
// caller.
const char *scratch_folder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

void start_held_stream(held_stream *held, const input_file &input)
{
    held->from_stream = input.stream;
    held->input_name = input.name;
    held->folder = scratch_folder();
    held->fd = -1;
}

int open_holding_file(const held_stream &held, const file_calls *calls)
{
    const int fd = calls->open_scratch(held.folder);
    if (fd < 0)
        print_holding_error(errno, held.input_name, held.folder);
    return fd;
}

bool is_held(const held_stream &held, int spill_fd, const file_calls *calls,
             const struct stat &file)
{
    // Either descriptor may be -1; that one, or one fstat fails on, counts as no match.
    for (const int fd : {held.fd, spill_fd}) {
        struct stat identity;
        if (fd >= 0 && calls->fstat(fd, &identity) == 0 && same_file(identity, file))
            return true;
    }
    return false;
}

void print_held_stream_error(const held_stream &held, int error)
{
    print_holding_error(error, held.input_name, held.folder);
}

bool report_holding_error(const held_stream &held, int error)
{
    if (error == 0)
        return false;
    print_held_stream_error(held, error);
    return true;
}

void release_held_stream(held_stream *held, const file_calls *calls)
{
    if (held->fd >= 0)
        calls->close(held->fd);
    // A second release then closes nothing.
    held->fd = -1;
}
