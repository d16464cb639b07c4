// SPDX-License-Identifier: MIT
// The fast reading of full rows against the plain one, on every line that
// the real producers print of bytes made here, and on each of those lines
// with one character changed, cut or doubled: the same fault, or the same
// bytes and offset.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "rows/capture/capture_lines.h"
#include "passes/check_pass.h"
#include "rows/dump_rows.h"
#include "rows/plain_rows.h"
#include "rows/full_rows.h"
#include "io/file_calls.h"
#include "io/kept_warnings.h"
#include "scripted_io.h"
#include "dump_support.h"
#include "test_support.h"

namespace {

// The rows among lines: those that start with an address, at the column
// that the log's wrapper leaves.
std::vector<std::string> rows_among(const std::vector<std::string> &lines, size_t lead)
{
    std::vector<std::string> rows;
    for (const std::string &line : lines)
        if (line.size() > lead && starts_with_address(line.data() + lead, line.size() - lead))
            rows.push_back(line.substr(lead));
    return rows;
}

// What the readers of rows write as they go, for the tests' readings.
row_scratch *scratch()
{
    static row_scratch rows_scratch{};
    return &rows_scratch;
}

// Whether the first of lines, which command printed, is a row of the
// command's layout: its form in *form. A capture's first row is U-Boot's or
// the kernel's, its words in the order its text shows.
bool read_first_row_of(const char *command, const std::vector<std::string> &lines, row_form *form,
                       parsed_line *first)
{
    const std::string &line = lines[0];
    if (std::strncmp(command, "uboot", 5) == 0 || std::strncmp(command, "kernel", 6) == 0)
        return read_first_word_row(command[0] == 'u' ? WORD_ROWS_UBOOT : WORD_ROWS_KERNEL,
                                   ORDER_UNKNOWN, line.data(), line.size(), form, first,
                                   scratch())
                       .kind == row_fault::NONE &&
               form->order != ORDER_UNKNOWN;
    // Hex alone: xxd -p's, and od -An's behind sed.
    const bool hex_alone = std::strstr(command, " -p") != nullptr || std::strstr(command, "-An") != nullptr;
    const bool gdb = std::strncmp(command, "gdb", 3) == 0;
    const bool hexdump_words = std::strncmp(command, "hexdump", 7) == 0 &&
                               std::strncmp(command, "hexdump -C", 10) != 0;
    const row_grammar &grammar = gdb                ? GDB_ROWS
                                 : hex_alone        ? PLAIN_ROWS
                                 : hexdump_words    ? HEXDUMP_ROWS
                                 : command[0] == 'x' ? XXD_ROWS
                                 : command[0] == 'h' ? HD_ROWS
                                                     : OD_ROWS;
    const row_fault fault = read_first_row(grammar, line.data(), line.size(), form, first, scratch());
    // The case its first row shows, as the reading holds it.
    if (grammar.one_case)
        form->letters = first->letters;
    // xxd -e's groups and od's words: little-endian, as printed here.
    // hexdump's words and od's octal ones: in the producer's machine's order.
    if (form->group_bytes > 1 && (hexdump_words || (&grammar == &OD_ROWS && form->cell_digits != 0)))
        form->order = hexdump_words_order();
    else if (form->group_bytes > 1 &&
             (std::strstr(command, " -e") != nullptr || &grammar == &OD_ROWS || gdb))
        form->order = ORDER_LITTLE;
    else if (fault.kind != row_fault::NONE)
        return false;
    return read_row(*form, line.data(), line.size(), first, scratch()).kind == row_fault::NONE;
}

// The lines of a producer's command or a capture's settings, of name: a
// capture's rows alone, after lead characters of its wrapper.
std::vector<std::string> rows_of(const char *command, const std::string &name, size_t lead = 0)
{
    const bool capture = std::strncmp(command, "uboot", 5) == 0 || std::strncmp(command, "kernel", 6) == 0;
    if (std::strncmp(command, "gdb", 3) == 0) {
        // gdb's rows between its prompts.
        std::vector<std::string> rows;
        for (const std::string &line : lines_of(capture_command(command, name)))
            if (line.compare(0, 2, "0x") == 0)
                rows.push_back(line);
        return rows;
    }
    if (!capture)
        return lines_of(std::string(command) + " " + name);
    return rows_among(lines_of(capture_command(command, name)), lead);
}

size_t no_runs(line_reader *, layout_pass *, size_t, const unsigned char **first)
{
    *first = nullptr;
    return 0;
}

void expect_same_reading(const row_form &form, const std::string &line, const std::string &what)
{
    static parsed_line fast, plain;
    const row_fault fast_fault = read_row(form, line.data(), line.size(), &fast, scratch());
    // Both read from the offset on, after what stands before it ("0x"),
    // which read_row checks first for either.
    const std::string_view before = form.grammar->before_offset;
    if (line.compare(0, before.size(), before) != 0)
        return;
    row_fault plain_fault = read_row_plain(form, line.data() + before.size(),
                                           line.size() - before.size(), &plain, scratch());
    if (plain_fault.kind != row_fault::NONE)
        plain_fault.character += static_cast<int>(before.size());
    ASSERT_EQ(fast_fault.kind, plain_fault.kind) << what << ": " << line;
    ASSERT_EQ(fast_fault.character, plain_fault.character) << what << ": " << line;
    if (plain_fault.kind != row_fault::NONE)
        return;
    ASSERT_EQ(fast.kind, plain.kind) << what << ": " << line;
    ASSERT_EQ(fast.bases, plain.bases) << what << ": " << line;
    ASSERT_EQ(fast.count, plain.count) << what << ": " << line;
    ASSERT_EQ(0, std::memcmp(fast.bytes, plain.bytes, plain.count)) << what << ": " << line;
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((plain.bases & base_bit(base)) != 0) {
            ASSERT_EQ(fast.offset[base], plain.offset[base]) << what << ": " << line;
        }
    }
}

} // namespace

