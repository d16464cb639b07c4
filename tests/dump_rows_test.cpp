// SPDX-License-Identifier: MIT
// The fast reading of full rows against the plain one, on every line that
// the real producers print of bytes made here, and on each of those lines
// with one character changed, cut or doubled: the same fault, or the same
// bytes and offset.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dump_rows.h"

namespace {

std::vector<std::string> lines_of(const std::string &command)
{
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, pipe)) > 0)
        lines.emplace_back(line, static_cast<size_t>(length) - (line[length - 1] == '\n'));
    std::free(line);
    pclose(pipe);
    return lines;
}

void expect_same_reading(const row_form &form, const std::string &line, const std::string &what)
{
    static parsed_line fast, plain;
    const row_fault fast_fault = read_row(form, line.data(), line.size(), &fast);
    const row_fault plain_fault = read_row_plain(form, line.data(), line.size(), &plain);
    ASSERT_EQ(fast_fault.kind, plain_fault.kind) << what << ": " << line;
    ASSERT_EQ(fast_fault.character, plain_fault.character) << what << ": " << line;
    if (plain_fault.kind != row_fault::NONE)
        return;
    ASSERT_EQ(fast.kind, plain.kind) << what << ": " << line;
    ASSERT_EQ(fast.bases, plain.bases) << what << ": " << line;
    ASSERT_EQ(fast.count, plain.count) << what << ": " << line;
    ASSERT_EQ(0, std::memcmp(fast.bytes, plain.bytes, plain.count)) << what << ": " << line;
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((plain.bases & base_bit(base)) != 0) {
            ASSERT_EQ(fast.offset[base], plain.offset[base]) << what << ": " << line;
        }
    }
}

} // namespace

TEST(DumpRows, TheFastReadingOfFullRowsReadsAsThePlainOne)
{
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    char name[] = "/tmp/dump_rows_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::string bytes;
    for (int n = 0; n < 600; n++)
        bytes += static_cast<char>((n * 37 + n / 7) & 0xFF);
    bytes += "   blanks and text    ";
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
    const char *commands[] = {"xxd", "xxd -c5 -g2", "xxd -u -g4", "xxd -c32 -g0",
                              "xxd -o 4294967200", "hexdump -C", "od -A x -t x1z",
                              "od -A o -t x1", "od -A d -t x1z -w7"};
    for (const char *command : commands) {
        const std::vector<std::string> lines = lines_of(std::string(command) + " " + name);
        ASSERT_GT(lines.size(), 2u) << command;
        row_form form;
        static parsed_line first;
        const row_grammar grammar = command[0] == 'x' ? ROWS_XXD : command[0] == 'h' ? ROWS_HD : ROWS_OD;
        ASSERT_EQ(row_fault::NONE,
                  read_first_row(grammar, lines[0].data(), lines[0].size(), &form, &first).kind)
            << command;
        for (const std::string &line : lines) {
            expect_same_reading(form, line, command);
            for (size_t at = 0; at < line.size(); at++) {
                for (char changed : {' ', '0', 'a', 'F', '.', '|', '\r'}) {
                    std::string mutated = line;
                    mutated[at] = changed;
                    expect_same_reading(form, mutated, command);
                }
                expect_same_reading(form, line.substr(0, at), command);
                expect_same_reading(form, line.substr(0, at) + line.substr(at, 1) + line.substr(at),
                                    command);
            }
        }
    }
    unlink(name);
}
