// SPDX-License-Identifier: MIT
// Inputs that hold several dumps one after another, as producers print
// them into one file, a console or a log: each found where it starts, the
// whole refused with a list of them, and each converted alone by --dump=N
// byte for byte; and the offsets that don't go on, which stay bad lines of
// one dump. The dumps' sizes and bytes come from a seed, which a failure
// names.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "dump_support.h"
#include "layouts/layout.h"

namespace {

// Random bytes with runs of zeros, which the producers squeeze, of size
// bytes; the first two differ, so that the first row's text tells its
// words' order.
std::string bytes_of(std::mt19937 *random, size_t size)
{
    std::string bytes = "\x12\x34";
    bytes.resize(std::min<size_t>(size, 2));
    while (bytes.size() < size) {
        if ((*random)() % 4 == 0)
            bytes.append(std::min<size_t>(size - bytes.size(), 48 + (*random)() % 40), '\0');
        else
            bytes += static_cast<char>((*random)() % 256);
    }
    return bytes;
}

// A producer of one dump of a file, with what stands before it in a
// capture of several, its -l name, the unit its sizes are a multiple of,
// and whether its words take this machine's hexdump order.
struct producer {
    const char *name;
    const char *layout;
    size_t unit;
    bool host_words;
    // The command that prints the nth dump (from 0) of file.
    std::function<std::string(size_t n, const std::string &file)> command;
};

const producer PRODUCERS[] = {
    {"xxd, one after another", "xxd", 1, false,
     [](size_t, const std::string &f) { return "xxd " + f; }},
    {"xxd after a shell's prompt", "xxd", 1, false,
     [](size_t, const std::string &f) { return "echo 'user@host:~$ xxd " + f + "'; xxd -g4 " + f; }},
    {"xxd's groups of 2, then of 1, from 0 again", "xxd", 1, false,
     [](size_t n, const std::string &f) { return std::string(n % 2 ? "xxd -g1 " : "xxd ") + f; }},
    {"xxd, then hexdump -C, under -l auto", "auto", 1, false,
     [](size_t n, const std::string &f) { return std::string(n % 2 ? "hexdump -C " : "xxd ") + f; }},
    {"hexdump -C", "hd", 1, false,
     [](size_t, const std::string &f) { return "hexdump -C " + f; }},
    {"od -A x -t x1z", "od", 1, false,
     [](size_t, const std::string &f) { return "od -A x -t x1z " + f; }},
    {"od's default words", "od", 1, true,
     [](size_t, const std::string &f) { return "od " + f; }},
    {"hexdump's default words", "hexdump", 1, true,
     [](size_t, const std::string &f) { return "hexdump " + f; }},
    {"xxd -p after a shell's prompt", "plain", 1, false,
     [](size_t, const std::string &f) { return "echo '$ xxd -p " + f + "'; xxd -p " + f; }},
    {"U-Boot's md of other regions and units", "uboot", 4, false,
     [](size_t n, const std::string &f) {
         const char *units[] = {"unit=1", "unit=4 little", "unit=2 little"};
         char address[32];
         std::snprintf(address, sizeof address, "address=%zx", 0x80000000 + n * 0x1000000);
         return capture_command(std::string("uboot ") + units[n % 3] + " " + address + " chunk=64", f);
     }},
    {"the kernel's dumps behind other prefixes", "kernel", 1, false,
     [](size_t n, const std::string &f) {
         return capture_command("kernel wrap=dmesg caller=buf" + std::to_string(n + 1) + ":", f);
     }},
    {"the kernel's dumps behind one prefix, each from 0", "kernel", 1, false,
     [](size_t, const std::string &f) { return capture_command("kernel wrap=dmesg caller=rx:", f); }},
};

TEST(SeveralDumps, EachIsFoundListedAndConvertedAlone)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    for (unsigned seed = 1; seed <= 30; seed++) {
        std::mt19937 random(seed);
        const producer &p = PRODUCERS[seed % (sizeof PRODUCERS / sizeof PRODUCERS[0])];
        const size_t count = 2 + random() % 2;
        std::vector<std::string> dumps;
        std::vector<std::string> files;
        std::string text;
        for (size_t n = 0; n < count; n++) {
            // (At least 9 bytes: hex alone of fewer may be od's end line too.)
            const size_t most = random() % 5 == 0 ? 4099 : 300;
            size_t size = 9 + random() % most;
            size = (size + p.unit - 1) / p.unit * p.unit;
            dumps.push_back(bytes_of(&random, size));
            files.push_back(temporary_file(dumps.back()));
            for (const std::string &line : lines_of(p.command(n, files.back()) + " 2>/dev/null"))
                text += line + "\n";
        }
        for (const char *asked : {p.layout, "auto"}) {
            dump_layout layout = *find_layout(asked);
            // Without --endian the words take this machine's order, where
            // the producer's was the same; else the producer's is given.
            const byte_order host = std::endian::native == std::endian::little ? ORDER_LITTLE : ORDER_BIG;
            if (p.host_words && hexdump_words_order() != host)
                layout.order = hexdump_words_order();
            const std::string what = std::string(p.name) + ", -l " + asked + " (seed " +
                                     std::to_string(seed) + ")";
            const checked_dump all = check_dump(text, &layout, {997});
            EXPECT_EQ(all.result, BAD_LINES_FOUND) << what;
            EXPECT_NE(all.messages.find("Error: the input holds " + std::to_string(count) +
                                        " dumps, one after another"),
                      std::string::npos)
                << what << ": " << all.messages;
            for (size_t n = 0; n < count; n++) {
                layout.selected_dump = static_cast<int64_t>(n + 1);
                for (const std::vector<size_t> &reads : {std::vector<size_t>{}, std::vector<size_t>{997}}) {
                    const checked_dump one = check_dump(text, &layout, reads);
                    EXPECT_EQ(one.result, ALL_LINES_WELL_FORMED)
                        << what << ", --dump=" << n + 1 << ": " << one.messages;
                    EXPECT_EQ(one.copy, dumps[n]) << what << ", --dump=" << n + 1;
                    EXPECT_EQ(one.blocks, static_cast<int64_t>(dumps[n].size()))
                        << what << ", --dump=" << n + 1;
                }
            }
            layout.selected_dump = static_cast<int64_t>(count + 1);
            const checked_dump past = check_dump(text, &layout, {});
            EXPECT_NE(past.messages.find("Error: --dump=" + std::to_string(count + 1) +
                                         " asks for a dump the input lacks: it holds " +
                                         std::to_string(count) + " dumps."),
                      std::string::npos)
                << what << ": " << past.messages;
        }
        for (const std::string &file : files)
            unlink(file.c_str());
    }
}

