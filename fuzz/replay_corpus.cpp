// SPDX-License-Identifier: MIT
// Runs the fuzz target's checks on the files named on the command line, so
// that the seeds (and any input a fuzzer once found) are checked by every
// build, not only by the clang one that can fuzz.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    for (int n = 1; n < argc; n++) {
        std::ifstream file(argv[n], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "can't read %s\n", argv[n]);
            return 1;
        }
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        std::printf("%s: %zu bytes checked\n", argv[n], input.size());
    }
    return 0;
}
