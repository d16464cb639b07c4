// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "kernels/decoder.h"
#include "kernels/decoder_paths.h"
#include "kernels/hexdump_format.h"
#include "pair_model.h"
#include "test_support.h"

namespace {

// Sixteen random bytes as one line at offset 0. The seed picks the bytes, so tests that need
// different lines pass different seeds.
std::string well_formed_line(unsigned seed)
{
    const std::string bytes = random_bytes(16, seed);
    return make_hexdump_line(0, reinterpret_cast<const unsigned char *>(bytes.data()));
}

const unsigned char *as_bytes(const std::string &text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

// Its seed is none of those used for the lines under test, so a decoder that mixes up its lanes
// gives bytes that differ from the expected ones.
const std::string SOUND_LINE = well_formed_line(2);

// The oracle: each pair through sscanf.
int model_block(const std::string &line, unsigned char *block)
{
    bool all_digit_pairs;
    return model_decode_line(as_bytes(line), block, &all_digit_pairs);
}

// A run decoder as a line decoder: the line goes into a run of two with
// SOUND_LINE, once first and once second, and the run must decode both lines
// when the line's pairs are all digits, and stop at it otherwise, leaving the
// sound line's block, whichever lane the line was in, as it should be.
using run_decoder = size_t(const unsigned char *, size_t, unsigned char *);
bool in_runs_of_two(run_decoder *decode, const unsigned char *line, unsigned char *block)
{
    static unsigned char sound_block[BYTES_PER_LINE];
    // The initializer also fills sound_block. Being static it runs once, before the first
    // comparison, though one test calls this function for 16 * 65536 lines on each path.
    static const bool sound_decoded = model_block(SOUND_LINE, sound_block) == 0;
    EXPECT_TRUE(sound_decoded);
    unsigned char first[2 * HEXDUMP_LINE_BYTES], second[2 * HEXDUMP_LINE_BYTES];
    std::memcpy(first, line, HEXDUMP_LINE_BYTES);
    std::memcpy(first + HEXDUMP_LINE_BYTES, SOUND_LINE.data(), HEXDUMP_LINE_BYTES);
    std::memcpy(second, SOUND_LINE.data(), HEXDUMP_LINE_BYTES);
    std::memcpy(second + HEXDUMP_LINE_BYTES, line, HEXDUMP_LINE_BYTES);
    unsigned char blocks_first[32], blocks_second[32];
    const size_t decoded_first = decode(first, 2, blocks_first);
    const size_t decoded_second = decode(second, 2, blocks_second);
    // The sound line's blocks are held against the model, the tested line's only against each
    // other, from one lane to the other. Whether that block is right is for the caller to check.
    if (decoded_first == 2 && decoded_second == 2 &&
        std::memcmp(blocks_first + 16, sound_block, 16) == 0 &&
        std::memcmp(blocks_second, sound_block, 16) == 0 &&
        std::memcmp(blocks_first, blocks_second + 16, 16) == 0) {
        std::memcpy(block, blocks_first, 16);
        return true;
    }
    // A refused line stops the run at itself: after 0 lines when it comes first, after 1 when it
    // comes second. The caller's block isn't written then, so it may be read only after true.
    if (decoded_first == 0 && decoded_second == 1 && std::memcmp(blocks_second, sound_block, 16) == 0)
        return false;
    // Any other outcome is recorded as a failure even where the caller expects false. Counts of 2
    // and 2 here mean that both lines were decoded but a block was wrong.
    ADD_FAILURE() << "a run of two stopped at line " << decoded_first << " and " << decoded_second;
    return false;
}


} // namespace

TEST(Decoder, EveryPairMatchesSscanf)
{
    const std::string base = well_formed_line(0);
    unsigned char base_block[BYTES_PER_LINE];
    ASSERT_EQ(model_block(base, base_block), 0);
    for (int c0 = 0; c0 < 256; c0++) {
        for (int c1 = 0; c1 < 256; c1++) {
            // Both values start from 0x5A, so the comparison below also shows whether a pair
            // without a number left its value alone.
            unsigned char expected = 0x5A;
            const bool converted = sscanf_pair(c0, c1, &expected);

            unsigned char value = 0x5A;
            ASSERT_EQ(convert_pair(c0, c1, &value), converted) << "pair " << c0 << "," << c1;
            ASSERT_EQ(value, expected) << "pair " << c0 << "," << c1;

            // The same pair inside a line, at a column that varies with it,
            // through the decoder's fast path and its fallback.
            std::string line = base;
            // For c0 = 1 and c1 = 12 this is 19 % 16 = 3. Over the 256 values of c1 each column
            // gets 16 pairs, which is far quicker than every pair at every column.
            const size_t k = static_cast<size_t>(c0 * 7 + c1) % BYTES_PER_LINE;
            line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k] = static_cast<char>(c0);
            line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k + 1] = static_cast<char>(c1);
            unsigned char block[BYTES_PER_LINE];
            unsigned char reference[BYTES_PER_LINE];
            std::memcpy(reference, base_block, BYTES_PER_LINE);
            ASSERT_EQ(decode_hexdump_line(as_bytes(line), block), converted ? 0 : 1);
            // In a block a pair without a number is 0x00, although convert_pair left the 0x5A in
            // place. The other bytes are the base line's, so a change that spills into a neighbour
            // is found too.
            reference[k] = converted ? expected : 0x00;
            ASSERT_EQ(std::memcmp(block, reference, BYTES_PER_LINE), 0)
                << "pair " << c0 << "," << c1 << " at " << k;
        }
    }
}

