// SPDX-License-Identifier: MIT
#include "convert_pass.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "block_writer.h"
#include "decoder.h"

namespace {

constexpr size_t WRITE_BUFFER_BYTES = 64 * 1024 + BYTES_PER_LINE;
unsigned char write_buffer[WRITE_BUFFER_BYTES];

// Decodes and writes one well-formed line, line_number, warning first when a
// pair of it holds no number.
bool convert_line(block_writer *writer, const unsigned char *line, int64_t line_number)
{
    bool complete = true;
    const int non_hex = decode_hexdump_line(line, next_block_slot(writer));
    if (non_hex > 0) {
        // Messages come in line order: the blocks of earlier lines are
        // written, and their failures reported, before the warning.
        complete = flush_blocks(writer);
        std::printf("Warning: hexdump line %" PRId64
                    " has %d non-hexadecimal pairs, written as 00\n",
                    line_number, non_hex);
    }
    return commit_block(writer) && complete;
}

// Opens the output, refusing it when it is the input under another name (a
// link, or a name that leads back to it), which appending would damage.
// Returns the descriptor, or -1 after the message.
int open_output(const char *output_name, const struct stat &input_status,
                const output_calls *output)
{
    const int fd = output->open_output(output_name);
    struct stat output_status;
    if (fd < 0 || output->status(fd, &output_status) != 0) {
        const int error = errno;
        if (fd >= 0)
            output->close(fd);
        std::printf("Error %d creating output file: %s\n", error, std::strerror(error));
        return -1;
    }
    if (output_status.st_dev == input_status.st_dev && output_status.st_ino == input_status.st_ino) {
        output->close(fd);
        std::printf("Error: output file %s is the input file\n", output_name);
        return -1;
    }
    return fd;
}

// Decodes and writes a run of well-formed lines that the reader handed out
// together, counting them in *line_number. Runs of lines whose pairs are all
// digits take the decoder's fast path; any other line is decoded alone, and
// warned about when a pair of it holds no number.
bool convert_lines(block_writer *writer, const unsigned char *lines, size_t count,
                   int64_t *line_number)
{
    bool complete = true;
    while (count > 0) {
        const size_t room = std::min(count, block_slots_left(writer));
        const size_t decoded = decode_digit_lines(lines, room, next_block_slot(writer));
        complete = (decoded == 0 || commit_blocks(writer, decoded)) && complete;
        *line_number += static_cast<int64_t>(decoded);
        lines += decoded * HEXDUMP_LINE_BYTES;
        count -= decoded;
        if (decoded < room) {
            (*line_number)++;
            complete = convert_line(writer, lines, *line_number) && complete;
            lines += HEXDUMP_LINE_BYTES;
            count--;
        }
    }
    return complete;
}

} // namespace

int convert_hexdump_file(line_reader *reader, const char *input_name,
                         const struct stat &input_status, int64_t lines_checked,
                         const char *output_name, const output_calls *output)
{
    const int fd = open_output(output_name, input_status, output);
    if (fd < 0)
        return 1;

    block_writer writer;
    block_writer_init(&writer, output, fd, write_buffer, sizeof write_buffer);
    bool complete = true;
    int64_t line_number = 0;
    input_line line;
    read_result result;
    for (;;) {
        // Nearly every line of a sound dump comes in a run from the buffer;
        // a line that crosses its end or has another length comes alone.
        const unsigned char *lines;
        const size_t count = take_hexdump_lines(reader, SIZE_MAX, &lines);
        complete = convert_lines(&writer, lines, count, &line_number) && complete;
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            // Messages come in line order, as for a warning.
            complete = flush_blocks(&writer) && complete;
            std::printf("Error: hexdump line has %" PRId64 " characters instead of 72\n",
                        line.length);
            complete = false;
            continue;
        }
        complete = convert_line(&writer, line.text, line_number) && complete;
    }
    complete = flush_blocks(&writer) && complete;
    if (result == READ_FAILED) {
        std::printf("Error %d reading file %s: %s\n", reader->error, input_name,
                    std::strerror(reader->error));
        complete = false;
    } else if (line_number < lines_checked) {
        // Cut short after the check, by a writer or a rotation in place:
        // reading fewer lines without an error is not a whole conversion.
        std::printf("Error: hexdump file %s ended after %lld of the %lld lines checked\n",
                    input_name, static_cast<long long>(line_number),
                    static_cast<long long>(lines_checked));
        complete = false;
    }

    if (output->close(fd) != 0) {
        const int error = errno;
        std::printf("Error %d closing output file: %s\n", error, std::strerror(error));
        complete = false;
    }

    if (!complete) {
        std::printf("Hexdump to binary conversion failed: file %s is incomplete.\n", output_name);
        return 1;
    }
    std::printf("File %s successfully created.\n", output_name);
    return 0;
}
