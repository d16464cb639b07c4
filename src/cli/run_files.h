// SPDX-License-Identifier: MIT
#pragma once

#include "io/file_calls.h"
#include "io/file_identity.h"
#include "io/input.h"
#include "layouts/layout.h"
#include "io/output.h"
#include "io/image_output.h"
#include "io/split_outputs.h"
#include "passes/checksum_checks.h"

// What a run works on, and the calls it works through.
struct run_files {
    const file_calls *calls;
    const dump_layout *layout; // of the input's lines
    bool strict; // the check judges the strict layout too
    bool force;  // an existing output is replaced
    bool append; // --append: an existing output under -l is appended to
    standard_files standard; // descriptors 1 and 2 as they were when the run started
    input_file input;
    run_output output;
    checksum_requests checksums; // --map's, --crc32's, --sha256's
    split_outputs *split;        // --split's, or null
    image_output *image;         // --image's, or null
    bool image_asked;            // --image
    bool base_given;             // --base's
    uint64_t base;
};
