// SPDX-License-Identifier: MIT
#include "hexdump_text.h"

// Builds a line from left to right through one moving pointer; upper_case changes only the pairs'
// digits, and no zero byte follows the line feed.
void format_hexdump_line(char *line, uint64_t offset, const unsigned char *bytes, bool upper_case)
{
    const char *digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    char *at = line;
    // Offset 0x12345 shows as 2345.
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = "0123456789abcdef"[(offset >> shift) & 0xf];
    *at++ = ':';
    for (int k = 0; k < 16; k++) {
        *at++ = ' ';
        *at++ = digits[bytes[k] >> 4];
        *at++ = digits[bytes[k] & 0xf];
    }
    *at++ = ' ';
    *at++ = ' ';
    for (int k = 0; k < 16; k++)
        *at++ = bytes[k] >= 0x20 && bytes[k] < 0x7f ? static_cast<char>(bytes[k]) : '.';
    *at = '\n';
}
