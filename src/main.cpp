// unhexdump: turns a hexdump text file back into the bytes it shows.
//
// The run: refuse a missing argument or a name without ".hexdump", open the
// input, check every line's length, and only when all pass, rewind and
// append the bytes to the ".bin" file. Every message goes to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "check_pass.h"
#include "convert_pass.h"
#include "line_reader.h"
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

} // namespace

int main(int argc, char **argv)
{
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
    const std::string output_name = make_output_name(input_name);

    const int fd = open(input_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        std::printf("Error %d opening file %s: %s\n", error, input_name, std::strerror(error));
        return 1;
    }
    line_reader reader;
    line_reader_init(&reader, fd, read_buffer, sizeof read_buffer, read);

    switch (check_hexdump_lines(&reader, input_name)) {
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

    // A pipe can't be read twice: without this the second pass would read
    // nothing and report an empty output as a success.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        std::printf("Error %d rewinding file %s: %s\n", error, input_name, std::strerror(error));
        return 1;
    }
    line_reader_restart(&reader);
    return convert_hexdump_file(&reader, input_name, output_name.c_str());
}
