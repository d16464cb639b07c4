// SPDX-License-Identifier: MIT
// The dumps the real producers print (xxd, hexdump, od and busybox, with
// the options users give them) of bytes made here come back exactly under
// their own layout and under -l auto, read in process as the one read of a
// new output copies them, with no message but the progress text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dump_support.h"
#include "layouts/layout.h"
#include "test_support.h"

namespace {

struct producer {
    const char *layout;
    const char *command;
    size_t skipped; // the bytes its options skip
};

const producer PRODUCERS[] = {
    {"xxd", "xxd", 0},           {"xxd", "xxd -c5 -g2", 0},      {"xxd", "xxd -u -g4", 0},
    {"xxd", "xxd -a", 0},        {"xxd", "xxd -c256 -g0", 0},    {"xxd", "xxd -c1", 0},
    {"xxd", "xxd -c7 -g3", 0},   {"xxd", "xxd -o 4294967280", 0}, {"xxd", "busybox xxd", 0},
    {"xxd", "xxd -s 5", 5},      {"xxd", "xxd -e", 0},           {"xxd", "xxd -e -g8 -c32", 0},
    {"xxd", "xxd -b", 0},        {"xxd", "xxd -b -c4", 0},       {"xxd", "xxd -b -c12 -s 5", 5},
    {"hd", "hexdump -C", 0},     {"hd", "hexdump -C -v", 0},     {"hd", "hd", 0},
    {"hd", "busybox hexdump -C", 0},
    // Go's hex.Dump: hexdump -C -v's rows without the end line.
    {"hd", "sh -c 'hexdump -C -v \"$0\" | sed \"\\$d\"'", 0},
    {"hexdump", "hexdump", 0},   {"hexdump", "hexdump -x", 0},   {"hexdump", "hexdump -v", 0},
    {"hexdump", "busybox hexdump", 0}, {"hexdump", "busybox hexdump -x", 0},
    {"hexdump", "hexdump -o", 0}, {"hexdump", "hexdump -b", 0},   {"hexdump", "hexdump -d", 0},
    {"hexdump", "busybox hexdump -d", 0}, {"hexdump", "hexdump -c", 0}, {"hexdump", "hexdump -c -v", 0},
    {"hexdump", "busybox hexdump -c", 0},
    {"od", "od", 0},             {"od", "od -t o1", 0},          {"od", "od -A x -t o4 -v", 0},
    {"od", "od -A x -t o8 -w32", 0}, {"od", "busybox od", 0},
    {"od", "od -c", 0},          {"od", "od -A x -c -v", 0},     {"od", "busybox od -c", 0},
    {"od", "od -cx", 0},         {"od", "od -c -t x1", 0},       {"od", "od -A x -c -t x4 -v", 0},
    {"od", "od -t u1", 0},       {"od", "od -A x -t d1z", 0},    {"od", "od -A x -t u2 -v", 0},
    {"od", "od -A x -t d2z -w8", 0},  {"od", "od -A x -t u4", 0},     {"od", "od -A d -t d4z", 0},
    {"od", "od -A x -t u8", 0},  {"od", "od -A x -t d8 -w32", 0}, {"od", "busybox od -t d2", 0},
    {"od", "busybox od -A x -t u1", 0},
    {"od", "od -A x -t x1z", 0}, {"od", "od -A o -t x1", 0},     {"od", "od -A d -t x1z -w7", 0},
    {"od", "od -A x -t x1z -v", 0}, {"od", "od -t x1 -w3", 0},   {"od", "od -A o -t x1z -j 9", 9},
    {"od", "busybox od -t x1", 0}, {"od", "busybox od -A x -t x1", 0},
    {"od", "od -A x -t x2z", 0}, {"od", "od -A d -t x4z -w8", 0}, {"od", "od -t x8z -w32", 0},
    {"plain", "xxd -p", 0},      {"plain", "xxd -p -c16", 0},    {"plain", "xxd -p -c1", 0},
    {"plain", "xxd -p -c7", 0},  {"plain", "xxd -p -u -c32", 0}, {"plain", "busybox xxd -p", 0},
    {"plain", "od -An -tx1 -v", 0}, {"plain", "busybox od -An -tx1 -v -w8", 0},
    // A serial monitor's "%02X " for each byte, and bytes joined by ':'.
    {"plain", "sh -c 'od -An -tx1 -v \"$0\" | sed \"s/^ //; s/$/ /\" | tr a-f A-F'", 0},
    {"plain", "sh -c 'od -An -tx1 -v \"$0\" | sed \"s/^ //; s/ /:/g\"'", 0},
    {"c", "xxd -i", 0},          {"c", "xxd -i -u -c7", 0},      {"c", "busybox xxd -i", 0},
    {"c", "sh -c 'xxd -i < \"$0\"'", 0},
};

// A dump of one short line of hex alone may be od's end line alone too:
// -l auto asks for the layout there.
bool also_od_end_line(const std::string &dump)
{
    return dump.find('\n') + 1 == dump.size() && dump.size() <= 21 &&
           dump.find_first_not_of("0123456789abcdefABCDEF\n") == std::string::npos;
}

TEST(ProducedDumps, ComeBackExactlyUnderTheirLayoutAndUnderAuto)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null && "
                    "command -v busybox >/dev/null") != 0)
        GTEST_SKIP() << "xxd, hexdump or busybox not found";
    const unsigned seed = 59;
    // Zeros that busybox squeezes into a '*' that hides no row; three
    // bytes; none.
    for (const std::string &bytes :
         {mixed_bytes(seed), std::string(19, '\0'), std::string("ABC"), std::string()}) {
        const std::string name = temporary_file(bytes);
        for (const producer &p : PRODUCERS) {
            // od can't skip past the end of a short file.
            if (p.skipped > bytes.size())
                continue;
            std::string dump;
            for (const std::string &line :
                 lines_of(std::string(p.command) + " " + name + " 2>/dev/null"))
                dump += line + "\n";
            const std::string expected = bytes.substr(p.skipped);
            for (const char *asked : {p.layout, "auto"}) {
                // od's dump of nothing is its end line; -l auto takes no end line first.
                if (std::string(asked) == "auto" && expected.empty() && std::string(p.layout) == "od")
                    continue;
                if (std::string(asked) == "auto" && std::string(p.layout) == "plain" &&
                    also_od_end_line(dump))
                    continue;
                // Bytes of 3 octal digits, none starting with 0 ("ABC"'s 101
                // 102 103), are od -t u1's decimal too, and -t u1's digits
                // alone ("   0", zeros') od -c's characters: refused, as they must.
                const bool octal_bytes = std::string(p.command).find("-t o1") != std::string::npos ||
                                         std::string(p.command).find("-t u1") != std::string::npos ||
                                         std::string(p.command) == "hexdump -b";
                if (octal_bytes && bytes == "ABC" &&
                    (std::string(asked) == "auto" || std::string(p.layout) == "od"))
                    continue;
                if (std::string(p.command).find("-t u1") != std::string::npos &&
                    bytes == std::string(19, '\0'))
                    continue;
                // hexdump's one row and end line read as od's too, whose
                // words' order must be told.
                if (std::string(asked) == "auto" && std::string(p.layout) == "hexdump" &&
                    std::string(p.command).find(" -b") == std::string::npos &&
                    std::string(p.command).find(" -c") == std::string::npos &&
                    std::string(p.command).find(" -o") == std::string::npos &&
                    std::string(p.command).find(" -d") == std::string::npos &&
                    std::count(dump.begin(), dump.end(), '\n') <= 2)
                    continue;
                // hexdump's words and od's octal ones are in their machine's
                // order, which is the tests' but under qemu, where it is told.
                dump_layout layout = *find_layout(asked);
                const std::string command = p.command;
                const bool host_words = std::string(p.layout) == "hexdump" ||
                                        command == "od" || command == "busybox od" ||
                                        command.find("-t o") != std::string::npos ||
                                        command.find("-t u") != std::string::npos ||
                                        command.find("-t d") != std::string::npos;
                if (host_words && hexdump_words_order() != HOST_BYTE_ORDER)
                    layout.order = hexdump_words_order();
                const checked_dump checked = check_dump(dump, &layout, {997});
                const std::string what = std::string(p.command) + " of " +
                                         std::to_string(bytes.size()) + " bytes (seed " +
                                         std::to_string(seed) + "), -l " + asked;
                EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                EXPECT_EQ(checked.copy, expected) << what;
                EXPECT_EQ(checked.messages.find("Error"), std::string::npos) << what;
                EXPECT_EQ(checked.messages.find("Warning"), std::string::npos) << what;
            }
        }
        unlink(name.c_str());
    }
}

