// SPDX-License-Identifier: MIT
// The strict check on its own: each decoder path's judge against the plain
// one on every line of well-formed dumps and on each of them changed at
// every column, and the check pass over readers whose buffers cut the lines at
// every place, against one that holds the dump whole.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "passes/check_pass.h"
#include "kernels/decoder_paths.h"
#include "kernels/hexdump_format.h"
#include "io/line_reader.h"
#include "report/messages.h"
#include "scripted_io.h"
#include "kernels/strict_layout.h"
#include "test_support.h"

namespace {

// The characters a column is changed to: each kind of column's own, and
// the ones that sit at the edges of the classes the check tells apart.
// 0x10 and 0x19 are '0' and '9' with one bit flipped: 0x20 added to them
// gives a digit, which a fast offset check that folds case by OR-ing in 0x20
// must still refuse.
const std::string REPLACEMENTS =
    std::string("0 9aAfFgG:.~\x7f\x1f\x10\x19\n\t+-") + '\0' + "\x80\xff\xa0";

struct judged {
    size_t passing;
    offset_reference reference;
};

const decoder_path_list PATHS = supported_decoder_paths();

// The judgement of one path, as the one read makes it: the lines decoded on
// the path, then judged by its judge.
judged on_path(const decoder_path &path, const std::string &text, offset_reference reference,
               int64_t first_line_number)
{
    const auto *lines = reinterpret_cast<const unsigned char *>(text.data());
    const size_t count = text.size() / HEXDUMP_LINE_BYTES;
    std::vector<unsigned char> blocks(count * BYTES_PER_LINE + 1);
    const size_t decoded = path.decode_lines(lines, count, blocks.data());
    const size_t passing =
        path.judge_decoded_lines(&reference, lines, blocks.data(), decoded, first_line_number);
    return {passing, reference};
}

judged plain(const std::string &text, offset_reference reference, int64_t first_line_number);

void expect_same(const judged &a, const judged &b);

// Every path, and the chosen one through strict_lines_passing, against the plain one.
void expect_every_path_agrees(const std::string &text, offset_reference reference,
                              int64_t first_line_number)
{
    const judged model = plain(text, reference, first_line_number);
    for (const decoder_path *path : PATHS) {
        SCOPED_TRACE(path->name);
        expect_same(on_path(*path, text, reference, first_line_number), model);
    }
    offset_reference chosen = reference;
    const size_t passing =
        strict_lines_passing(&chosen, reinterpret_cast<const unsigned char *>(text.data()),
                             text.size() / HEXDUMP_LINE_BYTES, first_line_number);
    expect_same({passing, chosen}, model);
}

judged plain(const std::string &text, offset_reference reference, int64_t first_line_number)
{
    const size_t passing = strict_lines_passing_plain(
        &reference, reinterpret_cast<const unsigned char *>(text.data()),
        text.size() / HEXDUMP_LINE_BYTES, first_line_number);
    return {passing, reference};
}

void expect_same(const judged &a, const judged &b)
{
    EXPECT_EQ(a.passing, b.passing);
    EXPECT_EQ(a.reference.known, b.reference.known);
    EXPECT_EQ(a.reference.line_number, b.reference.line_number);
    EXPECT_EQ(a.reference.offset, b.reference.offset);
}

// Random bytes, text and every byte value, so that every kind of text
// character and pair comes up.
std::string sample_data()
{
    std::string data = random_bytes(16 * 40, 61);
    data += "The quick brown fox jumps over the lazy dog. 0123456789 .... !~";
    data.resize(data.size() / 16 * 16 + 16, '.');
    for (int byte = 0; byte < 256; byte++)
        data += static_cast<char>(byte);
    return data;
}

} // namespace

TEST(StrictLayout, EveryPathMatchesThePlainOneOnEveryChangedColumn)
{
    const std::string dump = make_hexdump(sample_data());
    const size_t lines = dump.size() / HEXDUMP_LINE_BYTES;
    const offset_reference none = {false, 0, 0};
    expect_every_path_agrees(dump, none, 1);
    EXPECT_EQ(plain(dump, none, 1).passing, lines) << "a well-formed dump passes";

    // A reference that the first line's offset doesn't follow from.
    const offset_reference elsewhere = {true, -3, 0x1230};
    expect_every_path_agrees(dump, elsewhere, 1);

    const std::string data = sample_data();
    for (size_t line = 0; line < lines; line++) {
        for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++) {
            std::string replacements = REPLACEMENTS;
            // In the text, the byte itself too: right by the text rule,
            // wrong by the layout's when it doesn't print.
            if (column >= TEXT_COLUMN && column < TEXT_COLUMN + BYTES_PER_LINE)
                replacements += data[line * BYTES_PER_LINE + column - TEXT_COLUMN];
            for (const char replacement : replacements) {
                std::string changed = dump;
                changed[line * HEXDUMP_LINE_BYTES + column] = replacement;
                SCOPED_TRACE("line " + std::to_string(line + 1) + ", column " +
                             std::to_string(column) + ", byte " +
                             std::to_string(static_cast<unsigned char>(replacement)));
                expect_every_path_agrees(changed, none, 1);
            }
        }
    }
}

