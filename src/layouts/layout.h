// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/block_writer.h"
#include "rows/capture/dump_reading.h"
#include "io/kept_warnings.h"
#include "io/line_reader.h"
#include "kernels/strict_layout.h"

// A strict judge of a run of lines decoded into blocks: how many pass, in a
// row from the first (strict_layout.h).
using decoded_lines_judge = size_t(offset_reference *reference, const unsigned char *lines,
                                   const unsigned char *blocks, size_t count,
                                   int64_t first_line_number);

struct dump_layout;

// One pass of a run over the lines of its layout, and all that it carries
// from line to line, which the layout's functions read and the pass loops
// never do: the check's copy of the one read and its warnings, whether any
// line was bad, the fixed layout's strict reference and judge, and the
// rows' reading, whose readers' scratch the fixed layout borrows too.
struct layout_pass {
    const dump_layout *layout;
    bool checked;        // the second pass, of lines the check passed
    bool strict;
    block_writer *copy;  // the check's one read copy, or null
    kept_warnings *kept; // where the copy keeps its warnings
    bool bad_lines;
    offset_reference reference;
    decoded_lines_judge *judge_decoded_lines; // of runs decoded into the copy
    dump_reading *reading; // the run's: a layout of rows reads its dump in it
};

// Whether the check still copies into the one read's copy: it has one, no
// line was bad, no write failed, and every warning was kept.
inline bool copying(const layout_pass &pass)
{
    return pass.copy != nullptr && !pass.bad_lines && !writer_gave_up(pass.copy) &&
           !pass.kept->overflowed;
}

// A layout of dump lines, one entry of the table of layouts: what the line
// reader keeps of a line, the runs of full lines it hands out together, and
// how each pass takes a run and any other line.
struct dump_layout {
    const char *name;
    // The reader keeps a line this long, its line feed included, whole.
    size_t longest_kept_line;
    // The bytes of a block, the writer's unit: a line's, when every line
    // holds as many, else 1.
    size_t block_bytes;
    // A layout of rows (dump_rows.h), read as a whole dump through a
    // dump_reading of rows, or of the first row's layout when automatic.
    bool reads_rows;
    bool automatic;
    const row_grammar *rows;
    // The full lines that lie whole in the reader's buffer, at most
    // max_lines of them, handed out together: *first is the first. A
    // layout of rows takes only rows that go on from the reading's last.
    size_t (*take_full_lines)(line_reader *reader, layout_pass *pass, size_t max_lines,
                              const unsigned char **first);
    // The check of such a run, the first of them line first_line_number, and
    // of any other line: each reports the lines that fail, marks the pass's
    // bad lines, and copies what passes while the check copies.
    void (*check_full_lines)(layout_pass *pass, const unsigned char *lines, size_t count,
                             int64_t first_line_number);
    void (*check_line)(layout_pass *pass, const input_line &line, int64_t line_number);
    // After the last of line_count lines: reports a dump that can't end
    // there. The blocks those lines hold.
    void (*check_end)(layout_pass *pass, int64_t line_count);
    int64_t (*blocks_of)(const layout_pass &pass, int64_t line_count);
    // The second pass's: hands the bytes to writer, counting the lines in
    // *line_number, or the one line's. Each returns false when some bytes
    // were lost, or the line no longer is as it was checked, after the message.
    bool (*convert_full_lines)(layout_pass *pass, block_writer *writer, const unsigned char *lines,
                               size_t count, int64_t *line_number);
    bool (*convert_line)(layout_pass *pass, block_writer *writer, const input_line &line,
                         int64_t line_number);
    // After the second pass's last line: hands writer the bytes still
    // held; false when some were lost.
    bool (*convert_end)(layout_pass *pass, block_writer *writer);
    // A layout of rows': where they stand, and the order of their words:
    // --endian's, which a run sets, or unknown.
    dump_capture capture;
    byte_order order;
    // --dump=N's N, which a run sets: the one dump of the input that goes
    // out; 0 for all.
    int64_t selected_dump;
    bool split_dumps; // --split: each dump to its own output
    // The checksums a run asks for (checksum_bit's): of each dump, for
    // --map, and of the bytes that go out, for --map, --crc32 and --sha256.
    unsigned dump_checksums;
    unsigned output_checksums;
};

// This tool's own layout: lines of 71 characters and a line feed, 16 bytes
// each as pairs at fixed columns (hexdump_format.h), strictly as
// strict_layout.h says.
extern const dump_layout FIXED_LAYOUT;
// The layouts of rows: xxd's, hexdump -C's, od -t x1's, U-Boot md's in a
// console's capture, the kernel's print_hex_dump in a log, and the one the
// first row shows.
extern const dump_layout XXD_LAYOUT;
extern const dump_layout HD_LAYOUT;
extern const dump_layout OD_LAYOUT;
extern const dump_layout HEXDUMP_LAYOUT;
extern const dump_layout PLAIN_LAYOUT;
extern const dump_layout TCPDUMP_LAYOUT;
extern const dump_layout WIRESHARK_LAYOUT;
extern const dump_layout WINDBG_LAYOUT;
extern const dump_layout GDB_LAYOUT;
extern const dump_layout C_LAYOUT;
extern const dump_layout UBOOT_LAYOUT;
extern const dump_layout KERNEL_LAYOUT;
extern const dump_layout AUTO_LAYOUT;

// Whether --endian means anything to the layout: one whose rows may hold words.
inline bool takes_byte_order(const dump_layout &layout)
{
    return layout.reads_rows && (layout.automatic || layout.rows->either_order);
}

// The table of the layouts -l names, in the order the tool lists them,
// the automatic one last.
extern const dump_layout *const LAYOUTS[];
extern const size_t LAYOUT_COUNT;

// The layout -l names, or null for none.
const dump_layout *find_layout(const char *name);

// The names of the table into text (size bytes): "fixed, xxd, ... and
// auto", or when found_by_auto, those -l auto finds, with commas alone.
void list_layout_names(bool found_by_auto, char *text, size_t size);
constexpr size_t LAYOUT_NAMES_SIZE = 128;

// A pass of layout over a run's lines, with the run's reading: the check,
// strict or not, copying into copy (or null) and keeping its warnings in
// kept, its runs judged by judge; or, checked, the second pass. A layout
// of rows starts its reading.
layout_pass check_pass_of(const dump_layout *layout, dump_reading *reading, bool strict,
                          block_writer *copy, kept_warnings *kept,
                          decoded_lines_judge *judge = strict_decoded_lines_passing);
layout_pass second_pass_of(const dump_layout *layout, dump_reading *reading);
