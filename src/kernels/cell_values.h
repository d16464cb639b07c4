// SPDX-License-Identifier: MIT
// The cells that od, hexdump and xxd print a byte or a word in besides hex
// pairs, read alike by the plain reading of rows and the full rows' checks:
// od -c's characters and od's decimal values.
#pragma once

#include <cstddef>
#include <cstdint>

// od -c's and hexdump -c's cell of a byte, its 3 characters after the
// blank before it: the character itself ("  H", "   " for a blank), an
// escape (" \0", " \a", " \b", " \f", " \n", " \r", " \t", " \v"), or 3
// octal digits ("001", "377", as od -t o1 prints every byte). False for
// any other.
inline bool char_cell_byte(const char *field, unsigned char *byte)
{
    if (field[0] == ' ' && field[1] == ' ' && field[2] >= 0x20 && field[2] <= 0x7E) {
        *byte = static_cast<unsigned char>(field[2]);
        return true;
    }
    if (field[0] == ' ' && field[1] == '\\') {
        const char *escapes = "0abfnrtv";
        const unsigned char values[] = {0, 7, 8, 12, 10, 13, 9, 11};
        for (int n = 0; n < 8; n++)
            if (field[2] == escapes[n]) {
                *byte = values[n];
                return true;
            }
        return false;
    }
    for (int n = 0; n < 3; n++)
        if (field[n] < '0' || field[n] > '7')
            return false;
    if (field[0] > '3')
        return false;
    *byte = static_cast<unsigned char>((field[0] - '0') << 6 | (field[1] - '0') << 3 | (field[2] - '0'));
    return true;
}

// Whether a character cell (char_cell_byte's) is none that od -t u1 prints
// as a decimal byte: a character but a digit ("  7"), an escape, or octal
// digits led by 0 or past 255 as decimal.
inline bool char_cell_not_decimal(const char *cell)
{
    const bool digit = cell[0] == ' ' && cell[1] == ' ' && cell[2] >= '0' && cell[2] <= '9';
    const bool decimal_byte = (cell[0] == '1' || cell[0] == '2') && cell[1] >= '0' && cell[1] <= '9' &&
                              cell[2] >= '0' && cell[2] <= '9' &&
                              (cell[0] - '0') * 100 + (cell[1] - '0') * 10 + (cell[2] - '0') <= 255;
    return !digit && !decimal_byte;
}

// od's decimal cells, as wide as their bytes' widest value prints (-t u1's
// 3, d1's 4, u2's 5, d2's 6, u4's 10, d4's 11, u8's and d8's 20): the bytes
// of a cell that wide, or 0 for none.
constexpr size_t decimal_cell_bytes(size_t width)
{
    return width == 3 || width == 4 ? 1 : width == 5 || width == 6 ? 2 : width == 10 || width == 11 ? 4
           : width == 20                                             ? 8
                                                                     : 0;
}

// A decimal cell of width characters, of unit bytes, as od prints it:
// blanks, a '-' where a signed width's value is negative, digits without
// a leading zero, right-aligned; its value in *value (two's complement of
// unit bytes for a negative one). The index of its first wrong character,
// or width for none.
inline size_t decimal_cell_value(const char *field, size_t width, size_t unit, uint64_t *value)
{
    size_t at = 0;
    while (at < width && field[at] == ' ')
        at++;
    // The signed widths: d1's 4, d2's 6, d4's 11; 8 bytes print as wide signed or not.
    const bool negative = at < width && field[at] == '-' && (width == 4 || width == 6 || width == 11 ||
                                                             width == 20);
    if (negative)
        at++;
    const size_t first = at;
    // A cell of blanks, or of a '-' alone, holds no value.
    if (at == width)
        return negative ? at - 1 : 0;
    uint64_t magnitude = 0;
    for (; at < width; at++) {
        const char c = field[at];
        if (c < '0' || c > '9' || (at > first && field[first] == '0'))
            return at;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10)
            return at;
        magnitude = magnitude * 10 + digit;
    }
    const unsigned bits = static_cast<unsigned>(8 * unit);
    const uint64_t unsigned_top = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
    const uint64_t signed_top = uint64_t{1} << (bits - 1);
    // A signed width's values lie between -2^(bits-1) and 2^(bits-1) - 1;
    // 8 bytes' may be either's.
    const bool is_signed = width == 4 || width == 6 || width == 11;
    if (negative ? magnitude > signed_top
                 : magnitude > (is_signed ? signed_top - 1 : unsigned_top))
        return first;
    *value = negative ? (~magnitude + 1) & unsigned_top : magnitude;
    return width;
}

// A cell's value as its unit bytes in memory: the most significant first,
// or, little, the least.
inline void put_cell_value(uint64_t value, size_t unit, bool little, unsigned char *bytes)
{
    for (size_t k = 0; k < unit; k++)
        bytes[k] = static_cast<unsigned char>(value >> (8 * (little ? k : unit - 1 - k)));
}
