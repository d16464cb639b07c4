// SPDX-License-Identifier: MIT
// Prints the name of each decoder path of the table that this processor
// runs, best first, one a line, for the benchmark to build and time each.
#include <cstdio>

#include "kernels/decoder_paths.h"

int main()
{
    for (const decoder_path *path : supported_decoder_paths())
        std::puts(path->name);
    return 0;
}
