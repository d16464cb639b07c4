// SPDX-License-Identifier: MIT
// The lane operations the full rows' kernels are written in, once for a
// row of 16 lanes (__m128i, SSSE3) and once for two rows, one in each half
// (__m256i, AVX2): a kernel written in them reads one row a step or two.
// Every operation acts on each half alone, as the two rows are.
//
// Internal to the kernels' files, each of which sets its instruction set
// by a pragma before it includes this (its functions have no target of
// their own), so each file gets its own copy of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace {

// The rows a register of type V holds.
template <typename V> constexpr size_t ROWS_OF = sizeof(V) / 16;

// 16 lanes, in each half of V.
template <typename V> V repeated(__m128i lanes);
template <> inline __m128i repeated<__m128i>(__m128i lanes) { return lanes; }
template <typename V> V repeated(const unsigned char (&lanes)[16])
{
    return repeated<V>(_mm_load_si128(reinterpret_cast<const __m128i *>(lanes)));
}
template <typename V> V every_lane(char value) { return repeated<V>(_mm_set1_epi8(value)); }
template <typename V> V every_word64(uint64_t value)
{
    return repeated<V>(_mm_set1_epi64x(static_cast<long long>(value)));
}

// Two 64-bit words for each of ROWS_OF<V> rows, the low one first.
template <typename V> V words_of_rows(const uint64_t *words);
template <> inline __m128i words_of_rows<__m128i>(const uint64_t *words)
{
    return _mm_set_epi64x(static_cast<long long>(words[1]), static_cast<long long>(words[0]));
}

// 16 characters from each of ROWS_OF<V> rows, stride apart.
template <typename V> V rows_at(const char *first, size_t stride);
template <> inline __m128i rows_at<__m128i>(const char *first, size_t)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(first));
}

// The rows' 16 bytes, each row's row_bytes apart (the later row's store
// overwrites what lies past the earlier's bytes).
inline void store_rows(unsigned char *out, size_t, __m128i rows)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), rows);
}

// The lanes each row's 16 bits of a mask show, one row a 16 bits.
inline uint32_t lane_bits(__m128i lanes) { return static_cast<uint32_t>(_mm_movemask_epi8(lanes)); }
// Every lane all ones; no lane with any bit.
inline bool all_lanes(__m128i lanes) { return lane_bits(lanes) == 0xFFFF; }
inline bool no_lane(__m128i lanes) { return lane_bits(lanes) == 0; }
// The 16 bits of a row's lanes, in each row's 16 bits of lane_bits.
template <typename V> constexpr uint32_t each_row(uint32_t bits)
{
    return ROWS_OF<V> == 1 ? bits : bits | bits << 16;
}

inline __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i but_not(__m128i a, __m128i not_b) { return _mm_andnot_si128(not_b, a); }
inline __m128i differ(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
inline __m128i equal8(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
inline __m128i equal32(__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); }
inline __m128i above32(__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); }
inline __m128i least8(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
inline __m128i plus8(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
inline __m128i less8(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
inline __m128i less32(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
inline __m128i plus64(__m128i a, __m128i b) { return _mm_add_epi64(a, b); }
inline __m128i less64(__m128i a, __m128i b) { return _mm_sub_epi64(a, b); }
inline __m128i picked(__m128i lanes, __m128i from) { return _mm_shuffle_epi8(lanes, from); }
// Each lane takes the one before it (the first 0), or after it (the last 0).
inline __m128i from_before(__m128i lanes) { return _mm_slli_si128(lanes, 1); }
inline __m128i from_after(__m128i lanes) { return _mm_srli_si128(lanes, 1); }
// Each lane takes the next of its cell of LANES lanes (4, 8 or 16), the
// cell's last 0; or the one before it, the cell's first 0.
template <size_t LANES> __m128i from_after_in_cell(__m128i lanes)
{
    static_assert(LANES == 4 || LANES == 8 || LANES == 16);
    if constexpr (LANES == 4)
        return _mm_srli_epi32(lanes, 8);
    else if constexpr (LANES == 8)
        return _mm_srli_epi64(lanes, 8);
    else
        return _mm_srli_si128(lanes, 1);
}
template <size_t LANES> __m128i from_before_in_cell(__m128i lanes)
{
    if constexpr (LANES == 4)
        return _mm_slli_epi32(lanes, 8);
    else if constexpr (LANES == 8)
        return _mm_slli_epi64(lanes, 8);
    else
        return _mm_slli_si128(lanes, 1);
}
// The lanes of low and then high, one on: each lane of low takes the next,
// its last high's first; or each of high the one before, its first low's last.
inline __m128i from_after_into(__m128i high, __m128i low) { return _mm_alignr_epi8(high, low, 1); }
inline __m128i from_before_into(__m128i high, __m128i low) { return _mm_alignr_epi8(high, low, 15); }
// Pairs of unsigned bytes by signed weights into 16 bits; pairs of those into 32.
inline __m128i weighed_pairs8(__m128i bytes, __m128i weights) { return _mm_maddubs_epi16(bytes, weights); }
inline __m128i weighed_pairs16(__m128i words, __m128i weights) { return _mm_madd_epi16(words, weights); }
inline __m128i pair_sums32(__m128i a, __m128i b) { return _mm_hadd_epi32(a, b); }
inline __m128i packed16(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
inline __m128i packed8(__m128i a, __m128i b) { return _mm_packus_epi16(a, b); }
// The sums of each 8 bytes, in 64 bits.
inline __m128i byte_sums64(__m128i a) { return _mm_sad_epu8(a, _mm_setzero_si128()); }
inline __m128i low32_products(__m128i a, __m128i b) { return _mm_mul_epu32(a, b); }
template <int BITS> __m128i shifted_down64(__m128i a) { return _mm_srli_epi64(a, BITS); }
template <int BITS> __m128i shifted_up64(__m128i a) { return _mm_slli_epi64(a, BITS); }
inline __m128i low_halves32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
// The 32-bit lanes of each 16 lanes' group, each from the one its index names.
template <int A, int B, int C, int D> __m128i words32_from(__m128i a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(D, C, B, A)); }
inline __m128i low_halves64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
inline __m128i high_halves64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }

// A file whose pragma sets AVX2 defines LANE_OPS_AVX2 before it includes this.
#ifdef LANE_OPS_AVX2
template <> inline __m256i repeated<__m256i>(__m128i lanes) { return _mm256_broadcastsi128_si256(lanes); }
template <> inline __m256i words_of_rows<__m256i>(const uint64_t *words)
{
    return _mm256_set_epi64x(static_cast<long long>(words[3]), static_cast<long long>(words[2]),
                             static_cast<long long>(words[1]), static_cast<long long>(words[0]));
}
template <> inline __m256i rows_at<__m256i>(const char *first, size_t stride)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + stride)), 1);
}
inline void store_rows(unsigned char *out, size_t row_bytes, __m256i rows)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(rows));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + row_bytes), _mm256_extracti128_si256(rows, 1));
}
// Two rows' 16 lanes, the first in the low half.
inline __m256i joined_rows(__m128i first, __m128i second)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}
inline uint32_t lane_bits(__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }
inline bool all_lanes(__m256i lanes) { return lane_bits(lanes) == UINT32_MAX; }
inline bool no_lane(__m256i lanes) { return _mm256_testz_si256(lanes, lanes) != 0; }

