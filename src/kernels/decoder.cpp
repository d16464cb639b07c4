// SPDX-License-Identifier: MIT
#include "kernels/decoder.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kernels/decoder_paths.h"
#include "kernels/hex_digits.h"
#include "kernels/hexdump_format.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNHEXDUMP_HAVE_SSSE3 1
#else
#define UNHEXDUMP_HAVE_SSSE3 0
#endif

#if UNHEXDUMP_HAVE_SSSE3
#include <immintrin.h>
#endif

namespace {

// The value of every pair of two hexadecimal digits, marked with IS_A_PAIR,
// indexed by the first character plus 256 times the second; 0 for any other
// pair, which convert_pair then handles. One lookup per byte, where SSSE3 is
// missing. Only the 22 x 22 digit pairs are set, which keeps the table within
// what every compiler evaluates at compile time.
constexpr unsigned short IS_A_PAIR = 0x100;

constexpr std::array<unsigned short, 65536> make_pair_table()
{
    constexpr char digits[] = "0123456789ABCDEFabcdef";
    std::array<unsigned short, 65536> table{};
    for (const unsigned char high : std::string_view(digits))
        for (const unsigned char low : std::string_view(digits))
            table[high | low << 8] =
                static_cast<unsigned short>(IS_A_PAIR | DIGIT_VALUE[high] << 4 | DIGIT_VALUE[low]);
    return table;
}

constexpr std::array<unsigned short, 65536> PAIR_VALUE = make_pair_table();

// White space as isspace() sees it in the C locale, which the tool never leaves.
bool is_space(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

bool convert_pair(unsigned char c0, unsigned char c1, unsigned char *value)
{
    const unsigned char text[3] = {c0, c1, 0};
    const unsigned char *p = text;

    // White space doesn't count toward the width of 2, but the text holds
    // only two characters, so the width never stops the conversion early.
    while (is_space(*p))
        p++;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (!is_hex_digit(*p))
        return false;

    // "0x" is a prefix with no digits after it, so the 0 alone is the number,
    // as the scanf family has it; the zero byte at text[2] ends every number.
    unsigned result = 0;
    while (is_hex_digit(*p))
        result = result * 16 + DIGIT_VALUE[*p++];

    *value = static_cast<unsigned char>(negative ? 0u - result : result);
    return true;
}

namespace {

bool decode_digit_pairs_portable(const unsigned char *line, unsigned char *block)
{
    const unsigned char *pair = line + FIRST_PAIR_COLUMN;
    unsigned flags = IS_A_PAIR;
    unsigned char values[BYTES_PER_LINE];
    for (size_t k = 0; k < BYTES_PER_LINE; k++, pair += PAIR_STRIDE) {
        const unsigned short entry = PAIR_VALUE[pair[0] | pair[1] << 8];
        flags &= entry;
        values[k] = static_cast<unsigned char>(entry);
    }
    std::memcpy(block, values, BYTES_PER_LINE);
    return (flags & IS_A_PAIR) != 0;
}

#if UNHEXDUMP_HAVE_SSSE3

// A shuffle that moves byte 3k + first of the 48 pair bytes, if it lies in
// the 16 that vector part holds, into lane k; other lanes become 0.
struct shuffle_mask {
    alignas(16) char lanes[16];
};

constexpr shuffle_mask pair_byte_shuffle(int part, int first)
{
    shuffle_mask mask{};
    for (int k = 0; k < 16; k++) {
        const int index = 3 * k + first - 16 * part;
        mask.lanes[k] = index >= 0 && index < 16 ? static_cast<char>(index) : static_cast<char>(0x80);
    }
    return mask;
}

constexpr shuffle_mask HIGH_SHUFFLES[3] = {pair_byte_shuffle(0, 0), pair_byte_shuffle(1, 0),
                                           pair_byte_shuffle(2, 0)};
constexpr shuffle_mask LOW_SHUFFLES[3] = {pair_byte_shuffle(0, 1), pair_byte_shuffle(1, 1),
                                          pair_byte_shuffle(2, 1)};

__attribute__((target("ssse3"), always_inline)) inline __m128i gather(const __m128i parts[3],
                                                const shuffle_mask masks[3])
{
    __m128i lanes = _mm_setzero_si128();
    for (int part = 0; part < 3; part++)
        lanes = _mm_or_si128(lanes, _mm_shuffle_epi8(parts[part], _mm_load_si128(
                                                         reinterpret_cast<const __m128i *>(
                                                             masks[part].lanes))));
    return lanes;
}

// The digit value of each byte, and in *valid all ones where it is a digit.
__attribute__((target("ssse3"), always_inline)) inline __m128i digit_values(__m128i text, __m128i *valid)
{
    const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    *valid = _mm_or_si128(is_digit, is_letter);
    return _mm_or_si128(_mm_and_si128(digit, is_digit),
                        _mm_and_si128(_mm_add_epi8(letter, _mm_set1_epi8(10)), is_letter));
}

// Inlined into the loop over a run of lines, so that its constants are
// loaded once per run rather than once per line.
__attribute__((target("ssse3"), always_inline)) inline bool
decode_line_ssse3(const unsigned char *line, unsigned char *block)
{
    const unsigned char *pairs = line + FIRST_PAIR_COLUMN;
    const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 32))};
    __m128i high_valid, low_valid;
    const __m128i high = digit_values(gather(parts, HIGH_SHUFFLES), &high_valid);
    const __m128i low = digit_values(gather(parts, LOW_SHUFFLES), &low_valid);
    // The high values are below 16, so the 16-bit shift moves no bit across a byte.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(block),
                     _mm_or_si128(_mm_slli_epi16(high, 4), low));
    return _mm_movemask_epi8(_mm_and_si128(high_valid, low_valid)) == 0xFFFF;
}

