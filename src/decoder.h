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

// The fast path that decode_hexdump_line takes on this processor, "ssse3" or
// "portable", so that a test run on a given processor can say which it used.
const char *decoder_fast_path_name();

// Fast paths of decode_hexdump_line for lines whose pairs are all two
// hexadecimal digits: each fills block and returns true for such a line, and
// returns false for any other. Declared here for the tests that hold them
// against convert_pair.
bool decode_digit_pairs_portable(const unsigned char *line, unsigned char *block);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNHEXDUMP_HAVE_SSSE3 1
bool cpu_has_ssse3();
bool decode_digit_pairs_ssse3(const unsigned char *line, unsigned char *block);
#else
#define UNHEXDUMP_HAVE_SSSE3 0
#endif