// One producer of each layout's forms on files of 0, 1, 15, 16, 17, 4099
// and 70000 bytes, random, zeros and repeated rows: the bytes come back
// under the layout and under -l auto, but where one row alone can't tell
// the form (hexdump's and od's words, od's offsets after a '*'), which the
// table above pins.
TEST(ProducedDumps, EveryLayoutComesBackAtEverySize)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    const unsigned seed = 83;
    const producer producers[] = {
        {"xxd", "xxd", 0},         {"xxd", "xxd -b", 0},      {"hd", "hexdump -C", 0},
        {"hexdump", "hexdump", 0}, {"hexdump", "hexdump -c", 0}, {"od", "od", 0},
        {"od", "od -A x -c", 0},   {"od", "od -A x -t x1z", 0}, {"od", "od -A x -t d2", 0},
        {"od", "od -A x -cx", 0},  {"plain", "xxd -p", 0},    {"c", "xxd -i", 0},
    };
    const std::string random = random_bytes(70000, seed);
    std::string repeated;
    while (repeated.size() < 70000)
        repeated += "a repeated row.\n";
    for (const size_t size : {0, 1, 15, 16, 17, 4099, 70000}) {
        for (const std::string &bytes :
             {random.substr(0, size), std::string(size, '\0'), repeated.substr(0, size)}) {
            const std::string name = temporary_file(bytes);
            for (const producer &p : producers) {
                std::string dump;
                for (const std::string &line :
                     lines_of(std::string(p.command) + " " + name + " 2>/dev/null"))
                    dump += line + "\n";
                const std::string command = p.command;
                const bool words = command == "hexdump" || command == "od" || command.find("-t d2") != std::string::npos;
                for (const char *asked : {p.layout, "auto"}) {
                    dump_layout layout = *find_layout(asked);
                    if (words)
                        layout.order = hexdump_words_order();
                    const bool is_auto = std::string(asked) == "auto";
                    // One row alone: hexdump's words read as od's too, and od's
                    // end line alone as hex alone; seven digits after a '*' as
                    // octal and decimal (od's, and hexdump's under auto): refused.
                    const size_t rows = static_cast<size_t>(std::count(dump.begin(), dump.end(), '\n'));
                    const bool seven_digits_squeezed =
                        dump.find("\n*\n") != std::string::npos &&
                        (command == "od" || ((command == "hexdump" || command == "hexdump -c") && is_auto));
                    if ((is_auto && (rows <= 2 || size == 0)) || seven_digits_squeezed)
                        continue;
                    const checked_dump checked = check_dump(dump, &layout, {997});
                    const std::string what = command + " of " + std::to_string(size) + " bytes (seed " +
                                             std::to_string(seed) + "), -l " + asked;
                    EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                    EXPECT_EQ(checked.copy, bytes) << what;
                }
            }
            unlink(name.c_str());
        }
    }
}

