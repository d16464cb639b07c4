// SPDX-License-Identifier: MIT
// AVX2's kernel of od's decimal cells, two rows at a time: the cell
// kernel (cell_rows_kernel.h) on 32 lanes (full_row_kernels.h).
#include "kernels/full_row_kernels.h"

#if UNHEXDUMP_ROWS_X86

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

// Every function from here on is AVX2 code; what the headers above define
// keeps the target the whole build has.
// (Clang reads no GCC target pragma: it takes the same region as an
// attribute of every function in it.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#define LANE_OPS_AVX2 1

#include "kernels/cell_rows_kernel.h"

namespace {

template <cell_kind KIND, size_t... CHUNKS>
constexpr std::array<full_rows_kernel *, VECTOR_CHUNKS + 1> pair_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &cell_rows_by_vector<KIND, CHUNKS + 1, __m256i>...};
}

// By the kind's place after CELLS_U1, then by the template's chunks.
constexpr std::array<std::array<full_rows_kernel *, VECTOR_CHUNKS + 1>, 7> DECIMAL_PAIR_RUNS = {
    pair_runs<CELLS_U1>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_D1>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_U2>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_D2>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_U4>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_D4>(std::make_index_sequence<VECTOR_CHUNKS>()),
    pair_runs<CELLS_D8>(std::make_index_sequence<VECTOR_CHUNKS>()),
};
static_assert(CELLS_D8 - CELLS_U1 == 6);

} // namespace

size_t decimal_rows_by_avx2(const full_row_template &row, unsigned radix, uint64_t due,
                            const char *due_text, const unsigned char *lines, size_t stride,
                            size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    const auto &runs = DECIMAL_PAIR_RUNS[cell_kind_of(row) - CELLS_U1];
    return runs[row.chunks](row, radix, due, due_text, lines, stride, count, line_end_bytes, bytes);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

#endif