TEST(DumpRows, TheFastReadingOfFullRowsReadsAsThePlainOne)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    std::string bytes;
    for (int n = 0; n < 600; n++)
        bytes += static_cast<char>((n * 37 + n / 7) & 0xFF);
    bytes += "   blanks and text    ";
    const std::string name = temporary_file(bytes);
    const char *commands[] = {"xxd", "xxd -c5 -g2", "xxd -u -g4", "xxd -c32 -g0",
                              "xxd -o 4294967200", "hexdump -C", "od -A x -t x1z",
                              "od -A o -t x1", "od -A d -t x1z -w7", "xxd -e", "od -A x -t x4z",
                              "od -t x2 -w8", "uboot unit=4 little gap=4", "uboot unit=2",
                              "kernel prefix=address address=ffff888000001000 group=8 little",
                              "kernel row=32", "xxd -p", "xxd -p -c7", "xxd -p -c1",
                              "sh -c 'od -An -tx1 -v \"$0\" | sed \"s/^ //; s/ /:/g\"'",
                              "gdb", "gdb unit=4 little", "od", "od -t o1", "od -A x -t o2z",
                              "od -t o4 -w8", "hexdump -o", "hexdump -b", "hexdump -d", "xxd -b",
                              "xxd -b -c8", "od -c", "od -A x -c -w8", "od -t u1", "od -t d1",
                              "od -A x -t d2z", "od -t u4 -w8", "od -A d -t d8"};
    for (const char *command : commands) {
        const std::vector<std::string> lines = rows_of(command, name);
        ASSERT_GT(lines.size(), 2u) << command;
        row_form form;
        static parsed_line first;
        ASSERT_TRUE(read_first_row_of(command, lines, &form, &first)) << command;
        for (const std::string &line : lines) {
            expect_same_reading(form, line, command);
            for (size_t at = 0; at < line.size(); at++) {
                for (char changed : {' ', '0', '9', '-', 'a', 'F', '.', '|', '\\', '\r'}) {
                    std::string mutated = line;
                    mutated[at] = changed;
                    expect_same_reading(form, mutated, command);
                }
                expect_same_reading(form, line.substr(0, at), command);
                expect_same_reading(form, line.substr(0, at) + line.substr(at, 1) + line.substr(at),
                                    command);
            }
        }
    }
    unlink(name.c_str());
}