// tcpdump's dumps of a packet, -x and -X without its link header, -xx and
// -XX with it, under -l tcpdump and -l auto; a capture of several packets
// is refused, naming the first row of each.
TEST(ProducedDumps, TcpdumpPacketsComeBackExactly)
{
    if (std::system("command -v tcpdump >/dev/null") != 0)
        GTEST_SKIP() << "tcpdump not found";
    const unsigned seed = 61;
    const std::string bytes = mixed_bytes(seed);
    for (const size_t size : {0, 1, 15, 16, 17, 4099, 25000}) {
        const std::string frame = udp_frame(bytes.substr(0, size));
        const std::string name = temporary_file(pcap_of({frame}));
        for (const char *option : {"-x", "-xx", "-X", "-XX"}) {
            std::string dump;
            for (const std::string &line : lines_of(std::string("tcpdump -n -r ") + name + " " +
                                                    option + " 2>/dev/null"))
                dump += line + "\n";
            const bool link_header = std::strlen(option) == 3;
            const std::string expected = link_header ? frame : frame.substr(14);
            for (const char *asked : {"tcpdump", "auto"}) {
                const checked_dump checked = check_dump(dump, find_layout(asked), {997});
                const std::string what = std::string("tcpdump ") + option + " of " +
                                         std::to_string(size) + " bytes (seed " +
                                         std::to_string(seed) + "), -l " + asked;
                EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                EXPECT_EQ(checked.copy, expected) << what;
            }
        }
        unlink(name.c_str());
    }
    const std::string name = temporary_file(
        pcap_of({udp_frame(bytes.substr(0, 40)), udp_frame("ab"), udp_frame(bytes.substr(9, 30))}));
    std::string dump;
    for (const std::string &line : lines_of("tcpdump -n -r " + name + " -X 2>/dev/null"))
        dump += line + "\n";
    const checked_dump checked = check_dump(dump, &TCPDUMP_LAYOUT, {});
    EXPECT_EQ(checked.result, BAD_LINES_FOUND);
    EXPECT_NE(checked.messages.find("Error: the input holds 3 dumps, one after another, which one "
                                    "output would join: give --dump=N to convert the Nth alone.\n"
                                    "  dump 1: lines 2-6, tcpdump, 0x0-0x43, 68 bytes\n"
                                    "  dump 2: lines 8-9, tcpdump, 0x0-0x1d, 30 bytes\n"
                                    "  dump 3: lines 11-14, tcpdump, 0x0-0x39, 58 bytes"),
              std::string::npos)
        << checked.messages;
    // --dump=N takes each packet alone, from its own offset 0.
    const std::string frames[] = {udp_frame(bytes.substr(0, 40)), udp_frame("ab"),
                                  udp_frame(bytes.substr(9, 30))};
    for (int n = 1; n <= 3; n++) {
        dump_layout one = TCPDUMP_LAYOUT;
        one.selected_dump = n;
        const checked_dump picked = check_dump(dump, &one, {997});
        EXPECT_EQ(picked.result, ALL_LINES_WELL_FORMED) << "--dump=" << n << ": " << picked.messages;
        EXPECT_EQ(picked.copy, frames[n - 1].substr(14)) << "--dump=" << n;
    }
    unlink(name.c_str());
}

