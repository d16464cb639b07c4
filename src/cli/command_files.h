// SPDX-License-Identifier: MIT
#pragma once

#include "cli/command_line.h"
#include "io/file_calls.h"
#include "cli/run.h"

// The files of the whole command, compared before any run, as they stand:
// the file that takes the messages (standard output, or standard error when
// standard output carries the bytes) may be no name's input or output, and
// no name's output may be another name's input. A name or an output that
// can't be looked at is left to its own run. Returns true when one of them
// clashes, after the refusal.
bool command_files_clash(const command_line &line, const closed_at_start &closed,
                         const file_calls *calls);
