// SPDX-License-Identifier: MIT
// The lines around a dump in a capture: a serial console's, with U-Boot's
// prompts between chunks of md, or a kernel log's, each line behind its
// syslog or journal header and dmesg timestamp.
//
// A line here is its characters without its line end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/checksums.h"
#include "rows/pasted_lines.h"

// Whether the line is a board's prompt ("=> ", "U-Boot> ", "ZynqMP> "),
// bare or followed by an md, md.b, md.w, md.l or md.q command, or by a
// crc32 or hash command, whose checksum line may follow.
bool is_console_prompt(const char *line, size_t length);

// An md command as a prompt echoes it: its unit's bytes (md alone is
// md.l), and its address and count of units where it gives them as hex
// numbers, not as a variable ($loadaddr) or not at all.
struct md_command {
    size_t unit;
    bool has_unit; // md.b, .w, .l or .q; md alone repeats the last one's
    bool has_address;
    uint64_t address;
    bool has_count;
    uint64_t count;
};

// Reads the md command of a prompt's line; false for a line without one.
bool read_md_command(const char *line, size_t length, md_command *command);

// A checksum U-Boot printed of its memory, as its hash command and crc32
// print it: "crc32 for 80000000 ... 8000003f ==> 1a2b3c4d" (and "CRC32
// for", without the hash framework), "sha256 for A ... B ==> " and the
// digest: the kind, the range, and the digest's bytes.
struct board_checksum_line {
    checksum_kind kind;
    uint64_t first;
    uint64_t last;
    unsigned char digest[MOST_CHECKSUM_BYTES];
};

// Reads such a line; false for any other.
bool read_board_checksum(const char *line, size_t length, board_checksum_line *checksum);

// The characters of a log line's wrappers: a syslog header ("Jan  2
// 03:04:05 host kernel: ") or a journal's (an RFC 3339 time, then
// "kernel: ", after an optional host name), then a dmesg timestamp
// ("[    1.234567] ", or dmesg -T's "[Mon Jun  1 08:13:11 2021] "), each
// optional; also dmesg -r's "<7>", -x's "kern  :info  : ", -d's, -e's and
// --time-format=iso's times, and journalctl's short-precise and short-full. LOG_LINE_OF_OTHER_PROGRAM for a
// header of a message that isn't the kernel's.
constexpr size_t LOG_LINE_OF_OTHER_PROGRAM = static_cast<size_t>(-1);
size_t log_wrapper_length(const char *line, size_t length);

// Whether the text starts as a row with an address does: 8 or more hex
// digits, then ':'.
bool starts_with_address(const char *text, size_t length);

// Whether text is a line of U-Boot's mm, which asks for each unit's new
// value: "60100020: 6e ? ", with what was typed after it.
bool is_mm_line(const char *text, size_t length);

// The offset-shaped token ("0x0010:", "0010:", two or more hex digits and
// ':', after a blank or at the start, and the blanks after it) that a
// caller's prefix ends in: its start in
// prefix, or length when it ends in none. A prefix that holds an offset
// changes from row to row: such rows are another layout's.
size_t offset_token_at_end(const char *prefix, size_t length);