// Arrays of bytes as programs in C and its kin declare them, under -l c and
// -l auto: declarations, comments, short last rows, values alone.
TEST(ProducedDumps, SourceArraysOfItsKinComeBackExactly)
{
    const std::string ipv4("\x45\x00\x3c", 3);
    const struct {
        const char *text;
        std::string bytes;
    } arrays[] = {
        {"unsigned char raw[] = {0x45, 0x00, 0x3c};\n", ipv4},
        {"static const uint8_t raw[3] = {\n    0x45, 0x00,\n    0x3c\n};\n", ipv4},
        {"let raw: [u8; 3] = [0x45, 0x00, 0x3C];\n", ipv4},
        {"var raw = []byte{0x45, 0x00, 0x3c}\n", ipv4},
        {"raw = bytes([0x45, 0x00,\n              0x3c])\n", ipv4},
        {"byte[] raw = {0x45, 0x00, 0x3c};\n", ipv4},
        {"// a header\nuint8_t raw[] = { /* IPv4 */\n  0x45, 0x00, // version\n  0x3c,\n};\n",
         ipv4},
        {"0x45, 0x00,\n0x3c\n", ipv4},
        {"unsigned char none[] = {\n};\nunsigned int none_len = 0;\n", ""},
    };
    for (const auto &array : arrays) {
        for (const char *asked : {"c", "auto"}) {
            const checked_dump checked = check_dump(array.text, find_layout(asked), {});
            const std::string what = std::string(array.text) + "-l " + asked;
            EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
            EXPECT_EQ(checked.copy, array.bytes) << what;
        }
    }
}

// Python's repr of bytes (no Python runs here): b'...' or, where the
// bytes hold a ' and no ", b"..."; \\, the quote, \t, \n and \r escaped,
// 0x20 to 0x7E as themselves, any other byte as \xNN.
std::string python_repr(const std::string &bytes)
{
    const char quote =
        bytes.find('\'') != std::string::npos && bytes.find('"') == std::string::npos ? '"' : '\'';
    std::string text = std::string("b") + quote;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char escape[8];
        if (c == '\\' || c == quote)
            text += std::string("\\") + c;
        else if (c == '\t' || c == '\n' || c == '\r')
            text += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        else if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        }
    }
    return text + quote;
}

// A C string of \x escapes, 16 bytes a line, the lines' literals joined.
std::string c_string_lines(const std::string &bytes)
{
    std::string text = "static const char raw[] =\n";
    for (size_t at = 0; at < bytes.size() || at == 0; at += 16) {
        text += "    \"";
        for (size_t k = at; k < at + 16 && k < bytes.size(); k++) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[k]));
            text += escape;
        }
        text += at + 16 >= bytes.size() ? "\";\n" : "\"\n";
    }
    return text;
}

