// SPDX-License-Identifier: MIT
#include "output_name.h"

#include <cstring>

#include "hexdump_format.h"

// Checks an input name's suffix and derives the output name; make_output_name needs a name that
// passed has_input_suffix, or strstr finds nothing.
bool has_input_suffix(const char *name)
{
    const size_t length = std::strlen(name);
    const size_t suffix_length = sizeof INPUT_SUFFIX - 1;
    return length >= suffix_length &&
           std::memcmp(name + length - suffix_length, INPUT_SUFFIX, suffix_length) == 0;
}

void make_output_name(const char *input_name, char *output_name)
{
    const size_t stem = static_cast<size_t>(std::strstr(input_name, INPUT_SUFFIX) - input_name);
    std::memcpy(output_name, input_name, stem);
    // The size includes the terminating null, so output_name needs room for it too.
    std::memcpy(output_name + stem, OUTPUT_SUFFIX, sizeof OUTPUT_SUFFIX);
}
