// SPDX-License-Identifier: MIT
#pragma once

#include <array>

// What a row's text shows for each byte: 0x20 to 0x7E as itself, any
// other as '.'.
constexpr std::array<char, 256> make_text_table()
{
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; byte++)
        table[byte] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    return table;
}

inline constexpr std::array<char, 256> TEXT_OF = make_text_table();
