// SPDX-License-Identifier: MIT
#pragma once

#include <array>

// What a row's text shows for each byte: least (0x20, or 0x21 where a
// blank shows as '.', as tcpdump's does) to 0x7E as itself, any other as
// '.'.
constexpr std::array<char, 256> make_text_table(int least)
{
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; byte++)
        table[byte] = byte >= least && byte <= 0x7E ? static_cast<char>(byte) : '.';
    return table;
}

inline constexpr std::array<char, 256> TEXT_OF = make_text_table(0x20);
inline constexpr std::array<char, 256> GRAPHIC_TEXT_OF = make_text_table(0x21);

inline const std::array<char, 256> &text_table(bool blank_as_dot)
{
    return blank_as_dot ? GRAPHIC_TEXT_OF : TEXT_OF;
}