// The runs of full rows against every line read alone, the plain path kept
// reachable by an entry without runs: the same verdict, messages and bytes,
// on whole dumps and damaged ones, whatever the reads' sizes.
TEST(DumpRows, RunsOfFullRowsCheckAsEveryLineAlone)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    std::string bytes;
    for (int n = 0; n < 3000; n++)
        bytes += static_cast<char>((n * 131 + n / 5) & 0xFF);
    bytes += std::string(700, '\0') + "the end ";
    const std::string name = temporary_file(bytes);
    const struct {
        const char *command;
        const dump_layout *layout;
    } producers[] = {
        {"xxd", &XXD_LAYOUT},         {"xxd -c5 -g2", &XXD_LAYOUT},    {"xxd -a -u", &XXD_LAYOUT},
        {"xxd -o 4294967000", &XXD_LAYOUT}, {"hexdump -C", &HD_LAYOUT}, {"od -A x -t x1z", &OD_LAYOUT},
        {"od -A o -t x1 -w7", &OD_LAYOUT},  {"od -A d -t x1z", &AUTO_LAYOUT},
        {"xxd -e", &XXD_LAYOUT},      {"od -A x -t x4z", &OD_LAYOUT},  {"uboot chunk=1024", &UBOOT_LAYOUT},
        {"uboot unit=4 little", &UBOOT_LAYOUT}, {"kernel wrap=dmesg caller=drv:", &KERNEL_LAYOUT},
        {"kernel wrap=syslog group=2 little", &AUTO_LAYOUT},
        {"xxd -p", &PLAIN_LAYOUT},    {"xxd -p -c7", &AUTO_LAYOUT},   {"od -An -tx1 -v", &PLAIN_LAYOUT},
        {"sh -c 'od -An -tx1 -v \"$0\" | sed \"s/^ //\"'", &AUTO_LAYOUT},
        {"xxd -i", &C_LAYOUT},        {"xxd -i -c7 -u", &AUTO_LAYOUT},
        {"hexdump", &HEXDUMP_LAYOUT}, {"hexdump -x", &AUTO_LAYOUT},
        // Quoted in a mail: runs behind the quote.
        {"sh -c 'xxd \"$0\" | sed \"s/^/> /\"'", &AUTO_LAYOUT},
        {"sh -c 'hexdump -C \"$0\" | sed \"s/^/>> /\"'", &HD_LAYOUT},
        {"gdb", &GDB_LAYOUT},
        {"gdb", &AUTO_LAYOUT},
        {"gdb unit=4 little", &GDB_LAYOUT},
        // Cells of octal, bits and decimal.
        {"od", &OD_LAYOUT},           {"od -t o1 -v", &AUTO_LAYOUT}, {"hexdump -o", &HEXDUMP_LAYOUT},
        {"hexdump -b", &AUTO_LAYOUT}, {"xxd -b", &XXD_LAYOUT},       {"xxd -b -c8", &AUTO_LAYOUT},
        {"hexdump -d", &HEXDUMP_LAYOUT}, {"od -c", &OD_LAYOUT},          {"od -A x -c -v", &AUTO_LAYOUT},
        {"od -t d1", &OD_LAYOUT},        {"od -A x -t u2 -v", &OD_LAYOUT}, {"od -A x -t d4z", &AUTO_LAYOUT},
        {"od -A x -t o4", &OD_LAYOUT},
    };
    const std::vector<std::vector<size_t>> cuts = {{}, {7, 1, 333}, {999, 2}};
    for (const auto &producer : producers) {
        std::string dump;
        const bool capture = producer.layout == &UBOOT_LAYOUT || producer.layout == &KERNEL_LAYOUT ||
                             std::strncmp(producer.command, "kernel", 6) == 0 ||
                             std::strncmp(producer.command, "gdb", 3) == 0;
        for (const std::string &line :
             lines_of(capture ? capture_command(producer.command, name)
                              : std::string(producer.command) + " " + name))
            dump += line + "\n";
        ASSERT_GT(dump.size(), 1000u) << producer.command;
        std::vector<std::string> inputs = {dump};
        // A changed character, a lost line, CR LF from one line on.
        for (size_t at : {dump.size() / 3, dump.size() / 2 + 5, dump.size() - 30}) {
            std::string changed = dump;
            changed[at] = changed[at] == '7' ? '8' : '7';
            inputs.push_back(changed);
        }
        const size_t line_start = dump.find('\n', dump.size() / 2) + 1;
        const size_t line_end = dump.find('\n', line_start) + 1;
        inputs.push_back(dump.substr(0, line_start) + dump.substr(line_end));
        std::string cr_lf = dump.substr(0, line_start);
        for (size_t at = line_start; at < dump.size(); at++)
            cr_lf += dump[at] == '\n' ? std::string("\r\n") : std::string(1, dump[at]);
        inputs.push_back(cr_lf);
        // A control character in a label of gdb's, which the kernels don't read.
        const size_t label = dump.find("<buf+", dump.size() / 2);
        if (label != std::string::npos) {
            std::string changed = dump;
            changed[label + 5] = '\x01';
            inputs.push_back(changed);
        }
        // hexdump's words are in its machine's order, told where that
        // isn't the tests' (under qemu).
        dump_layout fast_layout = *producer.layout;
        // (od's words of any base, and hexdump's, are in the order of the
        // machine that printed them.)
        if (((std::strncmp(producer.command, "hexdump", 7) == 0 &&
              std::strncmp(producer.command, "hexdump -C", 10) != 0) ||
             std::strncmp(producer.command, "od", 2) == 0) &&
            hexdump_words_order() != HOST_BYTE_ORDER)
            fast_layout.order = hexdump_words_order();
        if (std::strcmp(producer.command, "gdb unit=4 little") == 0)
            fast_layout.order = ORDER_LITTLE;
        dump_layout plain = fast_layout;
        plain.take_full_lines = no_runs;
        for (size_t n = 0; n < inputs.size(); n++) {
            for (const auto &cut : cuts) {
                SCOPED_TRACE(std::string(producer.command) + ", input " + std::to_string(n) +
                             ", reads of " + std::to_string(cut.empty() ? 0 : cut[0]));
                const checked_dump fast = check_dump(inputs[n], &fast_layout, cut);
                const checked_dump alone = check_dump(inputs[n], &plain, cut);
                EXPECT_EQ(fast.result, alone.result);
                EXPECT_EQ(fast.lines, alone.lines);
                EXPECT_EQ(fast.blocks, alone.blocks);
                EXPECT_EQ(fast.messages, alone.messages);
                EXPECT_EQ(fast.copy, alone.copy);
                // A changed digit of a byte shown as '.' both ways can't be
                // seen; a lost line and mixed line ends always are.
                if (n == 0) {
                    EXPECT_EQ(fast.result, ALL_LINES_WELL_FORMED) << fast.messages;
                    EXPECT_EQ(fast.copy, bytes);
                } else if (n >= 4 && !(n == 4 && (std::strstr(producer.command, " -p") != nullptr ||
                                                   std::strstr(producer.command, "-An") != nullptr))) {
                    // Hex alone can't show a lost line.
                    EXPECT_EQ(fast.result, BAD_LINES_FOUND);
                }
            }
        }
    }
    unlink(name.c_str());
}

