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

// Decodes a run of count well-formed lines, HEXDUMP_LINE_BYTES apart, into
// blocks, BYTES_PER_LINE apart, for as long as every pair of a line is two
// hexadecimal digits. Returns how many lines it decoded: the line after them
// (if any) holds some other pair, and takes decode_hexdump_line.
size_t decode_digit_lines(const unsigned char *lines, size_t count, unsigned char *blocks);

// The name of the decoder path in use (decoder_paths.h), "portable" among
// them, so that a test run on a given processor can say which it used.
const char *decoder_path_name();

// The name UNHEXDUMP_DECODER gave when it names no path of this
// processor's, or null when the decoder can run here.
const char *decoder_path_missing();