inline __m256i both(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i but_not(__m256i a, __m256i not_b) { return _mm256_andnot_si256(not_b, a); }
inline __m256i differ(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
inline __m256i equal8(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
inline __m256i equal32(__m256i a, __m256i b) { return _mm256_cmpeq_epi32(a, b); }
inline __m256i above32(__m256i a, __m256i b) { return _mm256_cmpgt_epi32(a, b); }
inline __m256i least8(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
inline __m256i plus8(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
inline __m256i less8(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
inline __m256i less32(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
inline __m256i plus64(__m256i a, __m256i b) { return _mm256_add_epi64(a, b); }
inline __m256i less64(__m256i a, __m256i b) { return _mm256_sub_epi64(a, b); }
inline __m256i picked(__m256i lanes, __m256i from) { return _mm256_shuffle_epi8(lanes, from); }
inline __m256i from_before(__m256i lanes) { return _mm256_bslli_epi128(lanes, 1); }
inline __m256i from_after(__m256i lanes) { return _mm256_bsrli_epi128(lanes, 1); }
template <size_t LANES> __m256i from_after_in_cell(__m256i lanes)
{
    if constexpr (LANES == 4)
        return _mm256_srli_epi32(lanes, 8);
    else if constexpr (LANES == 8)
        return _mm256_srli_epi64(lanes, 8);
    else
        return _mm256_bsrli_epi128(lanes, 1);
}
template <size_t LANES> __m256i from_before_in_cell(__m256i lanes)
{
    if constexpr (LANES == 4)
        return _mm256_slli_epi32(lanes, 8);
    else if constexpr (LANES == 8)
        return _mm256_slli_epi64(lanes, 8);
    else
        return _mm256_bslli_epi128(lanes, 1);
}
inline __m256i from_after_into(__m256i high, __m256i low) { return _mm256_alignr_epi8(high, low, 1); }
inline __m256i from_before_into(__m256i high, __m256i low) { return _mm256_alignr_epi8(high, low, 15); }
inline __m256i weighed_pairs8(__m256i bytes, __m256i weights) { return _mm256_maddubs_epi16(bytes, weights); }
inline __m256i weighed_pairs16(__m256i words, __m256i weights) { return _mm256_madd_epi16(words, weights); }
inline __m256i pair_sums32(__m256i a, __m256i b) { return _mm256_hadd_epi32(a, b); }
inline __m256i packed16(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }
inline __m256i packed8(__m256i a, __m256i b) { return _mm256_packus_epi16(a, b); }
inline __m256i byte_sums64(__m256i a) { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }
inline __m256i low32_products(__m256i a, __m256i b) { return _mm256_mul_epu32(a, b); }
template <int BITS> __m256i shifted_down64(__m256i a) { return _mm256_srli_epi64(a, BITS); }
template <int BITS> __m256i shifted_up64(__m256i a) { return _mm256_slli_epi64(a, BITS); }
inline __m256i low_halves32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
template <int A, int B, int C, int D> __m256i words32_from(__m256i a)
{
    return _mm256_shuffle_epi32(a, _MM_SHUFFLE(D, C, B, A));
}
inline __m256i low_halves64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
inline __m256i high_halves64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
#endif

} // namespace
