// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Converts two characters as sscanf's "%2hhX" does on the text "c0 c1 \0":
// leading white space skipped, an optional sign, hexadecimal digits in either
// case, an optional "0x" after a leading 0, the value reduced to 8 bits.
// Returns false, and leaves *value alone, when the text holds no number.
bool convert_pair(unsigned char c0, unsigned char c1, unsigned char *value);

// Decodes the 16 pairs of a well-formed line (HEXDUMP_LINE_BYTES long) into
// block. A pair that holds no number gives 0x00; returns how many did so.
int decode_hexdump_line(const unsigned char *line, unsigned char *block);

// The fast path that decode_digit_lines takes on this processor, "avx2",
// "ssse3" or "portable", so that a test run on a given processor can say
// which it used. decode_hexdump_line takes SSSE3 wherever AVX2 is there.
const char *decoder_fast_path_name();

// Decodes a run of count well-formed lines, HEXDUMP_LINE_BYTES apart, into
// blocks, BYTES_PER_LINE apart, for as long as every pair of a line is two
// hexadecimal digits. Returns how many lines it decoded: the line after them
// (if any) holds some other pair, and takes decode_hexdump_line.
size_t decode_digit_lines(const unsigned char *lines, size_t count, unsigned char *blocks);

// Fast paths of decode_hexdump_line and decode_digit_lines for lines whose
// pairs are all two hexadecimal digits: each pairs function fills block and
// returns true for such a line, and returns false for any other; each lines
// function is decode_digit_lines on it. Declared here for the tests that hold
// them against convert_pair.
bool decode_digit_pairs_portable(const unsigned char *line, unsigned char *block);
size_t decode_digit_lines_portable(const unsigned char *lines, size_t count, unsigned char *blocks);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNHEXDUMP_HAVE_SSSE3 1
bool cpu_has_ssse3();
bool cpu_has_avx2();
bool decode_digit_pairs_ssse3(const unsigned char *line, unsigned char *block);
size_t decode_digit_lines_ssse3(const unsigned char *lines, size_t count, unsigned char *blocks);
// Two lines at a time, one in each 128-bit lane; only for runs of lines.
size_t decode_digit_lines_avx2(const unsigned char *lines, size_t count, unsigned char *blocks);
#else
#define UNHEXDUMP_HAVE_SSSE3 0
#endif
