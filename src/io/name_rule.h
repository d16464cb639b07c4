// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

constexpr const char INPUT_SUFFIX[] = ".hexdump";

// The name standard input and standard output go by, as an input or OUTPUT.
constexpr const char STANDARD_STREAM_NAME[] = "-";

inline bool is_standard_stream(const char *name)
{
    return name[0] == '-' && name[1] == '\0';
}
constexpr const char OUTPUT_SUFFIX[] = ".bin";

// Whether the name ends in ".hexdump", exactly and case-sensitively.
bool has_input_suffix(const char *name);

// Whether a run of input_name without -l reads any layout, as -l auto does:
// standard input, and a name without ".hexdump" given an output. A
// NAME.hexdump is read in this tool's own layout.
inline bool reads_any_layout_by_default(const char *input_name, bool output_given)
{
    return is_standard_stream(input_name) || (output_given && !has_input_suffix(input_name));
}

// The input name cut before its first ".hexdump", directory part included,
// with ".bin" appended: "dir/data.hexdump" gives "dir/data.bin", and
// "d.hexdump/x.hexdump" gives "d.bin". The name must have the suffix.
// output_name must hold output_name_size(input_name) bytes: the output name
// is shorter than the input name, which has no length limit of its own.
inline size_t output_name_size(const char *input_name)
{
    return std::strlen(input_name) + 1;
}
void make_output_name(const char *input_name, char *output_name);

// The rule with -l, which reads dumps of any name: a name ending in
// ".hexdump" as make_output_name makes it; any other with the extension of
// its last component ("fw.txt", not a leading '.') replaced by ".bin", or
// ".bin" appended where it has none. output_name must hold
// layout_output_name_size(input_name) bytes.
inline size_t layout_output_name_size(const char *input_name)
{
    return std::strlen(input_name) + sizeof OUTPUT_SUFFIX;
}
void make_layout_output_name(const char *input_name, char *output_name);

// The output name a run makes, in output_name (size bytes): by the rule
// with -l when any_name, else by make_output_name's, whose input name must
// have the suffix. Returns false, making none, when it wouldn't fit.
bool make_run_output_name(const char *input_name, bool any_name, char *output_name, size_t size);

// The name of --split's output of dump number (from 1): the output name
// with ".NUMBER" before the extension of its last component ("x.bin" gives
// "x.2.bin", "out" "out.2"), in name (size bytes). False when it wouldn't
// fit.
bool make_split_output_name(const char *output_name, int64_t number, char *name, size_t size);

// The folder the output lands in: the output name up to its last '/', "/"
// for a name right under the root, "." for a name without one. folder must
// hold strlen(output_name) + 2 bytes.
void make_output_folder(const char *output_name, char *folder);