TEST(Decoder, FastPathsMatchSscanfOnEveryPairAtEveryColumn)
{
    // Each path's line decoder, and its run decoder on the line in a run of
    // two, beside a sound line.
    std::vector<std::pair<std::string, std::function<bool(const unsigned char *, unsigned char *)>>>
        paths;
    for (const decoder_path *path : supported_decoder_paths()) {
        paths.push_back({path->name, path->decode_pairs});
        paths.push_back({std::string(path->name) + " lines",
                         [path](const unsigned char *line, unsigned char *block) {
                             return in_runs_of_two(path->decode_lines, line, block);
                         }});
    }
    const std::string base = well_formed_line(1);
    unsigned char reference[BYTES_PER_LINE];
    ASSERT_EQ(model_block(base, reference), 0);
    for (const auto &[name, decode] : paths) {
        for (size_t k = 0; k < BYTES_PER_LINE; k++) {
            for (int c0 = 0; c0 < 256; c0++) {
                for (int c1 = 0; c1 < 256; c1++) {
                    std::string line = base;
                    line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k] = static_cast<char>(c0);
                    line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k + 1] = static_cast<char>(c1);
                    unsigned char expected[BYTES_PER_LINE];
                    std::memcpy(expected, reference, BYTES_PER_LINE);
                    // A fast path takes hex digits only. It must refuse ' 7' as well, which sscanf
                    // reads as 7, and leave such a pair to the fallback.
                    const bool digits = is_hex_digit(c0) && is_hex_digit(c1);
                    if (digits) {
                        ASSERT_TRUE(sscanf_pair(c0, c1, &expected[k]));
                    }
                    unsigned char block[BYTES_PER_LINE];
                    ASSERT_EQ(decode(as_bytes(line), block), digits)
                        << name << " pair " << c0 << "," << c1 << " at " << k;
                    // After a refusal nothing is asked of the block, which may not have been
                    // written at all.
                    if (digits) {
                        ASSERT_EQ(std::memcmp(block, expected, BYTES_PER_LINE), 0)
                            << name << " pair " << c0 << "," << c1 << " at " << k;
                    }
                }
            }
        }
    }
}

TEST(Decoder, DocumentedPairs)
{
    // A minus leaves the low eight bits of the negative number: -1 gives 256 - 1 = 0xFF and -F
    // gives 256 - 15 = 0xF1.
    const struct {
        char c0, c1;
        int value; // -1: no number
    } cases[] = {
        {'3', 'F', 0x3F}, {'3', 'f', 0x3F}, {'0', '7', 0x07}, {'7', ' ', 0x07},
        {' ', '7', 0x07}, {'+', '7', 0x07}, {'-', '1', 0xFF}, {'-', 'F', 0xF1},
        {'0', 'x', 0x00}, {'0', 'X', 0x00}, {'7', '\0', 0x07}, {' ', ' ', -1},
        {'+', ' ', -1},   {'-', 'x', -1},   {'z', 'z', -1},   {'x', '0', -1},
        {'\0', '7', -1},
    };
    for (const auto &c : cases) {
        unsigned char value = 0x5A;
        EXPECT_EQ(convert_pair(c.c0, c.c1, &value), c.value >= 0) << c.c0 << c.c1;
        EXPECT_EQ(value, c.value >= 0 ? c.value : 0x5A) << c.c0 << c.c1;
    }
}

TEST(Decoder, NoNumberPairsGiveZeroAndAreCounted)
{
    // Earlier pairs that did convert must not leak into later ones.
    std::string line = make_hexdump(std::string(16, '\x41'));
    // Pairs 1 and 4 follow pairs that converted, and 15 is the last. A value left over from a
    // neighbour would show as 0x41 where 0x00 is due.
    const size_t blanks[] = {1, 4, 15};
    for (size_t k : blanks) {
        line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k] = ' ';
        line[FIRST_PAIR_COLUMN + PAIR_STRIDE * k + 1] = ' ';
    }
    unsigned char block[BYTES_PER_LINE];
    EXPECT_EQ(decode_hexdump_line(as_bytes(line), block), 3);
    for (size_t k = 0; k < BYTES_PER_LINE; k++) {
        const bool blank = k == 1 || k == 4 || k == 15;
        EXPECT_EQ(block[k], blank ? 0x00 : 0x41) << k;
    }
}

