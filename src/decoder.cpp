#include "decoder.h"

#include <array>

#include "hexdump_format.h"

namespace {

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

constexpr std::array<unsigned char, 256> DIGIT_VALUE = make_digit_table();

// White space as isspace() sees it in the C locale, which the tool never leaves.
bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c)
{
    return DIGIT_VALUE[c] != NOT_A_DIGIT;
}

} // namespace

bool convert_pair(unsigned char c0, unsigned char c1, unsigned char *value)
{
    const unsigned char text[3] = {c0, c1, 0};
    const unsigned char *p = text;

    // White space doesn't count toward the width of 2, but the text holds
    // only two characters, so the width never stops the conversion early.
    while (is_space(*p))
        p++;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (!is_digit(*p))
        return false;

    // "0x" is a prefix with no digits after it, so the 0 alone is the number,
    // as the scanf family has it; the zero byte at text[2] ends every number.
    unsigned result = 0;
    while (is_digit(*p))
        result = result * 16 + DIGIT_VALUE[*p++];

    *value = static_cast<unsigned char>(negative ? 0u - result : result);
    return true;
}

int decode_hexdump_line(const unsigned char *line, unsigned char *block)
{
    const unsigned char *pair = line + FIRST_PAIR_COLUMN;
    unsigned char flags = 0;
    for (size_t k = 0; k < BYTES_PER_LINE; k++, pair += PAIR_STRIDE) {
        const unsigned char high = DIGIT_VALUE[pair[0]];
        const unsigned char low = DIGIT_VALUE[pair[1]];
        flags |= high | low;
        block[k] = static_cast<unsigned char>(high << 4 | low);
    }
    if ((flags & NOT_A_DIGIT) == 0)
        return 0;

    // Some pair is more than two digits: blanks, a sign, or no number at all.
    int non_hex = 0;
    pair = line + FIRST_PAIR_COLUMN;
    for (size_t k = 0; k < BYTES_PER_LINE; k++, pair += PAIR_STRIDE) {
        block[k] = 0;
        if (!convert_pair(pair[0], pair[1], &block[k]))
            non_hex++;
    }
    return non_hex;
}
