// SPDX-License-Identifier: MIT
// unhexdump: turns a hexdump text file back into the bytes it shows.
//
// The run: refuse a missing argument or a name without ".hexdump", open the
// input, check every line's length, and only when all pass, rewind and
// append the bytes to the ".bin" file. Every message goes to standard output.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check_pass.h"
#include "convert_pass.h"
#include "line_reader.h"
#include "output_file.h"
#include "output_name.h"

namespace {

constexpr size_t READ_BUFFER_BYTES = 128 * 1024;
unsigned char read_buffer[READ_BUFFER_BYTES];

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
    "ignored, and all messages go to standard output.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every line's bytes reached the output file,\n"
    "1 when the run was refused or any line failed.\n";

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// neither the input nor the output can become standard output and take the
// messages in. Returns false when one can't be opened.
bool open_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: those below it are open.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null != fd) {
            if (null >= 0)
                close(null);
            return false;
        }
    }
    return true;
}

// "Error N opening file NAME: TEXT" and its kin, for what was being done.
void print_file_error(const char *doing, int error, const char *name)
{
    std::printf("Error %d %s file %s: %s\n", error, doing, name, std::strerror(error));
}

} // namespace

int main(int argc, char **argv)
{
    // The settings of the whole process, all made here.
    if (!open_standard_descriptors())
        return 1;
    // Standard output carries only messages: a reader that leaves costs the
    // messages, never the conversion. Past the file size limit a write fails
    // with EFBIG and is reported like any other instead of killing the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A new output file gets rw-rw-rw- whatever the caller's mask is.
    umask(0);

    if (argc <= 1) {
        std::puts("Argument missing, please specify hexdump file name");
        return 1;
    }
    const char *input_name = argv[1];
    // Only these exact words are options: any other argument is a file name
    // as it always was, so a file named --help.hexdump is still converted.
    if (std::strcmp(input_name, "--help") == 0 || std::strcmp(input_name, "-h") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (std::strcmp(input_name, "--version") == 0) {
        std::puts("unhexdump " UNHEXDUMP_VERSION);
        return 0;
    }
    if (!has_input_suffix(input_name)) {
        std::puts("Hexdump textfile name must end in .hexdump");
        return 1;
    }
    const int fd = open(input_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        print_file_error("opening", errno, input_name);
        return 1;
    }
    // Made once the input is open: the kernel opens no path of PATH_MAX bytes
    // or more, so its name and the shorter output name fit the buffer.
    char output_name[PATH_MAX];
    if (output_name_size(input_name) > sizeof output_name) {
        print_file_error("opening", ENAMETOOLONG, input_name);
        return 1;
    }
    make_output_name(input_name, output_name);

    struct stat input_status;
    if (fstat(fd, &input_status) != 0) {
        print_file_error("opening", errno, input_name);
        return 1;
    }
    // Both passes read the file from its start. Refuse a stream (a pipe, a
    // terminal) before reading a byte of it, so its data stays for the next
    // reader instead of being drained by a check that can't be repeated.
    if (lseek(fd, 0, SEEK_CUR) < 0) {
        print_file_error("rewinding", errno, input_name);
        return 1;
    }
    line_reader reader;
    line_reader_init(&reader, fd, read_buffer, sizeof read_buffer, read);

    int64_t lines_checked = 0;
    switch (check_hexdump_lines(&reader, input_name, &lines_checked)) {
    case CHECK_READ_FAILED:
        return 1;
    case BAD_LINES_FOUND:
        std::puts("\nHexdump to binary conversion aborted: errors encountered.\n"
                  "Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)");
        return 1;
    case ALL_LINES_WELL_FORMED:
        std::puts("OK.");
        break;
    }

    if (lseek(fd, 0, SEEK_SET) != 0) {
        print_file_error("rewinding", errno, input_name);
        return 1;
    }
    line_reader_restart(&reader);
    const int status = convert_hexdump_file(&reader, input_name, input_status, lines_checked,
                                            output_name, &SYSTEM_OUTPUT_CALLS);
    close(fd);
    return status;
}