// -l auto reads this tool's own layout as -s does, its runs by -s's judge:
// every change of a character, at a seeded place in each line of a dump
// past 64 KiB, lost, doubled and swapped lines, and case, check as the
// lines alone do, whatever the reads. A failure prints its seed.
TEST(DumpRows, RunsOfTheFixedLayoutCheckAsEveryLineAlone)
{
    const unsigned seed = 71;
    const std::string data = random_bytes(16 * 4200, seed);
    const std::string dump = make_hexdump(data, false);
    const size_t line = HEXDUMP_LINE_BYTES;
    std::vector<std::string> inputs = {dump, make_hexdump(data, true)};
    const std::string replacements = std::string("0 9aAfFg:.~\x7f\n") + "\xa0\xff";
    for (size_t n = 0; n < 60; n++) {
        std::string changed = dump;
        const size_t at = (n * 4099 + seed) % (dump.size() - 1);
        changed[at] = replacements[n % replacements.size()];
        inputs.push_back(changed);
    }
    inputs.push_back(dump.substr(0, 300 * line) + dump.substr(301 * line));
    inputs.push_back(dump.substr(0, 301 * line) + dump.substr(300 * line));
    inputs.push_back(dump.substr(0, 300 * line) + dump.substr(301 * line, line) +
                     dump.substr(300 * line, line) + dump.substr(302 * line));
    dump_layout plain = AUTO_LAYOUT;
    plain.take_full_lines = no_runs;
    const std::vector<std::vector<size_t>> cuts = {{}, {7, 1, 333}, {999, 2}};
    for (size_t n = 0; n < inputs.size(); n++) {
        for (const auto &cut : cuts) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", input " + std::to_string(n) +
                         ", reads of " + std::to_string(cut.empty() ? 0 : cut[0]));
            const checked_dump fast = check_dump(inputs[n], &AUTO_LAYOUT, cut);
            const checked_dump alone = check_dump(inputs[n], &plain, cut);
            EXPECT_EQ(fast.result, alone.result);
            EXPECT_EQ(fast.lines, alone.lines);
            EXPECT_EQ(fast.blocks, alone.blocks);
            EXPECT_EQ(fast.messages, alone.messages);
            EXPECT_EQ(fast.copy, alone.copy);
            if (n < 2) {
                EXPECT_EQ(fast.result, ALL_LINES_WELL_FORMED) << fast.messages;
                EXPECT_EQ(fast.copy, data);
            } else if (n >= inputs.size() - 3) {
                EXPECT_EQ(fast.result, BAD_LINES_FOUND);
            }
        }
    }
}

