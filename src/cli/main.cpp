// SPDX-License-Identifier: MIT
// unhexdump: turns hexdump text back into the bytes it shows.
//
// The process: make the standard descriptors safe and the process-wide
// settings, read the command line, then run each input name in turn: refuse
// what can't be converted safely, check every line's length, and only when
// all pass, give the bytes to the output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "cli/command_files.h"
#include "cli/command_line.h"
#include "kernels/decoder.h"
#include "io/file_calls.h"
#include "report/messages.h"
#include "cli/run.h"
#include "version.h"

namespace {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// neither the input nor the output can become standard output and take the
// messages in, and notes which were closed. When that can't be done, says
// so where a message can still go, and returns false.
bool open_standard_descriptors(closed_at_start *closed)
{
    bool was_closed[3];
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        was_closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    *closed = {was_closed[0], was_closed[1], was_closed[2]};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (!was_closed[fd])
            continue;
        // The lowest free descriptor is this one: those below it are open.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null == fd)
            continue;
        const int error = null < 0 ? errno : EBADF;
        if (null >= 0)
            close(null);
        print_descriptor_unsafe(fd, error, closed->output, closed->error);
        return false;
    }
    return true;
}

// The settings of the whole process, all made here. Returns false when a
// standard descriptor can't be made safe, or the decoder can't run here.
bool set_up_process(closed_at_start *closed)
{
    if (!open_standard_descriptors(closed))
        return false;
    if (const char *missing = decoder_path_missing()) {
        print_decoder_missing(missing);
        return false;
    }
    // A reader of the messages that leaves costs the messages, never the
    // conversion. Past the file size limit a write fails with EFBIG and is
    // reported like any other instead of killing the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}

// The text of --help or --version is all that such a run makes, so a text
// that doesn't reach standard output fails it, as one into the /dev/null
// that stands for a closed standard output does.
int show(bool (*print)(), const closed_at_start &closed)
{
    if (closed.output) {
        print_standard_output_error(EBADF);
        return 1;
    }
    if (!print()) {
        print_standard_output_error(errno);
        return 1;
    }
    return 0;
}

bool print_this_version()
{
    return print_version(UNHEXDUMP_VERSION);
}

} // namespace

int main(int argc, char **argv)
{
    closed_at_start closed;
    if (!set_up_process(&closed))
        return 1;
    const command_line line = read_command_line(argc, argv);
    switch (line.action) {
    case command_line::REFUSED:
        return 1;
    case command_line::SHOW_HELP:
        return show(print_usage, closed);
    case command_line::SHOW_VERSION:
        return show(print_this_version, closed);
    case command_line::CONVERT:
        break;
    }
    // Standard output carries the bytes or the messages, never both.
    start_run_messages(sends_bytes_to_standard_output(line) ? stderr : stdout, line.quiet);
    if (line.name_count == 0) {
        print_missing_argument();
        return 1;
    }
    if (command_files_clash(line, closed, &SYSTEM_FILE_CALLS))
        return 1;
    // Each name is a run of its own; one that fails doesn't stop the next.
    const bool several = line.name_count > 1;
    int status = 0;
    for (int n = 0; n < line.name_count; n++) {
        const run_request request = {line.names[n], line.output,      line.quiet,
                                     closed,        several ? line.names[n] : nullptr,
                                     line.strict,   line.test_only,   line.force,
                                     line.layout,   line.order,       line.append,
                                     line.selected_dump,
                                     {line.map, line.crc32, line.sha256},
                                     line.split,
                                     line.image,
                                     line.base_given,
                                     line.base};
        if (run_conversion(request, &SYSTEM_FILE_CALLS) != 0)
            status = 1;
    }
    return status;
}
