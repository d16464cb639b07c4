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

} // namespace

int main(int argc, char **argv)
{
    if (argc <= 1) {
        std::puts("Argument missing, please specify hexdump file name");
        return 1;
    }
    const char *input_name = argv[1];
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
