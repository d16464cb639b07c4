// SPDX-License-Identifier: MIT
// What a run verifies after its check of a dump's reading: the board's own
// checksum lines, each against the range of addresses the reading took
// whole, and the output's checksums against --crc32's and --sha256's; and
// the map of what was recovered.
#pragma once

#include <cstdint>

#include "io/checksums.h"
#include "io/image_output.h"
#include "io/line_reader.h"
#include "layouts/layout.h"
#include "rows/capture/capture_state.h"

// What the command line asks of the checksums.
struct checksum_requests {
    bool map;
    expected_digest crc32;
    expected_digest sha256;
};

// The kinds the reading takes, of each dump and of the output, for these.
unsigned dump_checksums_asked(const checksum_requests &requests);
unsigned output_checksums_asked(const checksum_requests &requests);

// Whether a board's line names a range the reading didn't take, but that a
// dump before the line may hold: only a second reading, with every range
// watched from the start, can take it.
bool board_ranges_need_second_reading(const dump_reading &reading);

// Watches every board line's range of the reading checked in reading, from
// its start: for the second reading, started afresh.
void watch_board_ranges(const dump_reading &checked, dump_reading *reading);

// The second reading: the input of reader read again from where it was
// rewound to, with every board range of checked watched from the start,
// into reading, and no byte written. False when the input no longer reads
// as it was checked.
bool read_board_ranges_again(line_reader *reader, const dump_layout *layout,
                             const dump_reading &checked, dump_reading *reading,
                             int64_t lines_checked);

// Verifies the board's lines (their ranges taken by taken, the check's
// reading or the second reading), and the output's checksums; prints each
// mismatch as an error. *verified counts the lines that matched. False
// after a mismatch.
bool checksums_hold(const dump_reading &checked, const dump_reading &taken,
                    const checksum_requests &requests, int64_t *verified);

// The notes of the board's lines not verified, after the check passed: a
// range no dump held whole, or, second_reading_impossible, one a dump
// before the line may hold; and the lines past the room.
void print_checksum_notes(const dump_reading &checked, const dump_reading &taken,
                          bool second_reading_impossible);

// The map, on standard error: a line for each dump, each board line
// verified, and the output's bytes and checksums; for --image (image, its
// file image_fd of image_size bytes), each gap between the dumps, and the
// image's own checksums, read back from its file.
void print_dump_map(const dump_reading &checked, const dump_reading &taken,
                    const image_output *image = nullptr, int image_fd = -1,
                    uint64_t image_size = 0);
