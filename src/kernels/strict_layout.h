// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/hexdump_format.h"

// The layout that -s holds every well-formed line to, as a dump's own lines
// show it, by character counted from 1:
//
//   1-4          the offset, four hexadecimal digits in either case
//   5, 6         ':' and a blank
//   7+3k, 8+3k   byte k as two hexadecimal digits, k = 0..15
//   9+3k         a blank between two pairs, k = 0..14; 54 and 55 blanks
//   56-71        the text: printable ASCII, character 56+k byte k itself or '.'
//   72           the line feed
//
// and the offsets: after the first line that passes the layout, each line
// that does shows the offset of the nearest earlier one that did, plus 0x10
// for each line between them, modulo 0x10000.

constexpr size_t OFFSET_DIGITS = 4;
constexpr size_t TEXT_COLUMN = 55; // 0-based, as the format's columns are

// The line that the next offset is reckoned from.
struct offset_reference {
    bool known; // some line has passed the layout
    int64_t line_number;
    unsigned offset;
};

// The offset due on line line_number after the reference.
inline unsigned offset_due(const offset_reference &reference, int64_t line_number)
{
    const uint64_t lines_after = static_cast<uint64_t>(line_number - reference.line_number);
    return static_cast<unsigned>((reference.offset + lines_after * BYTES_PER_LINE) & 0xFFFF);
}

// The first fault of a line, in the order they are reported.
struct strict_fault {
    enum kind { NONE, LAYOUT, OFFSET, TEXT } kind;
    int character; // LAYOUT: the first wrong character; TEXT: the text's character
    unsigned due;  // OFFSET: the offset that was due
};

// Judges one well-formed line, line_number, character by character: the
// layout, then the offset, then the text. A line that passes the layout
// becomes the reference, even when its offset or its text is wrong.
strict_fault judge_strict_line(offset_reference *reference, const unsigned char *line,
                               int64_t line_number);

// How many of the count well-formed lines at lines (HEXDUMP_LINE_BYTES
// apart, the first of them line first_line_number) pass every check, in a
// row from the first; the reference moves with them. The line after them,
// if any, fails a check: judge_strict_line tells which. Each run is decoded
// and judged on the decoder's path (decoder_paths.h).
size_t strict_lines_passing(offset_reference *reference, const unsigned char *lines, size_t count,
                            int64_t first_line_number);

// The same for lines whose pairs are all two digits, decoded already into
// blocks (BYTES_PER_LINE apart), as the one read decodes them into its copy.
// On the decoder's path, through the judge of its table entry.
size_t strict_decoded_lines_passing(offset_reference *reference, const unsigned char *lines,
                                    const unsigned char *blocks, size_t count,
                                    int64_t first_line_number);

// The same through judge_strict_line, a line at a time: the plain path, and
// the model that the fast ones are held against.
size_t strict_lines_passing_plain(offset_reference *reference, const unsigned char *lines,
                                  size_t count, int64_t first_line_number);

// The judges of the decoder's paths: the plain one, which takes no blocks,
// and on x86-64 the SSE2 and AVX2 ones.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNHEXDUMP_STRICT_X86 1
#else
#define UNHEXDUMP_STRICT_X86 0
#endif
size_t strict_decoded_lines_passing_plain(offset_reference *reference, const unsigned char *lines,
                                          const unsigned char *blocks, size_t count,
                                          int64_t first_line_number);
#if UNHEXDUMP_STRICT_X86
size_t strict_decoded_lines_passing_sse2(offset_reference *reference, const unsigned char *lines,
                                         const unsigned char *blocks, size_t count,
                                         int64_t first_line_number);
size_t strict_decoded_lines_passing_avx2(offset_reference *reference, const unsigned char *lines,
                                         const unsigned char *blocks, size_t count,
                                         int64_t first_line_number);
#endif
