// SPDX-License-Identifier: MIT
#pragma once

#include "layouts/layout.h"
#include "io/checksums.h"
#include "io/name_rule.h"

// What the command line asks for. The arguments are read left to right, and
// the first problem met ends the reading: it has been reported on standard
// error, with a pointer to --help.
struct command_line {
    enum action { CONVERT, SHOW_HELP, SHOW_VERSION, REFUSED } action;
    bool quiet;
    bool strict;    // -s: the check also judges each line's layout, offset and text
    bool test_only; // -t: the check alone, no output
    bool force;     // -f: an existing output is replaced, not appended to
    bool append;    // --append: under -l, an existing output is appended to
    const char *output; // -o's value, or null for the name made from the input
    const dump_layout *layout; // -l's, or null for none given
    // The input names in the order given, "-" for standard input. They are
    // gathered at the front of argv, which the reader reorders as GNU
    // getopt does.
    char **names;
    int name_count;
    byte_order order = ORDER_UNKNOWN; // --endian's: of the words of -l's rows
    int64_t selected_dump = 0;        // --dump's N: the one dump converted, or 0
    bool map = false;                 // --map: each dump and gap, and the output's checksums
    bool split = false;               // --split: each dump into a file of its own
    bool image = false;               // --image: each dump at its address in one file
    bool base_given = false;          // --base's address, which --image places at 0
    uint64_t base = 0;
    expected_digest crc32 = {};       // --crc32's, of the output
    expected_digest sha256 = {};      // --sha256's
};


command_line read_command_line(int argc, char **argv);

// Whether the bytes go to standard output: "-o -", or "-" without -o, and
// not a test.
inline bool sends_bytes_to_standard_output(const command_line &line)
{
    if (line.test_only)
        return false;
    if (line.output != nullptr)
        return is_standard_stream(line.output);
    return line.name_count == 1 && is_standard_stream(line.names[0]);
}
