// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <sys/stat.h>

#include "io/block_writer.h"
#include "io/file_calls.h"
#include "io/file_identity.h"
#include "io/held_stream.h"
#include "io/input.h"
#include "io/kept_warnings.h"
#include "io/replacement.h"

// The output in each of its forms: its opens, its name, its close, and
// where its blocks go. The writes themselves, and the take-back of a cut
// block, are the block writer's; the passes (the check, the second pass and
// the replay of held bytes) only hand blocks to the writer they are given.

enum output_form {
    // A name that is free when the run starts: the check writes the bytes
    // into an unnamed file in its folder, given the name once the check has
    // passed, so it appears whole or not at all.
    ONE_READ_FILE,
    // A file that exists, or a new one where no unnamed file can be had or
    // the one read falls back: a second pass appends to it, creating it if
    // need be.
    SECOND_PASS_FILE,
    // Descriptor 1, written by a second pass.
    STANDARD_OUTPUT,
};

struct run_output {
    const char *name; // as messages name it: the file's name, or "standard output"
    output_form form;
    int fd; // -1 when not open
    block_writer writer;
    size_t block_bytes = BYTES_PER_LINE; // the layout's block
    // The name its creation errors carry: null for a NAME.hexdump without
    // -l, whose message names none.
    const char *error_name = nullptr;

    kept_warnings *warnings; // a one-read file's, printed once it has its name
    // -f, and the name holds a file: the bytes are made apart and renamed
    // over it (replacement.h).
    bool replacing;
    file_replacement replacement;
    // A stream, which is read once: its bytes are held until every line
    // has passed (held_stream.h), or in the one read's unnamed file; its
    // warnings past the table spill to the same folder.
    held_stream held;
};

// Before the check: a file output whose name is free becomes a
// ONE_READ_FILE, made in an unnamed file, when one can be had; otherwise a
// SECOND_PASS_FILE. With force, one whose name holds a regular file, or a
// symbolic link that leads to one or to nothing, is replaced, made the same
// way, with its warnings past the table spilled to TMPDIR; any other file
// there is refused, and so is a folder where no temporary name can be made.
// From a stream, the bytes of any other form are held in TMPDIR for the
// check to copy into, and the warnings spill there. Returns false after the
// refusal, or when nothing can be held.
bool start_output(run_output *output, const file_calls *calls, bool force,
                  const input_file &input);

// Closes what the run holds for the output: the held bytes, the spilled
// warnings, and an output left open on an early end.
void release_output(run_output *output, const file_calls *calls);

// From a stream, after a check that passed with its bytes held: whether
// holding them failed, reported after "OK." as the message says.
bool holding_failed(const run_output &output);

// The last line of a run that made nothing: no new file was created, or the
// file that -f was to replace was left as it was.
void print_nothing_made(const run_output &output);

// The writer for the check to copy the bytes into, and where it keeps the
// warnings, for a ONE_READ_FILE; null otherwise.
block_writer *one_read_writer(run_output *output, kept_warnings **warnings);

// After a check that found bad lines or failed: the copy is dropped.
void drop_output(run_output *output, const file_calls *calls);

enum one_read_outcome { ONE_READ_WHOLE, ONE_READ_DONE, ONE_READ_FAILED, SECOND_PASS_NEEDED };

// After a check that passed, for a ONE_READ_FILE: ONE_READ_WHOLE when every
// block and warning reached the copy. ONE_READ_FAILED, when it ran out of
// room (or, from a stream, which can't be read again, failed in any way),
// has been reported and made nothing. Any other failure makes it a
// SECOND_PASS_FILE: SECOND_PASS_NEEDED, which is also the answer for any
// other form. From a stream, the copy then holds the bytes for it.
one_read_outcome judge_one_read(run_output *output, const file_calls *calls);

// Gives a whole copy the output's name and prints its kept warnings:
// ONE_READ_DONE; or says why not, as judge_one_read does. A copy that
// replaces a file is refused when the name now leads to the input or to
// standard output's file.
one_read_outcome link_one_read(run_output *output, const file_calls *calls,
                               const standard_files &standard, const input_file &input);

// Opens the output for the second pass, refusing a file that is standard
// output or the input. Returns its writer, or null after the message.
block_writer *open_output_for_second_pass(run_output *output, const file_calls *calls,
                                          const standard_files &standard,
                                          const input_file &input);

// Closes the output and reports how the conversion ended: complete when every
// block reached it, and nothing failed after. Returns the exit status.
int finish_output(run_output *output, const file_calls *calls, bool complete);
