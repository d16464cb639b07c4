// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "rows/row_form.h"
#include "rows/row_scratch.h"

// The plain reading of a line of a dump whose form is known, character by
// character against the row its geometry expects (row_geometry.h): a row,
// a '*' or an end line, as read_row (dump_rows.h) says; the model that
// the full rows' check is held against.
row_fault read_row_plain(const row_form &form, const char *line, size_t length,
                         parsed_line *parsed, row_scratch *scratch);
