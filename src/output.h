// SPDX-License-Identifier: MIT
#pragma once

#include "block_writer.h"
#include "line_conversion.h"
#include "run_files.h"

// The output, in each of its forms (run_files.h): every open, write and close
// of it. The passes only read lines and hand blocks to the writer they are
// given.

// Before the check: a file output whose name is free becomes a NEW_FILE,
// made in an unnamed file, when one can be had; otherwise an APPENDED_FILE.
void start_output(run_files *files);

// The writer and the table of kept warnings for the check to copy the bytes
// into, for a NEW_FILE; null otherwise.
block_writer *output_copy(run_output *output, kept_warnings **warnings);

// After a check that found bad lines or failed: the copy is dropped.
void drop_output(run_files *files);

enum one_read_outcome { ONE_READ_DONE, ONE_READ_FAILED, SECOND_PASS_NEEDED };

// After a check that passed: gives a NEW_FILE's copy its name, or says why
// not. ONE_READ_FAILED has been reported and made nothing; when the copy
// can't be used in another way, the output becomes an APPENDED_FILE for a
// second pass. Any other form needs the second pass.
one_read_outcome finish_one_read(run_files *files);

// Opens the output for the second pass, refusing a file that is standard
// output or the input. Returns its writer, or null after the message.
block_writer *open_output_for_second_pass(run_files *files);

// Closes the output and reports how the conversion ended: complete when every
// block reached it, and nothing failed after. Returns the exit status.
int finish_output(run_files *files, bool complete);