// An offset that doesn't go on with no line before it, forward or back
// to anything but 0, is a lost or doubled line of one dump, never a new
// dump; so is one that goes on after a line of no dump.
TEST(SeveralDumps, AnOffsetThatJumpsIsABadLineOfOneDump)
{
    const std::string row0 = "00000000: 4142 4344 4546 4748 494a 4b4c 4d4e 4f50  ABCDEFGHIJKLMNOP\n";
    const std::string row1 = "00000010: 4142 4344 4546 4748 494a 4b4c 4d4e 4f50  ABCDEFGHIJKLMNOP\n";
    const std::string row2 = "00000020: 4142 4344 4546 4748 494a 4b4c 4d4e 4f50  ABCDEFGHIJKLMNOP\n";
    const std::string row5 = "00000050: 4142 4344 4546 4748 494a 4b4c 4d4e 4f50  ABCDEFGHIJKLMNOP\n";
    const struct {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"forward", row0 + row1 + row5,
         "Error: hexdump line 3 has offset 00000050 where 00000020 was due: a line is missing, "
         "doubled or out of order."},
        {"back, not to 0", row0 + row1 + row2 + row1,
         "Error: hexdump line 4 has offset 00000010 where 00000030 was due: a line is missing, "
         "doubled or out of order."},
        {"going on after a line of no dump", row0 + row1 + "user@host:~$ ls\n" + row2,
         "Error: hexdump line 3 stands between two rows of the dump, but is no row."},
    };
    for (const auto &c : cases) {
        for (const char *asked : {"xxd", "auto"}) {
            const checked_dump checked = check_dump(c.text, find_layout(asked), {});
            EXPECT_EQ(checked.result, BAD_LINES_FOUND) << c.name;
            EXPECT_NE(checked.messages.find(c.message), std::string::npos)
                << c.name << ", -l " << asked << ": " << checked.messages;
            EXPECT_EQ(checked.messages.find("dumps, one after another"), std::string::npos)
                << c.name << ": " << checked.messages;
        }
    }
}

} // namespace
