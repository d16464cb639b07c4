// SPDX-License-Identifier: MIT
// A pass of a layout over a run's lines, as layout.h says.
#include "layouts/layout.h"

namespace {

layout_pass pass_of(const dump_layout *layout, dump_reading *reading, bool checked)
{
    // Everything not set below starts as zero, false or null. A second pass therefore has a null
    // copy, and copying() returns false before it reads the equally null kept.
    layout_pass pass = {};
    pass.layout = layout;
    pass.checked = checked;
    pass.reading = reading;
    if (layout->reads_rows) {
        dump_reading_start(reading, layout->automatic, *layout->rows, layout->capture,
                           layout->order);
        // Taken from the layout's entry once, here, so a run must have set them in the entry
        // before it makes the pass.
        reading->rows.checked = checked;
        reading->rows.selected_dump = layout->selected_dump;
        reading->rows.splitting = layout->split_dumps;
        ask_checksums(&reading->rows, layout->dump_checksums, layout->output_checksums);
    } else {
        // No reading is started for the fixed layout, but check_line uses this scratch to find
        // which other layout a first line of the wrong length belongs to.
        ready_row_scratch(&reading->rows.scratch);
    }
    return pass;
}

} // namespace

layout_pass check_pass_of(const dump_layout *layout, dump_reading *reading, bool strict,
                          block_writer *copy, kept_warnings *kept, decoded_lines_judge *judge)
{
    layout_pass pass = pass_of(layout, reading, false);
    pass.strict = strict;
    pass.copy = copy;
    pass.kept = kept;
    pass.judge_decoded_lines = judge;
    return pass;
}

layout_pass second_pass_of(const dump_layout *layout, dump_reading *reading)
{
    return pass_of(layout, reading, true);
}
