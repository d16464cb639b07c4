// SPDX-License-Identifier: MIT
#include "pair_model.h"

#include <cctype>
#include <cstdio>

#include "kernels/hexdump_format.h"

// Decodes a line's pairs through the C library's sscanf, as a plain model to compare a decoder
// with.
bool sscanf_pair(unsigned char c0, unsigned char c1, unsigned char *value)
{
    const char text[3] = {static_cast<char>(c0), static_cast<char>(c1), '\0'};
    return std::sscanf(text, "%2hhX", value) == 1;
}

bool is_hex_digit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}

int model_decode_line(const unsigned char *line, unsigned char *block, bool *all_digit_pairs)
{
    int non_hex = 0;
    *all_digit_pairs = true;
    for (size_t k = 0; k < BYTES_PER_LINE; k++) {
        const unsigned char *pair = line + FIRST_PAIR_COLUMN + PAIR_STRIDE * k;
        // Cleared first, since a pair without a number leaves the byte unwritten.
        block[k] = 0;
        if (!sscanf_pair(pair[0], pair[1], &block[k]))
            non_hex++;
        // A separate test: "4G" reads as 4, so it counts as a number but not as two digits.
        if (!is_hex_digit(pair[0]) || !is_hex_digit(pair[1]))
            *all_digit_pairs = false;
    }
    return non_hex;
}
