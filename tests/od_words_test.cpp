// SPDX-License-Identifier: MIT
// od's seven-digit offsets read as octal and as decimal, and its padded
// last word: sizes from 1 to 256 bytes, of zeros (which od squeezes) and of
// bytes whose last word's tail is zero, in words of 2, 4 and 8 with -A d
// and -A o, come back as their bytes or are refused, never as other bytes;
// with -A x they always come back. Read in process, as the one read of a
// new output copies them.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dump_support.h"
#include "layouts/layout.h"
#include "test_support.h"

namespace {

TEST(OdWords, ComeBackOrAreRefusedNeverAsOtherBytes)
{
    if (std::system("command -v od >/dev/null") != 0)
        GTEST_SKIP() << "od not found";
    const unsigned seed = 113;
    dump_layout layout = OD_LAYOUT;
    layout.order = ORDER_LITTLE;
    const char *const commands[] = {"od -A d -t x2", "od -A o -t x4", "od -A d -t x4",
                                    "od -A o -t x8", "od -A d -t x8", "od -A x -t x4"};
    for (size_t size : {1, 2, 3, 6, 12, 14, 16, 18, 20, 26, 30, 32, 256}) {
        for (const bool zeros : {true, false}) {
            std::string bytes(size, '\0');
            if (!zeros) {
                bytes = random_bytes(size - size % 8, seed + static_cast<unsigned>(size));
                for (char &c : bytes)
                    if (c == '\0')
                        c = '\1';
                bytes += std::string(size % 8, '\0');
            }
            const std::string name = temporary_file(bytes);
            for (const char *command : commands) {
                std::string dump;
                for (const std::string &line : lines_of(std::string(command) + " " + name))
                    dump += line + "\n";
                const checked_dump checked = check_dump(dump, &layout, {});
                const std::string what = std::string(command) + " of " + std::to_string(size) +
                                         (zeros ? " zeros" : " bytes, seed " + std::to_string(seed));
                if (checked.result == ALL_LINES_WELL_FORMED)
                    EXPECT_EQ(checked.copy, bytes) << what << ": other bytes with no message";
                else if (std::string(command).rfind("od -A x", 0) == 0)
                    ADD_FAILURE() << what << ": refused: " << checked.messages;
            }
            unlink(name.c_str());
        }
    }
}

} // namespace