// Lines lost, doubled and swapped, offsets in upper case, a start at 8000
// and a wrap past ffff: every path agrees with the plain one on each.
TEST(StrictLayout, EveryPathMatchesThePlainOneOnMovedLines)
{
    const std::string dump = make_hexdump(random_bytes(16 * 4200, 62));
    const auto line = [&](size_t n) { return dump.substr(n * HEXDUMP_LINE_BYTES, HEXDUMP_LINE_BYTES); };
    std::string upper = dump;
    for (size_t n = 0; n < upper.size(); n += HEXDUMP_LINE_BYTES)
        for (size_t k = 0; k < OFFSET_DIGITS; k++)
            upper[n + k] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[n + k])));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"whole", dump},
        {"upper-case offsets", upper},
        {"from line 2048 on, which starts at 8000", dump.substr(2048 * HEXDUMP_LINE_BYTES)},
        {"a line lost", line(0) + line(1) + line(3) + line(4)},
        {"a line doubled", line(0) + line(1) + line(1) + line(2)},
        {"two lines swapped", line(0) + line(2) + line(1) + line(3)},
    };
    const offset_reference none = {false, 0, 0};
    for (const auto &[what, text] : cases) {
        SCOPED_TRACE(what);
        expect_every_path_agrees(text, none, 1);
        // And from every line on, as runs of the reader start there.
        for (size_t from = 1; from < 5; from++)
            expect_every_path_agrees(text.substr(from * HEXDUMP_LINE_BYTES), none, 10);
    }
    EXPECT_EQ(plain(dump, none, 1).passing, 4200u) << "the offsets wrap past ffff";
    EXPECT_EQ(plain(upper, none, 1).passing, 4200u);
}

// The check pass reports the same faults whatever its buffer cuts: runs of
// lines take the fast path, a line that crosses the buffer's end the plain one.
TEST(StrictLayout, TheCheckPassGivesTheSameMessagesAcrossBufferBoundaries)
{
    std::string dump = make_hexdump(random_bytes(16 * 30, 63));
    dump.erase(5 * HEXDUMP_LINE_BYTES, HEXDUMP_LINE_BYTES);  // a line lost
    dump[9 * HEXDUMP_LINE_BYTES + 60] = '~';                 // a text character
    dump[14 * HEXDUMP_LINE_BYTES + 8] = ':';                 // a separator
    // A line too many, of a bad length: it counts in the distance to the next offset.
    dump.insert(20 * HEXDUMP_LINE_BYTES, "short\n");
    dump[25 * HEXDUMP_LINE_BYTES + 6 + 6] = 'G';             // a pair, past the short line
    const auto messages = [&](size_t buffer_size) {
        scripted_source source;
        source.data = dump;
        current_source = &source;
        std::vector<unsigned char> buffer(buffer_size);
        line_reader reader;
        line_reader_init(&reader, -1, buffer.data(), buffer.size(), read_scripted_source);
        int64_t lines_checked = 0;
        testing::internal::CaptureStdout();
        start_run_messages(stdout, true);
        static dump_reading reading;
        layout_pass pass = check_pass_of(&FIXED_LAYOUT, &reading, true, nullptr, nullptr);
        const check_result result = check_hexdump_lines(&reader, &pass, "in.hexdump", &lines_checked);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, BAD_LINES_FOUND);
        return out;
    };
    const std::string whole = messages(1 << 16);
    EXPECT_EQ(whole,
              "Error: hexdump line 6 has offset 0060 where 0050 was due: a line is missing, "
              "doubled or out of order.\n"
              "Error: hexdump line 10 shows '~' at character 61, but the pair at character 22 is " +
                  dump.substr(9 * HEXDUMP_LINE_BYTES + 21, 2) +
                  ".\n"
                  "Error: hexdump line 15 breaks the strict layout at character 9.\n"
                  "Error: hexdump line 21 has 5 characters instead of 71.\n"
                  "Error: hexdump line 22 has offset 0150 where 0160 was due: a line is "
                  "missing, doubled or out of order.\n"
                  "Error: hexdump line 27 breaks the strict layout at character 7.");
    for (size_t size = HEXDUMP_LINE_BYTES; size < 3 * HEXDUMP_LINE_BYTES + 2; size++)
        EXPECT_EQ(messages(size), whole) << "a buffer of " << size << " bytes";
}
