// SPDX-License-Identifier: MIT
// What the readers of source code (source_array.h, source_strings.h) tell
// apart in a line of it: names, blanks, and no place at all.
#pragma once

#include <cstddef>

constexpr size_t NOWHERE = static_cast<size_t>(-1);

inline bool is_word_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline size_t skip_blanks(const char *text, size_t length, size_t at)
{
    while (at < length && (text[at] == ' ' || text[at] == '\t'))
        at++;
    return at;
}
