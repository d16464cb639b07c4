// SPDX-License-Identifier: MIT
#include "check_pass.h"

#include <cinttypes>
#include <cstdio>

#include "messages.h"

namespace {

constexpr size_t COPY_BUFFER_BYTES = 64 * 1024;
unsigned char copy_buffer[COPY_BUFFER_BYTES];

bool copying(const one_read_copy *copy, bool bad_lines)
{
    return copy != nullptr && copy->intact && !bad_lines;
}

void copy_lines(one_read_copy *copy, const unsigned char *lines, size_t count,
                int64_t line_number)
{
    copy->intact = convert_lines(&copy->writer, lines, count, &line_number, &copy->warnings) &&
                   !copy->warnings.overflowed;
}

} // namespace

void start_one_read_copy(one_read_copy *copy, const file_calls *calls, int fd)
{
    block_writer_init(&copy->writer, calls, fd, copy_buffer, sizeof copy_buffer, WRITER_GIVES_UP);
    copy->warnings.count = 0;
    copy->warnings.overflowed = false;
    copy->intact = true;
}

check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, one_read_copy *copy)
{
    // Flushed so that a terminal shows it while a large file is checked.
    std::fputs("Performing hexdump file format initial check ... ", stdout);
    std::fflush(stdout);

    int64_t line_number = 0;
    bool bad_lines = false;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of sound lines are only counted, or copied; any other line
        // comes alone.
        const unsigned char *first;
        const size_t count = take_well_formed_lines(reader, SIZE_MAX, &first);
        if (count > 0 && copying(copy, bad_lines))
            copy_lines(copy, first, count, line_number);
        line_number += static_cast<int64_t>(count);
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            std::printf("\nError: hexdump line %" PRId64 " has %" PRId64
                        " characters instead of 71.",
                        line_number, line.length - 1);
            bad_lines = true;
        } else if (copying(copy, bad_lines)) {
            copy_lines(copy, line.text, 1, line_number - 1);
        }
    }
    *lines_checked = line_number;
    if (result == READ_FAILED) {
        std::putchar('\n');
        print_file_error("reading", line_reader_error(reader), input_name);
        return CHECK_READ_FAILED;
    }
    if (copying(copy, bad_lines))
        copy->intact = flush_blocks(&copy->writer);
    return bad_lines ? BAD_LINES_FOUND : ALL_LINES_WELL_FORMED;
}
