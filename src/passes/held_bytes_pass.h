// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "io/file_calls.h"
#include "io/output.h"

// The pass of a stream, which can't be read again: its bytes, held while it
// was checked, are given to the output.
//
// Gives the held bytes of the lines_checked lines to the writer of the
// opened output, in whole blocks, with each kept warning printed between
// them in line order. Returns false when some block was lost, after the
// message.
bool give_held_bytes(run_output *output, const file_calls *calls, block_writer *writer,
                     int64_t lines_checked);
