// SPDX-License-Identifier: MIT
#pragma once

#include "file_calls.h"

// The run for an input name that has the ".hexdump" suffix, through calls:
// refuses a standard output that is a file of the run, opens the input,
// checks every line, and converts it into the output. A new output is
// written during the check into an unnamed file that gets its name only
// once the check has passed; an existing one is appended to by a second
// pass. Returns the exit status.
int run_conversion(const char *input_name, const file_calls *calls);
