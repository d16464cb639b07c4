// SPDX-License-Identifier: MIT
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "line_model.h"
#include "io/line_reader.h"
#include "scripted_io.h"
#include "test_support.h"

namespace {

// take_run: before each line, how many well-formed lines to ask take_well_formed_lines
// for (0: none), used in turn; whatever it hands out must be the model's
// next lines, and read_line the one after.
void expect_lines(const std::string &data, size_t capacity, size_t max_read,
                  const std::vector<size_t> &take_run = {0})
{
    scripted_source source;
    source.data = data;
    if (max_read != SIZE_MAX)
        source.read_sizes = {max_read};
    // read_scripted_source finds its data through this global, so it must be set before the first
    // read. It points at a local and is good only until this call returns. The descriptor of -1 is
    // never a real file.
    current_source = &source;
    std::vector<unsigned char> buffer(capacity);
    line_reader reader;
    line_reader_init(&reader, -1, buffer.data(), buffer.size(), read_scripted_source);

    const auto expected = split_lines(data);
    input_line line;
    size_t turn = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        // The turn moves once per pass, not once per line: {0, 1, 2} asks for no run, then for up
        // to one line, then for up to two, and starts over.
        const size_t asked = take_run[turn++ % take_run.size()];
        const unsigned char *first = nullptr;
        const size_t taken = asked == 0 ? 0 : take_well_formed_lines(&reader, asked, &first);
        ASSERT_LE(taken, asked);
        for (size_t k = 0; k < taken; k++, i++) {
            ASSERT_LT(i, expected.size()) << "a line after the end";
            ASSERT_EQ(std::string(reinterpret_cast<const char *>(first) + 72 * k, 72), expected[i])
                << "line " << i << ", taken in a run";
        }
        // A run may take the last line. Without this stop, expected[i] below would be read past
        // its end.
        if (i == expected.size())
            break;
        ASSERT_EQ(read_line(&reader, &line), LINE_READ) << "line " << i;
        ASSERT_EQ(line.length, static_cast<int64_t>(expected[i].size())) << "line " << i;
        // A line of more than 72 bytes, its line feed counted, still reports its whole length but
        // has no text: the CR+LF line gives 73 and a null pointer.
        if (expected[i].size() <= HEXDUMP_LINE_BYTES) {
            ASSERT_NE(line.text, nullptr);
            ASSERT_EQ(std::string(reinterpret_cast<const char *>(line.text), line.length),
                      expected[i]);
        } else {
            ASSERT_EQ(line.text, nullptr);
        }
    }
    // The end has to be lasting: a second call after it gives INPUT_END again.
    ASSERT_EQ(read_line(&reader, &line), INPUT_END);
    ASSERT_EQ(read_line(&reader, &line), INPUT_END);
}

} // namespace

TEST(LineReader, MatchesModelAcrossBufferBoundaries)
{
    const std::string hexdump = make_hexdump(random_bytes(16 * 5, 1));
    // The explicit length of 9 keeps the zero bytes, at which a plain literal would be cut. The
    // final input ends in 72 bytes with no line feed: short enough to have text, yet not a
    // well-formed line.
    const std::string inputs[] = {
        "",
        "\n",
        "\n\n\n",
        "x",
        "no line feed at the end",
        hexdump,
        hexdump.substr(0, hexdump.size() - 1),     // last line of 71 without a line feed
        hexdump + std::string(72, 'x'),            // last line of 72 without a line feed
        hexdump + hexdump.substr(0, 30),           // a cut last line
        hexdump.substr(0, 144) + "\n" + hexdump,   // a blank line between
        std::string(71, 'a') + "\r\n" + hexdump,   // a CR+LF line of 73 bytes
        std::string("ab\0cd\n\0\0\n", 9) + hexdump, // zero bytes inside lines
        std::string(300, 'L') + "\n" + std::string(73, 's') + "\n" + std::string(72, 'e'),
    };
    // Sizes below, at and just above one line (72) and two (144). Even with a buffer of 1 byte,
    // expect_lines wants the text of a 72-byte line in one piece.
    const size_t capacities[] = {1, 2, 3, 7, 71, 72, 73, 144, 145, 4096};
    // Reads of two lines leave the tail of a line behind a shorter last read.
    const size_t max_reads[] = {1, 5, 72, 144, SIZE_MAX};
    const std::vector<size_t> take_runs[] = {{0}, {SIZE_MAX}, {0, 1, 2}, {3, 0}};
    for (const auto &input : inputs)
        for (size_t capacity : capacities)
            for (size_t max_read : max_reads)
                for (const auto &take_run : take_runs) {
                    SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes, capacity " +
                                 std::to_string(capacity) + ", reads of " +
                                 std::to_string(max_read) + ", runs of " +
                                 std::to_string(take_run[0]) + "...");
                    // A failed ASSERT inside returns from expect_lines only, so the loops go on to
                    // the next combination and the trace tells which one failed.
                    expect_lines(input, capacity, max_read, take_run);
                }
}

