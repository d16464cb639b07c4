// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Rows as long as these are read; a longer line is no row of any layout.
constexpr size_t MAX_ROW_BYTES = 8192;
constexpr size_t LONGEST_ROW_LINE = 32768; // its line end included
