// SPDX-License-Identifier: MIT
#pragma once

#include "kernels/full_row_kernels.h"
#include "rows/row_form.h"

// A full row's template, and the form and offset width it is of: the one
// laid out last, kept while the rows keep their form.
struct laid_out_row {
    bool ready;
    row_form form;
    full_row_template row;
    char line[LONGEST_ROW_LINE + 64]; // the expected row it was laid out from
};

// What the readers of rows write as they go besides what they return,
// owned by the dump's reading (or a test) and passed in, so that no reader
// keeps state of its own. Value-initialized, or readied, before its first
// use.
struct row_scratch {
    char expected_line[LONGEST_ROW_LINE + 64]; // the plain reading's expected row
    parsed_line other_order;                   // a row read in the other word order
    parsed_line candidate;                     // a line read as a first row aside
    laid_out_row full_row;
};

inline void ready_row_scratch(row_scratch *scratch)
{
    scratch->full_row.ready = false;
}