__attribute__((target("ssse3"))) bool decode_digit_pairs_ssse3(const unsigned char *line,
                                                                unsigned char *block)
{
    return decode_line_ssse3(line, block);
}

__attribute__((target("ssse3"))) size_t decode_digit_lines_ssse3(const unsigned char *lines,
                                                                  size_t count,
                                                                  unsigned char *blocks)
{
    size_t done = 0;
    for (; done < count; done++)
        if (!decode_line_ssse3(lines + done * HEXDUMP_LINE_BYTES, blocks + done * BYTES_PER_LINE))
            break;
    return done;
}

// digit_values on two lines at once, one in each 128-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i digit_values_avx2(__m256i text,
                                                                               __m256i *valid)
{
    const __m256i digit = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(text, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i is_letter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    *valid = _mm256_or_si256(is_digit, is_letter);
    return _mm256_or_si256(_mm256_and_si256(digit, is_digit),
                           _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), is_letter));
}

__attribute__((target("avx2"))) size_t decode_digit_lines_avx2(const unsigned char *lines,
                                                                size_t count,
                                                                unsigned char *blocks)
{
    // The SSSE3 shuffles, the same in both lanes: the low lane holds a line,
    // the high lane the next, and their two blocks lie side by side.
    __m256i high_shuffles[3], low_shuffles[3];
    for (int part = 0; part < 3; part++) {
        high_shuffles[part] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(HIGH_SHUFFLES[part].lanes)));
        low_shuffles[part] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(LOW_SHUFFLES[part].lanes)));
    }
    size_t done = 0;
    for (; done + 2 <= count; done += 2) {
        const unsigned char *first = lines + done * HEXDUMP_LINE_BYTES + FIRST_PAIR_COLUMN;
        const unsigned char *second = first + HEXDUMP_LINE_BYTES;
        __m256i high = _mm256_setzero_si256(), low = _mm256_setzero_si256();
        for (int part = 0; part < 3; part++) {
            const __m256i both = _mm256_inserti128_si256(
                _mm256_castsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + 16 * part))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + 16 * part)), 1);
            high = _mm256_or_si256(high, _mm256_shuffle_epi8(both, high_shuffles[part]));
            low = _mm256_or_si256(low, _mm256_shuffle_epi8(both, low_shuffles[part]));
        }
        __m256i high_valid, low_valid;
        high = digit_values_avx2(high, &high_valid);
        low = digit_values_avx2(low, &low_valid);
        // A line of the two with another pair is settled below, one at a time.
        if (static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(high_valid, low_valid))) !=
            0xFFFFFFFFu)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(blocks + done * BYTES_PER_LINE),
                            _mm256_or_si256(_mm256_slli_epi16(high, 4), low));
    }
    return done + decode_digit_lines_ssse3(lines + done * HEXDUMP_LINE_BYTES, count - done,
                                           blocks + done * BYTES_PER_LINE);
}

bool cpu_has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpu_has_ssse3()
{
    // Called from a static initializer, possibly before the library's own.
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

#endif

bool always()
{
    return true;
}

size_t decode_digit_lines_portable(const unsigned char *lines, size_t count, unsigned char *blocks)
{
    size_t done = 0;
    for (; done < count; done++)
        if (!decode_digit_pairs_portable(lines + done * HEXDUMP_LINE_BYTES,
                                         blocks + done * BYTES_PER_LINE))
            break;
    return done;
}

} // namespace

