// SPDX-License-Identifier: MIT
// unhexdump: turns a hexdump text file back into the bytes it shows.
//
// The run: refuse a missing argument or a name without ".hexdump", refuse a
// standard output that is a file of the run, open the input, check every
// line's length, and only when all pass, give the bytes to the ".bin" file.
// Messages go to standard output, but those about standard output itself.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decoder.h"
#include "file_calls.h"
#include "messages.h"
#include "name_rule.h"
#include "run.h"

namespace {

const char USAGE[] =
    "Usage: unhexdump NAME.hexdump\n"
    "       unhexdump -h | --help | --version\n"
    "Turn a hexdump text file back into the bytes it shows.\n"
    "\n"
    "NAME.hexdump holds lines of 71 characters and a line feed, each carrying\n"
    "16 bytes as hexadecimal pairs in characters 7-8, 10-11, ... 52-53. Every\n"
    "line's length is checked first; only when all lines pass are the bytes\n"
    "appended to the output file, whose name is the argument cut before its\n"
    "first \".hexdump\", with \".bin\" added: data.hexdump gives data.bin.\n"
    "The output is appended to, never truncated. Further arguments are\n"
    "ignored. Messages go to standard output, except when standard output\n"
    "itself is at fault: it may not be the input or the output file.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every line's bytes reached the output file,\n"
    "1 when the run was refused, any line failed or the input changed.\n";

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// neither the input nor the output can become standard output and take the
// messages in. When that can't be done, says so where a message can still
// go, and returns false.
bool open_standard_descriptors()
{
    bool closed[3];
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (!closed[fd])
            continue;
        // The lowest free descriptor is this one: those below it are open.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null == fd)
            continue;
        const int error = null < 0 ? errno : EBADF;
        if (null >= 0)
            close(null);
        int lowest = STDIN_FILENO;
        while (!closed[lowest])
            lowest++;
        FILE *sink = !closed[STDERR_FILENO] ? stderr : !closed[STDOUT_FILENO] ? stdout : nullptr;
        if (sink != nullptr)
            std::fprintf(sink, "unhexdump: descriptor %d is closed and /dev/null can't be opened: %s\n",
                         lowest, std::strerror(error));
        return false;
    }
    return true;
}

// The settings of the whole process, all made here. Returns false when a
// standard descriptor can't be opened, or the decoder can't run here.
bool set_up_process()
{
    if (!open_standard_descriptors())
        return false;
    if (const char *missing = decoder_path_missing()) {
        std::fprintf(stderr, "unhexdump: built to decode with %s, which this processor lacks\n",
                     missing);
        return false;
    }
    // A reader of the messages that leaves costs the messages, never the
    // conversion. Past the file size limit a write fails with EFBIG and is
    // reported like any other instead of killing the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A new output file gets rw-rw-rw- whatever the caller's mask is.
    umask(0);
    return true;
}

// The text of --help or --version is all that such a run makes, so a text
// that doesn't reach standard output fails it.
int print_text(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        print_standard_output_error(errno);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!set_up_process())
        return 1;
    if (argc <= 1) {
        std::puts("Argument missing, please specify hexdump file name");
        return 1;
    }
    const char *input_name = argv[1];
    // Only these exact words are options: any other argument is a file name
    // as it always was, so a file named --help.hexdump is still converted.
    if (std::strcmp(input_name, "--help") == 0 || std::strcmp(input_name, "-h") == 0)
        return print_text(USAGE);
    if (std::strcmp(input_name, "--version") == 0)
        return print_text("unhexdump " UNHEXDUMP_VERSION "\n");
    if (!has_input_suffix(input_name)) {
        std::puts("Hexdump textfile name must end in .hexdump");
        return 1;
    }
    return run_conversion(input_name, &SYSTEM_FILE_CALLS);
}
