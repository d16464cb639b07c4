// SPDX-License-Identifier: MIT
// --image's bytes: each dump's at its address less a base, in one file.
// While each dump starts past the last one's end, its bytes go straight to
// their place in the output, reckoned from the first dump's address (or
// --base's); from the first that doesn't, the check stages the dumps' bytes
// one after another in an unnamed file in TMPDIR. Once every line passed,
// the staged ones are placed, the others moved where the base is lower: a
// gap between dumps reads as zeros, and dumps that overlap must hold the
// same bytes there.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "io/block_writer.h"
#include "io/file_calls.h"
#include "report/messages.h"

struct image_dump {
    uint64_t address;
    bool direct;        // written in place, at address less the first's
    uint64_t staged_at; // where its bytes begin in its file
    uint64_t bytes;     // known once the next begins, or at the end
    bool offsets;
    int64_t first_line;
};

struct image_output {
    const file_calls *calls;
    const char *staging_folder;
    int out; // the image's file
    bool base_given;
    uint64_t base;
    bool staging_from_here; // a dump started before the last one's end
    uint64_t first_address; // what the dumps in place are reckoned from
    uint64_t reach;         // one past the last byte in place
    int staging; // -1 before the first dump staged
    image_dump *dumps; // grown with realloc
    size_t count;
    size_t capacity;
    int error; // errno of the first open or write that failed, or 0
    bool error_staging; // that was the staging's, not the image's
    block_writer writer; // into the staging file
};

// The largest run of zeros an image holds between its dumps without --base.
constexpr uint64_t MOST_IMAGE_GAPS = uint64_t{1} << 30;

// The image goes to out, placed by base where base_given.
void start_image_output(image_output *image, const file_calls *calls, const char *staging_folder,
                        int out, bool base_given, uint64_t base);

// A dump begins at its first row's address: its bytes are staged after the
// last's. False, the error kept, when nothing can be staged.
bool begin_image_dump(image_output *image, const dump_summary &dump);

// After every line passed: each dump placed in the image, at its address
// less the base or the lowest address; *size the image's bytes. Refused
// after the message: a staging or a write that failed, a dump without
// addresses, one below the base, overlaps that differ, more than
// MOST_IMAGE_GAPS of gaps without a base given.
bool place_image(image_output *image, uint64_t *size);

// The dumps in the order of their addresses, for the map: each dump's
// number (from 1), into order (image->count of them).
void image_dumps_by_address(const image_output &image, size_t *order);

void release_image_output(image_output *image);
