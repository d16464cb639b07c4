// SPDX-License-Identifier: MIT
// The layouts of rows in the table of layouts: runs of full rows that go
// on from the row before are taken together, any other line alone, each by
// the dump's reading (dump_reading.h), always strictly. Their order in the
// table is layout_table.cpp's.
#include "layouts/layout.h"
#include "report/messages.h"

namespace {

size_t take_run_of_rows(line_reader *reader, layout_pass *pass, size_t max_lines,
                        const unsigned char **first)
{
    return take_full_rows(reader, pass->reading, max_lines, first);
}

// The pointer to the lines goes unused: put_full_rows gets only their count and first number, and
// works from what the reading holds. The run must therefore be the one that take_run_of_rows last
// took through the same reading.
void check_full_rows(layout_pass *pass, const unsigned char *, size_t count,
                     int64_t first_line_number)
{
    // A copy's lost bytes are its writer's to report, and end the copying.
    static_cast<void>(put_full_rows(&pass->reading->rows, count, first_line_number,
                                    copying(*pass) ? pass->copy : nullptr));
}

void check_row_line(layout_pass *pass, const input_line &line, int64_t line_number)
{
    // Asked anew for each line, since a bad line, a failed write or a warning that wasn't kept
    // ends the copying. The line is still read with a null copy, so later faults are found too.
    block_writer *copy = copying(*pass) ? pass->copy : nullptr;
    // A false return marks the pass bad only when the reading is marked bad as well; any other
    // failure leaves bad_lines as it was.
    if (!read_dump_line(pass->reading, line, line_number, copy) && pass->reading->rows.bad)
        pass->bad_lines = true;
}

void check_rows_end(layout_pass *pass, int64_t line_count)
{
    block_writer *copy = copying(*pass) ? pass->copy : nullptr;
    if (!finish_dump_reading(pass->reading, line_count, copy) && pass->reading->rows.bad)
        pass->bad_lines = true;
    else if (pass->reading->rows.found_layout != nullptr || pass->reading->rows.host_order_taken ||
             pass->reading->rows.targets_order_taken)
        print_layout_found(pass->reading->rows.found_layout,
                           pass->reading->rows.host_order_taken      ? WORDS_AS_THIS_MACHINES
                           : pass->reading->rows.targets_order_taken ? WORDS_AS_TARGETS
                                                                     : WORDS_AS_READ,
                           host_order_name());
}

// The bytes of the dump, whose rows may hold any number.
int64_t bytes_of_rows(const layout_pass &pass, int64_t)
{
    // Rows have a block size of 1, so blocks are bytes and the line count says nothing about them:
    // rows of 16, 16 and 5 bytes make 37 blocks, not 3. The total comes from the reading, so it
    // grows as lines are read.
    return static_cast<int64_t>(written_bytes(pass.reading->rows));
}

bool convert_full_rows(layout_pass *pass, block_writer *writer, const unsigned char *,
                       size_t count, int64_t *line_number)
{
    const bool complete = put_full_rows(&pass->reading->rows, count, *line_number + 1, writer);
    *line_number += static_cast<int64_t>(count);
    return complete;
}

bool convert_row_line(layout_pass *pass, block_writer *writer, const input_line &line,
                      int64_t line_number)
{
    // Unlike in the check, rows.bad isn't consulted: any false return fails the conversion,
    // whether the line was wrong or its bytes were lost.
    if (read_dump_line(pass->reading, line, line_number, writer))
        return true;
    // Messages come in line order, as for the fixed layout's.
    flush_blocks(writer);
    return false;
}

// Judges nothing about where the dump ends, which check_rows_end does in the first pass through
// finish_dump_reading; it only lets go of the bytes still held.
bool convert_rows_end(layout_pass *pass, block_writer *writer)
{
    return release_row_bytes(&pass->reading->rows, writer);
}

constexpr dump_layout rows_layout(const char *name, bool automatic, const row_grammar &rows,
                                  dump_capture capture = CAPTURE_NONE)
{
    // The values go by position, so they must keep the order of dump_layout's fields. Neighbours
    // of like type, such as the two checksum masks at the end, would change places without an
    // error.
    return {name,             LONGEST_ROW_LINE,  1,
            true,             automatic,         &rows,
            take_run_of_rows, check_full_rows,   check_row_line,
            check_rows_end,   bytes_of_rows,     convert_full_rows,
            convert_row_line, convert_rows_end,  capture,
            ORDER_UNKNOWN,    0,                 false,
            0,                0};
}

} // namespace

const dump_layout XXD_LAYOUT = rows_layout("xxd", false, XXD_ROWS);
const dump_layout HD_LAYOUT = rows_layout("hd", false, HD_ROWS);
const dump_layout OD_LAYOUT = rows_layout("od", false, OD_ROWS);
const dump_layout HEXDUMP_LAYOUT = rows_layout("hexdump", false, HEXDUMP_ROWS);
const dump_layout PLAIN_LAYOUT = rows_layout("plain", false, PLAIN_ROWS);
const dump_layout TCPDUMP_LAYOUT = rows_layout("tcpdump", false, TCPDUMP_ROWS);
const dump_layout WIRESHARK_LAYOUT = rows_layout("wireshark", false, WIRESHARK_ROWS);
const dump_layout WINDBG_LAYOUT = rows_layout("windbg", false, WINDBG_ROWS);
const dump_layout GDB_LAYOUT = rows_layout("gdb", false, GDB_ROWS);
// Name, grammar and capture are all derived from the one capture value, so they can't disagree.
const dump_layout C_LAYOUT = rows_layout(capture_layout_name(CAPTURE_SOURCE), false,
                                         *capture_rows(CAPTURE_SOURCE), CAPTURE_SOURCE);
const dump_layout UBOOT_LAYOUT = rows_layout(capture_layout_name(CAPTURE_CONSOLE), false,
                                             *capture_rows(CAPTURE_CONSOLE), CAPTURE_CONSOLE);
const dump_layout KERNEL_LAYOUT = rows_layout(capture_layout_name(CAPTURE_LOG), false,
                                              *capture_rows(CAPTURE_LOG), CAPTURE_LOG);
// The grammar here is only what the reading is started with, beside the automatic flag.
// takes_byte_order tests that flag first, so this grammar's either_order doesn't decide whether
// --endian applies.
const dump_layout AUTO_LAYOUT = rows_layout("auto", true, FIXED_ROWS);