// The one list of the decoder paths and their names.
constexpr decoder_path DECODER_PATHS[] = {
#if UNHEXDUMP_HAVE_SSSE3
    // Two lines at a time for runs; a lone line takes the SSSE3 code.
    {"avx2", cpu_has_avx2, decode_digit_pairs_ssse3, decode_digit_lines_avx2,
     strict_decoded_lines_passing_avx2, full_rows_by_avx2},
    {"ssse3", cpu_has_ssse3, decode_digit_pairs_ssse3, decode_digit_lines_ssse3,
     strict_decoded_lines_passing_sse2, full_rows_by_ssse3},
#endif
    {"portable", always, decode_digit_pairs_portable, decode_digit_lines_portable,
     strict_decoded_lines_passing_plain, full_rows_by_table},
};
const size_t DECODER_PATH_COUNT = sizeof DECODER_PATHS / sizeof DECODER_PATHS[0];
static_assert(sizeof DECODER_PATHS / sizeof DECODER_PATHS[0] <= decoder_path_list::CAPACITY);

decoder_path_list supported_decoder_paths()
{
    decoder_path_list list = {};
    for (const decoder_path &path : DECODER_PATHS)
        if (path.supported())
            list.paths[list.count++] = &path;
    return list;
}

#ifdef UNHEXDUMP_FORCED_DECODER
constexpr bool is_decoder_path(std::string_view name)
{
    for (const decoder_path &path : DECODER_PATHS)
        if (name == path.name)
            return true;
    return false;
}
static_assert(is_decoder_path(UNHEXDUMP_FORCED_DECODER),
              "UNHEXDUMP_DECODER names no decoder path of this processor family: "
              "see DECODER_PATHS in src/kernels/decoder.cpp");
#endif

// The one place where the path is chosen, once, at start-up: the first
// this processor supports, or the one the environment variable
// UNHEXDUMP_DECODER names (else the build's -DUNHEXDUMP_DECODER), if it
// supports that. An empty value names none.
namespace {

const char *forced_decoder_path()
{
    const char *name = std::getenv("UNHEXDUMP_DECODER");
    if (name != nullptr && name[0] != '\0')
        return name;
#ifdef UNHEXDUMP_FORCED_DECODER
    return UNHEXDUMP_FORCED_DECODER;
#else
    return nullptr;
#endif
}

const char *const FORCED_PATH = forced_decoder_path();

const decoder_path *choose_decoder_path()
{
    for (const decoder_path &path : DECODER_PATHS) {
        if (FORCED_PATH != nullptr) {
            if (std::string_view(path.name) == FORCED_PATH)
                return path.supported() ? &path : nullptr;
        } else if (path.supported()) {
            return &path;
        }
    }
    return nullptr;
}

// Where the forced path is missing, the process ends at start-up (main),
// before any line is decoded; until then the portable one stands in.
const decoder_path *const CHOSEN_PATH = choose_decoder_path();
const decoder_path &PATH_IN_USE =
    CHOSEN_PATH != nullptr ? *CHOSEN_PATH : DECODER_PATHS[DECODER_PATH_COUNT - 1];

} // namespace

const char *decoder_path_missing()
{
    return CHOSEN_PATH == nullptr ? FORCED_PATH : nullptr;
}

const decoder_path &chosen_decoder_path()
{
    return PATH_IN_USE;
}

size_t decode_digit_lines(const unsigned char *lines, size_t count, unsigned char *blocks)
{
    return PATH_IN_USE.decode_lines(lines, count, blocks);
}

size_t strict_decoded_lines_passing(offset_reference *reference, const unsigned char *lines,
                                    const unsigned char *blocks, size_t count,
                                    int64_t first_line_number)
{
    return PATH_IN_USE.judge_decoded_lines(reference, lines, blocks, count, first_line_number);
}

const char *decoder_path_name()
{
    return PATH_IN_USE.name;
}

int decode_hexdump_line(const unsigned char *line, unsigned char *block)
{
    if (PATH_IN_USE.decode_pairs(line, block))
        return 0;

    // Some pair isn't two digits: blanks, a sign, or no number at all.
    int non_hex = 0;
    const unsigned char *pair = line + FIRST_PAIR_COLUMN;
    for (size_t k = 0; k < BYTES_PER_LINE; k++, pair += PAIR_STRIDE) {
        block[k] = 0;
        if (!convert_pair(pair[0], pair[1], &block[k]))
            non_hex++;
    }
    return non_hex;
}
