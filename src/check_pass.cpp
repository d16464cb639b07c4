// SPDX-License-Identifier: MIT
#include "check_pass.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked)
{
    // Flushed so that a terminal shows it while a large file is checked.
    std::fputs("Performing hexdump file format initial check ... ", stdout);
    std::fflush(stdout);

    int64_t line_number = 0;
    bool bad_lines = false;
    input_line line;
    read_result result;
    for (;;) {
        // Runs of sound lines are only counted; any other line comes alone.
        const unsigned char *first;
        line_number += static_cast<int64_t>(take_hexdump_lines(reader, SIZE_MAX, &first));
        if ((result = read_line(reader, &line)) != LINE_READ)
            break;
        line_number++;
        if (line.length != static_cast<int64_t>(HEXDUMP_LINE_BYTES)) {
            std::printf("\nError: hexdump line %" PRId64 " has %" PRId64
                        " characters instead of 71.",
                        line_number, line.length - 1);
            bad_lines = true;
        }
    }
    *lines_checked = line_number;
    if (result == READ_FAILED) {
        std::printf("\nError %d reading file %s: %s\n", reader->error, input_name,
                    std::strerror(reader->error));
        return CHECK_READ_FAILED;
    }
    return bad_lines ? BAD_LINES_FOUND : ALL_LINES_WELL_FORMED;
}
