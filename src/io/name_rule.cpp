// SPDX-License-Identifier: MIT
#include "io/name_rule.h"

#include <cstdio>
#include <cstring>

// Tests and builds file names by string work alone, without asking the file system. A run's output
// name comes from make_run_output_name, which checks the buffer's size and then calls one of two
// makers: one replaces the input suffix, the other also takes names without that suffix and
// replaces their extension, found by stem_length. The names of split outputs and the output's
// folder are derived from an output name already made.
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
    std::memcpy(output_name + stem, OUTPUT_SUFFIX, sizeof OUTPUT_SUFFIX);
}

namespace {

// The name up to the extension of its last component ("fw" of "fw.txt"),
// or whole where it has none; a name's leading '.' hides it, and starts no
// extension.
size_t stem_length(const char *name)
{
    const char *last_slash = std::strrchr(name, '/');
    const char *component = last_slash != nullptr ? last_slash + 1 : name;
    // Searching only the last component keeps a folder's dot out of it: "out.d/fw" has no
    // extension, and its stem is the whole name.
    const char *dot = std::strrchr(component, '.');
    return dot != nullptr && dot != component ? static_cast<size_t>(dot - name) : std::strlen(name);
}

} // namespace

void make_layout_output_name(const char *input_name, char *output_name)
{
    if (has_input_suffix(input_name)) {
        make_output_name(input_name, output_name);
        return;
    }
    const size_t stem = stem_length(input_name);
    std::memcpy(output_name, input_name, stem);
    std::memcpy(output_name + stem, OUTPUT_SUFFIX, sizeof OUTPUT_SUFFIX);
}

// "fw.bin" with number 2 gives "fw.2.bin", and "fw" gives "fw.2". snprintf returns the length the
// whole name needs, so a name cut to fit size makes this false.
bool make_split_output_name(const char *output_name, int64_t number, char *name, size_t size)
{
    const size_t stem = stem_length(output_name);
    const int written = std::snprintf(name, size, "%.*s.%lld%s", static_cast<int>(stem), output_name,
                                      static_cast<long long>(number), output_name + stem);
    return written > 0 && static_cast<size_t>(written) < size;
}

bool make_run_output_name(const char *input_name, bool any_name, char *output_name, size_t size)
{
    // The makers write without a bound, so the size has to be checked before either runs.
    if ((any_name ? layout_output_name_size(input_name) : output_name_size(input_name)) > size)
        return false;
    if (any_name)
        make_layout_output_name(input_name, output_name);
    else
        make_output_name(input_name, output_name);
    return true;
}

// "out/x.bin" gives "out", and a name without a slash gives ".", the current folder.
void make_output_folder(const char *output_name, char *folder)
{
    const char *last_slash = std::strrchr(output_name, '/');
    if (last_slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    // "/x.bin" is in "/", and "a//x.bin" in "a/", which names the same folder.
    const size_t length = last_slash == output_name ? 1 : static_cast<size_t>(last_slash - output_name);
    std::memcpy(folder, output_name, length);
    folder[length] = '\0';
}