TEST(ProducedDumps, ByteStringsComeBackExactly)
{
    const unsigned seed = 79;
    const std::string random = mixed_bytes(seed);
    for (const size_t size : {0, 1, 15, 16, 17, 4099}) {
        std::string repeated;
        while (repeated.size() < size)
            repeated += "xy'\"\\\t\r\n";
        for (const std::string &bytes :
             {random.substr(0, size), std::string(size, '\0'), repeated.substr(0, size)}) {
            const std::string repr = python_repr(bytes);
            // repr whole, as Python's prints it, and in two literals of a
            // wrapped expression, as a program's source holds a long one;
            // C's escapes (an empty C string is text, no string of bytes).
            std::vector<std::string> texts = {"data = " + repr + "\n"};
            if (size > 0)
                texts.push_back(c_string_lines(bytes));
            if (size > 1)
                texts.push_back("data = (" + python_repr(bytes.substr(0, size / 2)) + "\n        " +
                                python_repr(bytes.substr(size / 2)) + ")\n");
            for (const std::string &text : texts) {
                for (const char *asked : {"c", "auto"}) {
                    const checked_dump checked = check_dump(text, find_layout(asked), {997});
                    const std::string what = std::to_string(size) + " bytes (seed " +
                                             std::to_string(seed) + "), -l " + asked + ": " +
                                             text.substr(0, 80);
                    EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                    EXPECT_EQ(checked.copy, bytes) << what;
                }
            }
        }
    }
    // Escapes the models don't print: octal, \0, \a, Rust's b"...", C's \?.
    const struct {
        const char *text;
        std::string bytes;
    } others[] = {
        {"x = b'\\0\\a\\101\\x7F'\n", std::string("\0\aA\x7f", 4)},
        {"let raw = b\"\\x4d\\x5a\\0\";\n", std::string("MZ\0", 3)},
        {"char s[] = \"\\x4d\\?\\1234\";\n", "M?S4"},
    };
    for (const auto &o : others) {
        const checked_dump checked = check_dump(o.text, &C_LAYOUT, {});
        EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << o.text << checked.messages;
        EXPECT_EQ(checked.copy, o.bytes) << o.text;
    }
}

// The text column of the models below: 0x20 to 0x7E as themselves, any
// other byte as '.'.
std::string text_column(const std::string &bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7F ? c : '.';
    }
    return text;
}

// Wireshark's "Copy as Hex Dump", tshark -x and scapy's hexdump(), as
// their sources print them (no such producer runs here): a model of each.
std::string wireshark_dump(const std::string &bytes, const std::string &form)
{
    size_t width = 4;
    if (form == "tshark")
        for (size_t last = bytes.empty() ? 0 : bytes.size() - 1; last >> (4 * width) != 0;)
            width++;
    std::string dump;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        char text[80];
        std::snprintf(text, sizeof text, "%0*zx  ", static_cast<int>(form == "tshark" ? width : 4), at);
        dump += text;
        const size_t count = bytes.size() - at < 16 ? bytes.size() - at : 16;
        for (size_t k = 0; k < count; k++) {
            const auto byte = static_cast<unsigned char>(bytes[at + k]);
            if (form == "copy")
                std::snprintf(text, sizeof text, " %02x", byte);
            else if (form == "scapy")
                std::snprintf(text, sizeof text, "%02X ", byte);
            else
                std::snprintf(text, sizeof text, k == 0 ? "%02x" : " %02x", byte);
            dump += text;
        }
        dump += std::string(3 * (16 - count), ' ') + (form == "scapy" ? " " : "   ");
        dump += text_column(bytes.substr(at, count)) + "\n";
    }
    return dump;
}