TEST(LineReader, FastLineCheckMatchesPlainCheck)
{
    using line_check = bool(const unsigned char *);
    std::vector<std::pair<const char *, line_check *>> checks = {
        {"portable", is_well_formed_line_portable}};
#if defined(__SSE2__)
    checks.push_back({"sse2", is_well_formed_line_sse2});
#endif
    // find gives the first line feed, so one before column 71 fails the check, and so does a line
    // with none.
    const auto plain = [](const std::string &text) {
        return text.find('\n') == HEXDUMP_LINE_BYTES - 1;
    };
    for (const auto &[name, check] : checks) {
        // Every filler byte, with one byte at every column changed to every value.
        for (int fill = 0; fill < 256; fill++) {
            // With this filler, 71 columns would hold a line feed, and no single changed byte
            // could make the line well formed.
            if (fill == '\n')
                continue;
            std::string text(HEXDUMP_LINE_BYTES - 1, static_cast<char>(fill));
            text += '\n';
            for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++) {
                // 0x0B and 0x8A are one bit away from a line feed and 0x09 is one below it, near
                // misses for a check that compares many bytes at once. At column 71 the change
                // overwrites the line feed itself, so only 0x0A leaves the line well formed.
                for (int value : {0x0A, 0x0B, 0x09, 0x8A, 0x00, 0xFF, fill ^ 1}) {
                    std::string changed = text;
                    changed[column] = static_cast<char>(value);
                    ASSERT_EQ(check(reinterpret_cast<const unsigned char *>(changed.data())),
                              plain(changed))
                        << name << " fill " << fill << " column " << column << " value " << value;
                }
            }
        }
    }
}

TEST(LineReader, RetriesInterruptedReads)
{
    scripted_source source;
    source.data = "one\ntwo";
    source.read_sizes = {2};
    source.interrupt_every = 2;
    current_source = &source;
    unsigned char buffer[16];
    line_reader reader;
    line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source);
    input_line line;
    ASSERT_EQ(read_line(&reader, &line), LINE_READ);
    // The length counts the line feed; "two" below ends without one and has 3.
    EXPECT_EQ(line.length, 4);
    ASSERT_EQ(read_line(&reader, &line), LINE_READ);
    EXPECT_EQ(line.length, 3);
    EXPECT_EQ(read_line(&reader, &line), INPUT_END);
}

TEST(LineReader, ReportsReadFailureNotEnd)
{
    // Failures at the start, inside the first line, between the lines and inside the second. At 6,
    // "one\n" has been handed out and "tw" is pending: it must not come out as a last line, as it
    // would at a true end. So fail_at / 4 gives 0, 0, 1 and 1 lines.
    for (size_t fail_at : {size_t{0}, size_t{2}, size_t{4}, size_t{6}}) {
        scripted_source source;
        source.data = "one\ntwo\n";
        source.fail_at = fail_at;
        source.fail_errno = EIO;
        current_source = &source;
        unsigned char buffer[3];
        line_reader reader;
        line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source);
        input_line line;
        read_result result;
        int lines = 0;
        while ((result = read_line(&reader, &line)) == LINE_READ)
            lines++;
        EXPECT_EQ(result, READ_FAILED) << fail_at;
        EXPECT_EQ(line_reader_error(&reader), EIO);
        EXPECT_EQ(lines, static_cast<int>(fail_at / 4)) << "only whole lines before the failure";
    }
}
