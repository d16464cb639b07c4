// SPDX-License-Identifier: MIT
#include "report/run_stream.h"

namespace {

FILE *run_stream = stdout;
bool quiet_run = false;
bool line_open = false;
// The name to head the run's first message on standard output with, until
// it is printed; and whether any run has printed there yet.
const char *pending_header = nullptr;
bool standard_output_used = false;
held_notes notes;

} // namespace

FILE *run_out()
{
    if (run_stream != stdout)
        return run_stream;
    if (pending_header != nullptr) {
        std::fprintf(stdout, "%s==> %s <==\n", standard_output_used ? "\n" : "", pending_header);
        pending_header = nullptr;
    }
    standard_output_used = true;
    return stdout;
}

bool run_is_quiet()
{
    return quiet_run;
}

void leave_line_open()
{
    line_open = true;
}

bool line_is_open()
{
    return line_open;
}

void end_open_line()
{
    if (line_open)
        std::fputc('\n', run_out());
    line_open = false;
}

void forget_open_line()
{
    line_open = false;
}

held_notes &run_notes()
{
    return notes;
}

void start_run_stream(FILE *stream, bool quiet, const char *header_name)
{
    run_stream = stream;
    quiet_run = quiet;
    line_open = false;
    pending_header = header_name;
    notes = {};
}