// Every path of the check of runs of full rows against the table's, on
// each producer's rows after the first, whole, changed anywhere, and cut
// short anywhere near the end, as the reader's buffer cuts them.
TEST(DumpRows, EveryPathOfRunsPassesWhatTheTablePasses)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    std::string data;
    for (int n = 0; n < 900; n++)
        data += static_cast<char>((n * 89 + n / 3) & 0xFF);
    const std::string name = temporary_file(data);
    const char *commands[] = {"xxd", "xxd -u -g4", "xxd -c12 -g3", "xxd -c1", "hexdump -C",
                              "od -A x -t x1z", "od -A x -t x1 -w7", "xxd -o 4294967200",
                              "od -A o -t x1z", "od -A d -t x1 -w5", "xxd -e", "od -A x -t x8z",
                              "uboot unit=4 little gap=4", "kernel wrap=dmesg", "kernel row=32 wrap=dmesg",
                              "xxd -p", "xxd -p -c7", "xxd -p -c40",
                              "sh -c 'od -An -tx1 -v \"$0\" | sed \"s/^ //\"'", "gdb",
                              "gdb unit=4 little", "od -v", "od -t o1 -v", "od -A x -t o2z -v",
                              "hexdump -v -o", "hexdump -v -b", "xxd -b", "xxd -b -c8", "od -c -v",
                              "od -A x -c -v -w12", "od -A x -t u1 -v", "od -A x -t d2 -v",
                              "hexdump -v -d", "od -A x -t o4 -v", "od -A x -t u4 -v",
                              "od -A x -t d4 -v", "od -t d1 -v", "od -t u2 -v", "od -A d -t u1 -v",
                              "od -t d2 -v -w10", "od -A x -t u1 -v -w7", "od -A x -t d1 -v -w9",
                              "od -t u8 -v", "od -A x -t d8 -v", "od -A x -t d8 -v -w8",
                              "od -A x -t o8 -v", "od -t o8 -v -w8"};
    const decoder_path &table_path = DECODER_PATHS[DECODER_PATH_COUNT - 1];
    for (const char *command : commands) {
        // A log's rows stand behind a dmesg timestamp: its lead, which the
        // paths skip.
        const size_t lead = std::strstr(command, "wrap=dmesg") != nullptr ? 15 : 0;
        const std::vector<std::string> full_lines =
            std::strncmp(command, "kernel", 6) == 0 ? lines_of(capture_command(command, name))
                                                    : std::vector<std::string>();
        std::vector<std::string> lines = rows_of(command, name, lead);
        if (lead > 0) {
            lines.clear();
            for (const std::string &line : full_lines)
                if (line.size() > lead && starts_with_address(line.data() + lead, line.size() - lead))
                    lines.push_back(line);
        }
        ASSERT_GT(lines.size(), 3u) << command;
        row_form form;
        static parsed_line first;
        const std::vector<std::string> first_row = {lines[0].substr(lead)};
        ASSERT_TRUE(read_first_row_of(command, first_row, &form, &first)) << command;
        // Seven digits read in octal and in decimal: the command says which.
        const bool od_octal = std::strncmp(command, "od", 2) == 0 && std::strstr(command, "-A") == nullptr;
        const int base = std::strstr(command, "-A o") != nullptr || od_octal ? BASE_OCTAL
                         : std::strstr(command, "-A d") != nullptr         ? BASE_DECIMAL
                         : std::strncmp(command, "hexdump -v -", 12) == 0  ? BASE_PADDED_HEX
                                                                           : BASE_HEX;
        ASSERT_NE(0u, first.bases & base_bit(base)) << command;
        form.bases = base_bit(base);
        const uint64_t due = first.offset[base] + form.row_bytes;
        std::string rest;
        for (size_t n = 1; n < lines.size(); n++)
            rest += lines[n] + "\n";
        std::vector<std::string> texts = {rest};
        for (size_t at = 0; at < rest.size(); at += 7) {
            std::string changed = rest;
            changed[at] = changed[at] == '0' ? 'F' : '0';
            texts.push_back(changed);
        }
        // A fixed blank with its high bit set, as a paste's no-break space.
        for (size_t at = 0, changes = 0; at < rest.size() && changes < 8; at++) {
            if (rest[at] != ' ')
                continue;
            std::string changed = rest;
            changed[at] = '\xa0';
            texts.push_back(changed);
            changes++;
            at += 97;
        }
        for (const std::string &text : texts) {
            for (size_t cut = 0; cut < 200 && cut < text.size(); cut += 13) {
                const size_t available = text.size() - cut;
                const auto *start = reinterpret_cast<const unsigned char *>(text.data());
                static unsigned char table_bytes[64 * 1024 + 16], path_bytes[64 * 1024 + 16];
                size_t table_stride, path_stride;
                const size_t by_table =
                    full_rows_passing_on(table_path, form, base, due, start, available, 1,
                                         4096, table_bytes, &table_stride, scratch(), lead);
                // Whole, every full row passes.
                // (hexdump pads a short last row to a full row's width.)
                if (&text == &texts[0] && cut == 0) {
                    // (od pads a last part of a unit with zero bytes: a row
                    // of one unit is then a full row.)
                    const size_t rows = (data.size() + (form.group_bytes == form.row_bytes ? form.row_bytes - 1 : 0)) /
                                        form.row_bytes;
                    size_t full = 0;
                    while (full + 1 < lines.size() && lines[full + 1].size() == lines[1].size() && full + 1 < rows)
                        full++;
                    ASSERT_EQ(by_table, full) << command;
                }
                for (const decoder_path *path : supported_decoder_paths()) {
                    const size_t by_path =
                        full_rows_passing_on(*path, form, base, due, start, available, 1, 4096,
                                             path_bytes, &path_stride, scratch(), lead);
                    ASSERT_EQ(by_path, by_table) << command << ", path " << path->name << ", cut " << cut;
                    ASSERT_EQ(0, std::memcmp(path_bytes, table_bytes, by_table * form.row_bytes))
                        << command << ", path " << path->name;
                }
            }
        }
    }
    unlink(name.c_str());
}

