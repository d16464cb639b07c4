// SPDX-License-Identifier: MIT
#include "output_name.h"

#include <cstring>

#include "hexdump_format.h"

bool has_input_suffix(const char *name)
{
    const size_t length = std::strlen(name);
    const size_t suffix_length = sizeof INPUT_SUFFIX - 1;
    return length >= suffix_length &&
           std::memcmp(name + length - suffix_length, INPUT_SUFFIX, suffix_length) == 0;
}

std::string make_output_name(const char *input_name)
{
    std::string name(input_name);
    name.erase(name.find(INPUT_SUFFIX));
    return name + OUTPUT_SUFFIX;
}
