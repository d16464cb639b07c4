#include "convert_pass.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "block_writer.h"
#include "decoder.h"

namespace {

constexpr size_t WRITE_BUFFER_BYTES = 64 * 1024 + BYTES_PER_LINE;
unsigned char write_buffer[WRITE_BUFFER_BYTES];

} // namespace

int convert_hexdump_file(line_reader *reader, const char *input_name, const char *output_name)
{
    // A new output file gets rw-rw-rw- whatever the caller's mask is.
    umask(0);
    const int fd = open(output_name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        std::printf("Error %d creating output file: %s\n", error, std::strerror(error));
        return 1;
    }

    block_writer writer;
    block_writer_init(&writer, fd, write_buffer, sizeof write_buffer);
    bool complete = true;
    int64_t line_number = 0;
    input_line line;
    read_result result;
    while ((result = read_line(reader, &line)) == LINE_READ) {
        line_number++;
        // Messages come in line order: the blocks of earlier lines are
        // written, and their failures reported, before a line's own message.
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            complete = flush_blocks(&writer) && complete;
            std::printf("Error: hexdump line has %" PRId64 " characters instead of 72\n",
                        line.length);
            complete = false;
            continue;
        }
        const int non_hex = decode_hexdump_line(line.text, free_block(&writer));
        if (non_hex > 0) {
            complete = flush_blocks(&writer) && complete;
            std::printf("Warning: hexdump line %" PRId64
                        " has %d non-hexadecimal pairs, written as 00\n",
                        line_number, non_hex);
        }
        complete = commit_block(&writer) && complete;
    }
    complete = flush_blocks(&writer) && complete;
    if (result == READ_FAILED) {
        std::printf("Error %d reading file %s: %s\n", reader->error, input_name,
                    std::strerror(reader->error));
        complete = false;
    }

    if (close(fd) != 0) {
        const int error = errno;
        std::printf("Error %d closing output file: %s\n", error, std::strerror(error));
        complete = false;
    }
    close(reader->fd);

    if (!complete) {
        std::printf("Hexdump to binary conversion failed: file %s is incomplete.\n", output_name);
        return 1;
    }
    std::printf("File %s successfully created.\n", output_name);
    return 0;
}
