// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the 72-byte hexdump line for 16 bytes at offset into line: the low
// 16 bits of the offset as 4 hexadecimal digits and ": ", the 16 pairs
// separated by blanks, two blanks, the bytes as ASCII ('.' for any byte that
// doesn't print) and a line feed.
void format_hexdump_line(char *line, uint64_t offset, const unsigned char *bytes,
                         bool upper_case = true);