TEST(ProducedDumps, WiresharkDumpsComeBackExactly)
{
    const unsigned seed = 67;
    const std::string bytes = mixed_bytes(seed) + mixed_bytes(seed + 3) + mixed_bytes(seed + 6);
    for (const size_t size : {1, 15, 16, 17, 4099, 70000}) {
        for (const char *form : {"copy", "tshark", "scapy"}) {
            const std::string dump = wireshark_dump(bytes.substr(0, size), form);
            for (const char *asked : {"wireshark", "auto"}) {
                const checked_dump checked = check_dump(dump, find_layout(asked), {997});
                const std::string what = std::string(form) + " of " + std::to_string(size) +
                                         " bytes (seed " + std::to_string(seed) + "), -l " + asked;
                EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                EXPECT_EQ(checked.copy, bytes.substr(0, size)) << what;
            }
        }
    }
    // Damaged: a row lost, a text changed; and tshark's two packets, each
    // after its summary and an empty line.
    const std::string dump = wireshark_dump(bytes.substr(0, 100), "tshark");
    const struct {
        std::string text;
        const char *message;
    } damaged[] = {
        {dump.substr(0, dump.find('\n') + 1) + dump.substr(dump.find('\n', dump.find('\n') + 1) + 1),
         "Error: hexdump line 2 has offset 0020 where 0010 was due: a line is missing, doubled or "
         "out of order."},
        {"1 0.000000 10.0.0.1 -> 10.0.0.2 UDP 100\n\n" + dump + "\n2 0.000100 10.0.0.2 -> 10.0.0.1 "
         "UDP 100\n\n" + dump,
         "Error: the input holds 2 dumps, one after another, which one output would join: give "
         "--dump=N to convert the Nth alone.\n  dump 1: lines 3-9, wireshark, 0x0-0x63, 100 bytes\n"
         "  dump 2: lines 13-19, wireshark, 0x0-0x63, 100 bytes"},
    };
    for (const auto &d : damaged) {
        const checked_dump checked = check_dump(d.text, &WIRESHARK_LAYOUT, {});
        EXPECT_EQ(checked.result, BAD_LINES_FOUND) << d.message;
        EXPECT_NE(checked.messages.find(d.message), std::string::npos) << checked.messages;
    }
}

// WinDbg's db, as its documentation gives it (no WinDbg runs here): an
// address of 8 digits, or of 16 in halves joined by '`', two blanks, 16
// bytes with a '-' between the 8th and the 9th, two blanks, the text; dw,
// dd and dq (unit 2, 4 or 8): words of a little-endian target, a blank
// apart, dq's in halves joined by '`', without text.
std::string windbg_dump(const std::string &bytes, uint64_t address, bool wide, size_t unit = 1)
{
    std::string dump;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        char text[40];
        const uint64_t row = address + at;
        if (wide)
            std::snprintf(text, sizeof text, "%08x`%08x  ", static_cast<unsigned>(row >> 32),
                          static_cast<unsigned>(row & 0xFFFFFFFF));
        else
            std::snprintf(text, sizeof text, "%08llx  ", static_cast<unsigned long long>(row));
        dump += text;
        const size_t count = bytes.size() - at < 16 ? bytes.size() - at : 16;
        if (unit > 1) {
            for (size_t k = 0; k < count; k += unit) {
                if (k > 0)
                    dump += ' ';
                for (size_t b = unit; b-- > 0;) {
                    if (unit == 8 && b == 3)
                        dump += '`';
                    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(bytes[at + k + b]));
                    dump += text;
                }
            }
            dump += "\n";
            continue;
        }
        for (size_t k = 0; k < 16; k++) {
            if (k > 0)
                dump += k == 8 && count > 8 ? '-' : ' ';
            if (k < count)
                std::snprintf(text, sizeof text, "%02x", static_cast<unsigned char>(bytes[at + k]));
            else
                std::snprintf(text, sizeof text, "  ");
            dump += text;
        }
        dump += "  ";
        dump += text_column(bytes.substr(at, count)) + "\n";
    }
    return dump;
}

