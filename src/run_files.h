// SPDX-License-Identifier: MIT
#pragma once

#include "block_writer.h"
#include "file_calls.h"
#include "file_identity.h"
#include "input.h"
#include "line_conversion.h"

// Where a run's bytes go.
enum output_form {
    // A name that is free when the run starts: the check writes the bytes
    // into an unnamed file in its folder, given the name once the check has
    // passed, so it appears whole or not at all.
    NEW_FILE,
    // A file that exists, or a new one where no unnamed file can be had: a
    // second pass appends to it.
    APPENDED_FILE,
    // Descriptor 1, written by a second pass.
    STANDARD_OUTPUT,
};

struct run_output {
    const char *name; // as messages name it: the file's name, or "standard output"
    output_form form;
    int fd; // -1 when not open
    block_writer writer;
    kept_warnings warnings; // a new file's, printed once it has its name
};

// Everything a run works on, and the calls it works through.
struct run_files {
    const file_calls *calls;
    standard_files standard; // descriptors 1 and 2 as they were when the run started
    input_file input;
    run_output output;
};
