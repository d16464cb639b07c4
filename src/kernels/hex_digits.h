// SPDX-License-Identifier: MIT
// The hexadecimal digits, both ways, for the decoder and the strict judges:
// a character's value (either case, or lower case only), and a byte's two
// digits as a dump of this tool's layout shows them (lower case).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The value of a hexadecimal digit, or NOT_A_DIGIT.
constexpr unsigned char NOT_A_DIGIT = 0xF0;

constexpr std::array<unsigned char, 256> make_digit_table()
{
    std::array<unsigned char, 256> table{};
    for (auto &value : table)
        value = NOT_A_DIGIT;
    for (int c = '0'; c <= '9'; c++)
        table[c] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; c++)
        table[c] = static_cast<unsigned char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; c++)
        table[c] = static_cast<unsigned char>(c - 'a' + 10);
    return table;
}

inline constexpr std::array<unsigned char, 256> DIGIT_VALUE = make_digit_table();

// The same for one case only: lower case, as hexdump and od print their
// digits, without the letters from 'A'; upper case, without those from 'a'.
constexpr std::array<unsigned char, 256> make_one_case_digit_table(int other_case_a)
{
    std::array<unsigned char, 256> table = make_digit_table();
    for (int c = other_case_a; c < other_case_a + 6; c++)
        table[c] = NOT_A_DIGIT;
    return table;
}

inline constexpr std::array<unsigned char, 256> LOWER_DIGIT_VALUE = make_one_case_digit_table('A');
inline constexpr std::array<unsigned char, 256> UPPER_DIGIT_VALUE = make_one_case_digit_table('a');

inline bool is_hex_digit(unsigned char c)
{
    return DIGIT_VALUE[c] != NOT_A_DIGIT;
}

// The hex digits of text from at on, in a row.
inline size_t hex_digits_at(const char *text, size_t length, size_t at)
{
    size_t n = at;
    while (n < length && is_hex_digit(static_cast<unsigned char>(text[n])))
        n++;
    return n - at;
}

// The digits' values of a dump that takes them in either case, or in
// lower case alone (hexdump's and od's): NOT_A_DIGIT for any other.
inline const std::array<unsigned char, 256> &digit_values(bool either_case)
{
    return either_case ? DIGIT_VALUE : LOWER_DIGIT_VALUE;
}

inline bool is_lower_hex_digit(unsigned char c)
{
    return LOWER_DIGIT_VALUE[c] != NOT_A_DIGIT;
}

// The value of c, a hexadecimal digit.
inline unsigned hex_value(unsigned char c)
{
    return DIGIT_VALUE[c];
}

// "00" to "ff", two bytes each, in the order they stand in a line, read as
// one little-endian word.
struct hex_pairs {
    uint16_t of[256];
};

constexpr hex_pairs make_hex_pairs()
{
    hex_pairs pairs{};
    constexpr char DIGITS[] = "0123456789abcdef";
    for (unsigned byte = 0; byte < 256; byte++)
        pairs.of[byte] = static_cast<uint16_t>(DIGITS[byte >> 4] | DIGITS[byte & 15] << 8);
    return pairs;
}

inline constexpr hex_pairs HEX_PAIRS = make_hex_pairs();
