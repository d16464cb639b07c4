// SPDX-License-Identifier: MIT
// Prints the name of each decoder path of the table that this processor
// runs, best first, one a line, for the benchmark to build and time each.
#include <cstdio>

#include "decoder_paths.h"

int main()
{
    for (size_t n = 0; n < DECODER_PATH_COUNT; n++)
        if (DECODER_PATHS[n].supported())
            std::puts(DECODER_PATHS[n].name);
    return 0;
}
