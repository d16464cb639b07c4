// SPDX-License-Identifier: MIT
#pragma once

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
