// SPDX-License-Identifier: MIT
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "io/name_rule.h"

TEST(NameRule, SuffixRule)
{
    // The suffix counts only at the very end, in lower case and with its dot, but nothing need
    // stand before it. "hexdump" and "" are shorter than its 8 characters, so a comparison must
    // not start before the name.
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

TEST(NameRule, CutAtFirstSuffix)
{
    // The cut is made at the first suffix in the whole path, folders included:
    // "d.hexdump/x.hexdump" becomes "d.bin", outside that folder.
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
        // This reads up to the ending zero, so the size asked for has to count it: 9 bytes for
        // "data.bin".
        return std::string(buffer.data());
    };
    for (const auto &c : cases)
        EXPECT_EQ(output_name(c.input), c.output) << c.input;

    // No fixed buffer: a long name keeps every character.
    const std::string stem(5000, 'n');
    EXPECT_EQ(output_name(stem + ".hexdump"), stem + ".bin");
}

TEST(NameRule, OutputFolder)
{
    // Only the last slash is cut off, so "a//x.bin" gives "a/". The root keeps its slash, and a
    // name without one gives ".".
    const struct {
        const char *output;
        const char *folder;
    } cases[] = {
        {"data.bin", "."},       {"dir/data.bin", "dir"}, {"/x.bin", "/"},
        {"/a/b/x.bin", "/a/b"}, {"a//x.bin", "a/"},      {".bin", "."},
    };
    for (const auto &c : cases) {
        // Two bytes over the name's length leave room for "." and its ending zero, however short
        // the name.
        std::vector<char> folder(std::strlen(c.output) + 2);
        make_output_folder(c.output, folder.data());
        EXPECT_STREQ(folder.data(), c.folder) << c.output;
    }
}
