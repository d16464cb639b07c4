// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "output_name.h"

// The suffix must end the name, dot included and in lower case. Nothing need stand before it, so
// ".hexdump" passes, while a trailing space or a further extension fails.
TEST(OutputName, SuffixRule)
{
    const struct {
        const char *name;
        bool accepted;
    } cases[] = {
        {"data.hexdump", true},        {"dir/data.hexdump", true}, {".hexdump", true},
        {"a.hexdump.b.hexdump", true}, {"data.hexdump.txt", false}, {"data.HEXDUMP", false},
        {"hexdump", false},            {"", false},                {"data.hexdum", false},
        {"data.hexdump ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(has_input_suffix(c.name), c.accepted) << '"' << c.name << '"';
}

// The first ".hexdump" in the whole path decides, even inside a folder's name:
// "d.hexdump/x.hexdump" becomes "d.bin", and all after the cut is dropped.
TEST(OutputName, CutAtFirstSuffix)
{
    const struct {
        const char *input;
        const char *output;
    } cases[] = {
        {"data.hexdump", "data.bin"},
        {"dir/data.hexdump", "dir/data.bin"},
        {"a.hexdump.b.hexdump", "a.bin"},
        {"d.hexdump/x.hexdump", "d.bin"},
        {".hexdump", ".bin"},
        {"/abs/path/x.y.hexdump", "/abs/path/x.y.bin"},
    };
    const auto output_name = [](const std::string &input) {
        // Exactly the size asked for, so that AddressSanitizer sees a write past it.
        std::vector<char> buffer(output_name_size(input.c_str()));
        make_output_name(input.c_str(), buffer.data());
        // Built from a bare pointer, so the name must end in a NUL that output_name_size() has
        // counted.
        return std::string(buffer.data());
    };
    for (const auto &c : cases)
        EXPECT_EQ(output_name(c.input), c.output) << c.input;

    // No fixed buffer: a long name keeps every character.
    const std::string stem(5000, 'n');
    // 5008 characters go in and 5004 come out.
    EXPECT_EQ(output_name(stem + ".hexdump"), stem + ".bin");
}