TEST(ProducedDumps, WindbgDumpsComeBackExactly)
{
    const unsigned seed = 71;
    const std::string bytes = mixed_bytes(seed);
    for (const size_t size : {1, 8, 9, 16, 17, 4099}) {
        for (const bool wide : {false, true}) {
            for (const uint64_t address : {0x00401000ull, 0xFFFFFFF0ull}) {
                const std::string dump = windbg_dump(bytes.substr(0, size), address, wide);
                for (const char *asked : {"windbg", "auto"}) {
                    const checked_dump checked = check_dump(dump, find_layout(asked), {997});
                    const std::string what = std::to_string(size) + " bytes at " +
                                             std::to_string(address) + (wide ? ", 64-bit" : "") +
                                             " (seed " + std::to_string(seed) + "), -l " + asked;
                    EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                    EXPECT_EQ(checked.copy, bytes.substr(0, size)) << what;
                }
            }
        }
    }
    // dw, dd and dq, little-endian unless --endian says, which under auto a
    // packet's layout never reads as its bytes.
    for (const size_t unit : {2, 4, 8}) {
        for (const size_t size : {8, 16, 24, 4096}) {
            for (const bool wide : {false, true}) {
                const std::string dump = windbg_dump(bytes.substr(0, size), 0x00401000, wide, unit);
                for (const char *asked : {"windbg", "auto"}) {
                    const checked_dump checked = check_dump(dump, find_layout(asked), {997});
                    const std::string what = "words of " + std::to_string(unit) + ", " +
                                             std::to_string(size) + " bytes" + (wide ? ", 64-bit" : "") +
                                             " (seed " + std::to_string(seed) + "), -l " + asked;
                    EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                    EXPECT_EQ(checked.copy, bytes.substr(0, size)) << what;
                    EXPECT_NE(checked.messages.find("words little-endian, as WinDbg's targets are: "),
                              std::string::npos)
                        << what << ": " << checked.messages;
                }
                dump_layout big = WINDBG_LAYOUT;
                big.order = ORDER_BIG;
                std::string swapped = bytes.substr(0, size);
                for (size_t k = 0; k < size; k += unit)
                    std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(k),
                                 swapped.begin() + static_cast<std::ptrdiff_t>(k + unit));
                EXPECT_EQ(check_dump(dump, &big, {}).copy, swapped) << "--endian=big, unit " << unit;
            }
        }
    }
    // Damaged: a row lost, the '-' changed.
    std::string dump = windbg_dump(bytes.substr(0, 100), 0x00401000, true);
    const size_t second = dump.find('\n') + 1;
    const std::string lost = dump.substr(0, second) + dump.substr(dump.find('\n', second) + 1);
    checked_dump checked = check_dump(lost, &WINDBG_LAYOUT, {});
    EXPECT_NE(checked.messages.find("Error: hexdump line 2 has offset 00000000`00401020 where "
                                    "00000000`00401010 was due"),
              std::string::npos)
        << checked.messages;
    dump[second + 42] = ' ';
    checked = check_dump(dump, &WINDBG_LAYOUT, {});
    EXPECT_NE(checked.messages.find("Error: hexdump line 2 breaks the strict layout at character 43."),
              std::string::npos)
        << checked.messages;
}

// lldb's memory read, as its documentation gives it (no lldb runs here):
// the address with "0x", as short as it prints or zero-padded to digits,
// ": ", 16 bytes, two blanks, the text, a short row's padded.
std::string lldb_dump(const std::string &bytes, uint64_t address, int digits)
{
    std::string dump;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        char text[40];
        std::snprintf(text, sizeof text, "0x%0*llx: ", digits,
                      static_cast<unsigned long long>(address + at));
        dump += text;
        const size_t count = bytes.size() - at < 16 ? bytes.size() - at : 16;
        for (size_t k = 0; k < 16; k++) {
            if (k < count)
                std::snprintf(text, sizeof text, k == 0 ? "%02x" : " %02x",
                              static_cast<unsigned char>(bytes[at + k]));
            else
                std::snprintf(text, sizeof text, "   ");
            dump += text;
        }
        dump += "  " + text_column(bytes.substr(at, count)) + "\n";
    }
    return dump;
}

TEST(ProducedDumps, LldbDumpsComeBackExactly)
{
    const unsigned seed = 73;
    const std::string bytes = mixed_bytes(seed);
    for (const size_t size : {1, 15, 16, 17, 4099}) {
        for (const int digits : {0, 16}) {
            const std::string dump = lldb_dump(bytes.substr(0, size), 0x100003f50, digits);
            for (const char *asked : {"gdb", "auto"}) {
                const checked_dump checked = check_dump(dump, find_layout(asked), {997});
                const std::string what = std::to_string(size) + " bytes, " + std::to_string(digits) +
                                         " digits (seed " + std::to_string(seed) + "), -l " + asked;
                EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
                EXPECT_EQ(checked.copy, bytes.substr(0, size)) << what;
            }
        }
    }
    std::string dump = lldb_dump(bytes.substr(0, 64), 0x100003f50, 0);
    dump[dump.find('\n') + 1 + 20] = 'x';
    const checked_dump checked = check_dump(dump, &GDB_LAYOUT, {});
    EXPECT_NE(checked.messages.find("Error: hexdump line 2 breaks the strict layout at character 21."),

              std::string::npos)
        << checked.messages;
}

