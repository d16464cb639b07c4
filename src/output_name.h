// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Whether the name ends in ".hexdump", exactly and case-sensitively.
bool has_input_suffix(const char *name);

// The input name cut before its first ".hexdump", directory part included,
// with ".bin" appended: "dir/data.hexdump" gives "dir/data.bin", and
// "d.hexdump/x.hexdump" gives "d.bin". The name must have the suffix.
std::string make_output_name(const char *input_name);