TEST(Decoder, CaseAndUnreadColumnsDontMatter)
{
    const std::string bytes = random_bytes(16, 7);
    const std::string upper = make_hexdump(bytes, true);
    const std::string lower = make_hexdump(bytes, false);
    // Makes sure that the bytes give at least one digit from a to f, without which case wouldn't
    // be tested.
    ASSERT_NE(upper, lower);
    unsigned char expected[BYTES_PER_LINE];
    unsigned char block[BYTES_PER_LINE];
    ASSERT_EQ(decode_hexdump_line(as_bytes(upper), expected), 0);
    ASSERT_EQ(std::memcmp(expected, bytes.data(), BYTES_PER_LINE), 0);
    ASSERT_EQ(decode_hexdump_line(as_bytes(lower), block), 0);
    ASSERT_EQ(std::memcmp(block, expected, BYTES_PER_LINE), 0);

    for (size_t column = 0; column < HEXDUMP_LINE_BYTES - 1; column++) {
        // Among the pairs' columns, remainders 0 and 1 are the two digits. Remainder 2 is the
        // column after them, which isn't read and so is changed below like those outside the
        // pairs.
        const bool pair_column = column >= FIRST_PAIR_COLUMN &&
                                 column < FIRST_PAIR_COLUMN + PAIR_STRIDE * BYTES_PER_LINE &&
                                 (column - FIRST_PAIR_COLUMN) % PAIR_STRIDE != 2;
        if (pair_column)
            continue;
        for (int c = 0; c < 256; c++) {
            if (c == '\n')
                continue;
            std::string line = upper;
            line[column] = static_cast<char>(c);
            ASSERT_EQ(decode_hexdump_line(as_bytes(line), block), 0);
            ASSERT_EQ(std::memcmp(block, expected, BYTES_PER_LINE), 0) << column << " " << c;
        }
    }
}

TEST(Decoder, SaysWhichFastPathItTakes)
{
    // CI runs the suite on a processor without SSSE3 and checks this line.
    std::printf("decoder fast path in use: %s\n", decoder_path_name());
    const char *forced = std::getenv("UNHEXDUMP_DECODER");
#ifdef UNHEXDUMP_FORCED_DECODER
    // A value set in the environment wins: the built-in one is used only when that is missing or
    // empty.
    if (forced == nullptr || forced[0] == '\0')
        forced = UNHEXDUMP_FORCED_DECODER;
#endif
    if (forced != nullptr && forced[0] != '\0')
        EXPECT_STREQ(decoder_path_name(), forced);
    else
        EXPECT_STREQ(decoder_path_name(), (*supported_decoder_paths().begin())->name)
            << "the first path of the table that this processor runs";
    EXPECT_EQ(&chosen_decoder_path(), &chosen_decoder_path());
    // The tests of full rows take the table's last entry as their reference, so the portable path
    // has to stay last.
    EXPECT_STREQ(DECODER_PATHS[DECODER_PATH_COUNT - 1].name, "portable");
}

TEST(Decoder, RunsStopAtTheFirstLineWithAnotherPair)
{
    std::vector<std::pair<const char *, run_decoder *>> paths = {{"chosen", decode_digit_lines}};
    for (const decoder_path *path : supported_decoder_paths())
        paths.push_back({path->name, path->decode_lines});
    const size_t lines = 40;
    const std::string data = random_bytes(16 * lines, 9);
    const std::string clean = make_hexdump(data);
    // The line that holds another pair, and the pair: lines before it are
    // decoded, and nothing is read of it or after it as a block.
    const struct {
        size_t line;
        const char *pair;
    } cases[] = {{0, "zz"}, {1, " 7"}, {17, "+1"}, {38, "-F"}, {39, "g0"}, {lines, nullptr}};
    for (const auto &[name, decode] : paths) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(name) + ", other pair on line " + std::to_string(c.line));
            std::string text = clean;
            if (c.pair != nullptr)
                text.replace(72 * c.line + FIRST_PAIR_COLUMN + PAIR_STRIDE * (c.line % 16), 2, c.pair);
            std::string blocks(16 * lines, '\x5A');
            const size_t decoded = decode(as_bytes(text), lines,
                                          reinterpret_cast<unsigned char *>(blocks.data()));
            // The count is also the index of the line that stopped the run, or 40 if none did.
            // Only the blocks before it are compared.
            EXPECT_EQ(decoded, c.line);
            EXPECT_EQ(blocks.substr(0, 16 * decoded), data.substr(0, 16 * decoded));
        }
        // An empty run decodes nothing.
        EXPECT_EQ(decode(as_bytes(clean), 0, nullptr), 0u) << name;
    }
}
