// SPDX-License-Identifier: MIT
#pragma once

// What the platform's own conversion makes of a pair: sscanf("%2hhX") on
// the text "c0 c1 \0". Returns false, leaving *value alone, for no number.
bool sscanf_pair(unsigned char c0, unsigned char c1, unsigned char *value);

// Whether c is a hexadecimal digit as the C locale has it.
bool is_hex_digit(unsigned char c);

// The model of decode_hexdump_line: each of the 16 pairs of a 72-byte line
// through sscanf_pair, 0x00 for a pair that holds no number. Returns how many
// held none; *all_digit_pairs tells whether every pair is two digits, the
// lines that the fast paths take.
int model_decode_line(const unsigned char *line, unsigned char *block, bool *all_digit_pairs);