// gdb's labels as wide as a C++ name makes them, blanks, '<', '>' and ':'
// in them; its words in the order --endian gives.
TEST(ProducedDumps, GdbLabelsAndWordsReadAsTheyStand)
{
    const struct {
        const char *text;
        const char *endian;
        std::string bytes;
    } dumps[] = {
        {"0x7fffffffe010 <std::array<int, 4>::_M_elems>:\t0x01\t0x02\n"
         "0x7fffffffe012 <std::array<int, 4>::_M_elems+2>:\t0x03\n",
         nullptr, "\x01\x02\x03"},
        {"0x10:\t0x0201\t0x0403\n0x14:\t0x0605\n", "little", "\x01\x02\x03\x04\x05\x06"},
        {"0x10:\t0x0102030405060708\n", "big", "\x01\x02\x03\x04\x05\x06\x07\x08"},
    };
    for (const auto &d : dumps) {
        dump_layout layout = GDB_LAYOUT;
        if (d.endian != nullptr)
            layout.order = std::string(d.endian) == "little" ? ORDER_LITTLE : ORDER_BIG;
        const checked_dump checked = check_dump(d.text, &layout, {});
        EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << d.text << checked.messages;
        EXPECT_EQ(checked.copy, d.bytes) << d.text;
    }
}

// The layouts whose producers don't run here, their models' dumps, and
// tcpdump's of a packet, through the built tool on every route: a named
// file and its output name, standard input from a pipe, -o, -f over an
// output, and -t.
TEST(ProducedDumps, ModelledDumpsComeBackThroughEveryRoute)
{
    const unsigned seed = 89;
    const std::string bytes = mixed_bytes(seed).substr(0, 4099);
    const std::string words = bytes.substr(0, 4096);
    const std::string frame = udp_frame(bytes.substr(0, 1400));
    const std::string packet = frame.substr(14);
    std::string tcpdump;
    if (std::system("command -v tcpdump >/dev/null") == 0) {
        const std::string name = temporary_file(pcap_of({frame}));
        for (const std::string &line : lines_of("tcpdump -n -r " + name + " -X 2>/dev/null"))
            tcpdump += line + "\n";
        unlink(name.c_str());
    }
    const struct {
        const char *layout;
        std::string dump;
        const std::string &bytes;
    } dumps[] = {
        {"wireshark", wireshark_dump(bytes, "copy"), bytes},
        {"wireshark", wireshark_dump(bytes, "tshark"), bytes},
        {"wireshark", wireshark_dump(bytes, "scapy"), bytes},
        {"windbg", windbg_dump(bytes, 0x00401000, true), bytes},
        {"windbg", windbg_dump(words, 0x00401000, false, 4), words},
        {"gdb", lldb_dump(bytes, 0x100003f50, 0), bytes},
        {"c", "data = " + python_repr(bytes) + "\n", bytes},
        {"tcpdump", tcpdump, packet},
    };
    temp_dir dir;
    for (const auto &d : dumps) {
        const std::string &want = d.bytes;
        if (d.dump.empty())
            continue; // tcpdump not found
        write_file(dir / "dump.txt", d.dump);
        for (const char *asked : {d.layout, "auto"}) {
            const std::string what = std::string(d.layout) + " under -l " + asked + " (seed " +
                                     std::to_string(seed) + "): " + d.dump.substr(0, 60);
            const std::string layout = std::string("-l ") + asked;
            std::remove((dir / "dump.bin").c_str());
            run_result run = run_in_shell(dir.path, "$U -q " + layout + " dump.txt");
            EXPECT_EQ(run.status, 0) << what << run.out << run.err;
            EXPECT_EQ(read_file(dir / "dump.bin"), want) << what << ": a named file";
            run = run_in_shell(dir.path, "cat dump.txt | $U -q " + layout + " - > piped.bin");
            EXPECT_EQ(run.status, 0) << what << run.err;
            EXPECT_EQ(read_file(dir / "piped.bin"), want) << what << ": a pipe";
            std::remove((dir / "new.bin").c_str());
            run = run_in_shell(dir.path, "$U -q " + layout + " -o new.bin - < dump.txt");
            EXPECT_EQ(run.status, 0) << what << run.err;
            EXPECT_EQ(read_file(dir / "new.bin"), want) << what << ": -o";
            write_file(dir / "dump.bin", "old");
            run = run_in_shell(dir.path, "$U -q -f " + layout + " dump.txt");
            EXPECT_EQ(run.status, 0) << what << run.err;
            EXPECT_EQ(read_file(dir / "dump.bin"), want) << what << ": -f";
            run = run_in_shell(dir.path, "$U -q -t " + layout + " dump.txt");
            EXPECT_EQ(run.status, 0) << what << ": -t" << run.err;
        }
    }
}

} // namespace
