// SPDX-License-Identifier: MIT
#include "convert_pass.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "block_writer.h"
#include "line_conversion.h"
#include "messages.h"

namespace {

constexpr size_t WRITE_BUFFER_BYTES = 64 * 1024;
unsigned char write_buffer[WRITE_BUFFER_BYTES];

// Opens the output, refusing it when it is standard output or the input
// under another name (a link, or a name that leads back to it), which
// appending would damage. Returns the descriptor, or -1 after the message.
int open_output(const char *output_name, const input_file &input,
                const standard_files &standard, const file_calls *calls)
{
    const int fd = calls->open_output(output_name);
    struct stat output_identity;
    if (fd < 0 || calls->fstat(fd, &output_identity) != 0) {
        const int error = errno;
        if (fd >= 0)
            calls->close(fd);
        print_output_file_error("creating", error);
        return -1;
    }
    if (is_standard_output(standard, output_identity)) {
        // The name changed during the check: standard output gets no more.
        calls->close(fd);
        refuse_standard_output(standard, "output", output_name, &input.identity, &output_identity);
        return -1;
    }
    if (same_file(output_identity, input.identity)) {
        calls->close(fd);
        std::printf("Error: output file %s is the input file\n", output_name);
        return -1;
    }
    return fd;
}

} // namespace

int convert_hexdump_file(line_reader *reader, const input_file &input, int64_t lines_checked,
                         const char *output_name, const standard_files &standard,
                         const file_calls *calls)
{
    const int fd = open_output(output_name, input, standard, calls);
    if (fd < 0)
        return 1;

    block_writer writer;
    block_writer_init(&writer, calls, fd, write_buffer, sizeof write_buffer, WRITER_REPORTS_LOSSES);
    bool complete = true;
    int64_t line_number = 0;
    input_line line;
    read_result result = LINE_READ;
    // Only the lines checked are converted: a line added since was never checked.
    while (line_number < lines_checked) {
        // Nearly every line of a sound dump comes in a run from the buffer;
        // a line that crosses its end or has another length comes alone.
        const unsigned char *lines;
        const size_t count =
            take_well_formed_lines(reader, static_cast<size_t>(lines_checked - line_number), &lines);
        complete = convert_lines(&writer, lines, count, &line_number, nullptr) && complete;
        if (line_number == lines_checked || (result = read_line(reader, &line)) != LINE_READ)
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
        complete = convert_line(&writer, line.text, line_number, nullptr) && complete;
    }
    const bool grew = result == LINE_READ && (result = read_line(reader, &line)) == LINE_READ;
    complete = flush_blocks(&writer) && complete;
    if (result == READ_FAILED) {
        print_file_error("reading", line_reader_error(reader), input.name);
        complete = false;
    } else if (line_number < lines_checked) {
        // Cut short after the check, by a writer or a rotation in place:
        // reading fewer lines without an error is not a whole conversion.
        std::printf("Error: hexdump file %s ended after %" PRId64 " of the %" PRId64
                    " lines checked\n",
                    input.name, line_number, lines_checked);
        complete = false;
    } else if (grew || input_changed(input, calls)) {
        // The bytes written may belong to no single version of the file.
        print_input_changed(input.name);
        complete = false;
    }

    return close_output(calls, fd, complete, output_name);
}

int close_output(const file_calls *calls, int fd, bool complete, const char *output_name)
{
    if (calls->close(fd) != 0) {
        print_output_file_error("closing", errno);
        complete = false;
    }
    if (!complete) {
        print_incomplete(output_name);
        return 1;
    }
    print_created(output_name);
    return 0;
}