// A cell one past its width's values, in each row of a run in turn (either
// row of a pair that a kernel reads together): every path refuses it where
// the table does.
TEST(DumpRows, EveryPathRefusesACellPastItsValues)
{
    if (std::system("command -v od >/dev/null") != 0)
        GTEST_SKIP() << "od not found";
    // Each width's extremes in either byte order, two rows of each of two
    // in turn, so that each stands in either row of a pair.
    const std::string rows[] = {
        std::string("\xff\xff\xff\x7f\x7f\xff\xff\xff\x00\x00\x00\x80\x80\x00\x00\x00", 16),
        std::string("\xff\xff\xff\xff\x00\x00\x00\x00\x12\x34\x56\x78\xff\xff\xff\xff", 16),
        std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x80", 16),
        std::string("\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 16)};
    std::string data;
    for (int n = 0; n < 48; n++)
        data += rows[n / 2 % 4];
    const std::string name = temporary_file(data);
    const struct {
        const char *command, *shown, *beyond;
    } cases[] = {
        {"od -A x -t u1 -v", " 255", " 256"},
        {"od -A x -t d1 -v", " 127", " 128"},
        {"od -A x -t d1 -v", "-128", "-129"},
        {"od -A x -t u2 -v", "65535", "65536"},
        {"od -A x -t d2 -v", " 32767", " 32768"},
        {"od -A x -t d2 -v", "-32768", "-32769"},
        {"od -A x -t u4 -v", "4294967295", "4294967296"},
        {"od -A x -t d4 -v", " 2147483647", " 2147483648"},
        {"od -A x -t d4 -v", "-2147483648", "-2147483649"},
        {"od -A x -t u8 -v", "18446744073709551615", "18446744073709551616"},
        {"od -A x -t u8 -v", "18446744073709551615", "28446744073709551615"},
        {"od -A x -t d8 -v", "-9223372036854775808", "-9223372036854775809"},
        {"od -A x -t o4 -v", "37777777777", "40000000000"},
        {"od -A x -t o8 -v", "1777777777777777777777", "2000000000000000000000"},
    };
    const decoder_path &table_path = DECODER_PATHS[DECODER_PATH_COUNT - 1];
    for (const auto &c : cases) {
        const std::vector<std::string> lines = rows_of(c.command, name);
        row_form form;
        static parsed_line first;
        ASSERT_TRUE(read_first_row_of(c.command, {lines[0]}, &form, &first)) << c.command;
        form.bases = base_bit(BASE_HEX);
        const uint64_t due = first.offset[BASE_HEX] + form.row_bytes;
        std::string rest;
        for (size_t n = 1; n + 1 < lines.size(); n++)
            rest += lines[n] + "\n";
        size_t row_start = 0;
        for (int changes = 0; changes < 6; changes++) {
            const size_t at = rest.find(c.shown, row_start);
            ASSERT_NE(std::string::npos, at) << c.command << " shows no " << c.shown;
            row_start = rest.find('\n', at) + 1;
            const auto row_number = std::count(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(at), '\n');
            std::string changed = rest;
            changed.replace(at, std::strlen(c.beyond), c.beyond);
            const auto *start = reinterpret_cast<const unsigned char *>(changed.data());
            static unsigned char table_bytes[64 * 1024 + 16], path_bytes[64 * 1024 + 16];
            size_t table_stride, path_stride;
            const size_t by_table = full_rows_passing_on(table_path, form, BASE_HEX, due, start,
                                                         changed.size(), 1, 4096, table_bytes,
                                                         &table_stride, scratch());
            ASSERT_EQ(static_cast<size_t>(row_number), by_table) << c.command << ": " << c.beyond;
            for (const decoder_path *path : supported_decoder_paths()) {
                const size_t by_path = full_rows_passing_on(*path, form, BASE_HEX, due, start, changed.size(),
                                                            1, 4096, path_bytes, &path_stride, scratch());
                ASSERT_EQ(by_table, by_path) << c.command << ": " << c.beyond << ", path " << path->name;
            }
        }
    }
    unlink(name.c_str());
}
