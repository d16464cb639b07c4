// SPDX-License-Identifier: MIT
#include "dump_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "io/file_calls.h"
#include "io/kept_warnings.h"
#include "scripted_io.h"
#include "test_support.h"

// Runs producer commands and collects their output, builds test bytes, and puts a dump's text
// through the real check. In check_dump the text goes from a scripted source through the line
// reader into the check pass, whose copy lands in a temporary file that is read back at the end.
// The reader, its buffers and current_source are shared between calls, so checks can't overlap.
std::vector<std::string> lines_of(const std::string &command)
{
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // The line feed is dropped only if present: "ab\n" has length 3 and gives "ab", while an
    // unterminated last line stays whole.
    while ((length = getline(&line, &capacity, pipe)) > 0)
        lines.emplace_back(line, static_cast<size_t>(length) - (line[length - 1] == '\n'));
    std::free(line);
    pclose(pipe);
    return lines;
}

std::string capture_command(const std::string &settings, const std::string &name)
{
    return std::string(PRINT_CAPTURE) + " " + settings + " < " + name;
}

std::string temporary_file(const std::string &bytes)
{
    // A writable array, since mkstemp replaces the X's in place with the name returned below.
    char name[] = "/tmp/dump_rows_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
    return name;
}

checked_dump check_dump(const std::string &text, const dump_layout *layout,
                        const std::vector<size_t> &read_sizes)
{
    scripted_source source;
    source.data = text;
    source.read_sizes = read_sizes;
    current_source = &source;
    static unsigned char buffer[1000];
    static line_reader reader;
    line_reader_init(&reader, -1, buffer, sizeof buffer, read_scripted_source,
                     layout->longest_kept_line);
    FILE *copy_file = std::tmpfile();
    static unsigned char blocks[4096];
    block_writer copy;
    block_writer_init(&copy, &SYSTEM_FILE_CALLS, fileno(copy_file), blocks, sizeof blocks,
                      WRITER_GIVES_UP, layout->block_bytes);
    static kept_warnings kept;
    kept_warnings_init(&kept, &SYSTEM_FILE_CALLS, "/tmp");
    checked_dump checked;
    testing::internal::CaptureStdout();
    static dump_reading reading;
    layout_pass pass = check_pass_of(layout, &reading, false, &copy, &kept);
    checked.result = check_hexdump_lines(&reader, &pass, "dump.txt", &checked.lines, &checked.blocks);
    checked.messages = testing::internal::GetCapturedStdout();
    kept_warnings_release(&kept);
    // The copy was written through the descriptor, so the stream must go back to the start before
    // reading.
    std::rewind(copy_file);
    // An int, so that a byte 0xFF isn't taken for EOF.
    int c;
    while ((c = std::fgetc(copy_file)) != EOF)
        checked.copy += static_cast<char>(c);
    std::fclose(copy_file);
    return checked;
}

std::string mixed_bytes(unsigned seed)
{
    std::string letters = random_bytes(1000, seed + 1);
    // The unsigned cast keeps the remainder from being negative: 0xFF gives 255 % 26 = 21, a 'V'.
    for (char &c : letters)
        c = static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
    // The 37 bytes start the zeros off a 16-byte boundary; the total of 25167 leaves 15 bytes for
    // a last row of 16.
    return random_bytes(37, seed) + std::string(4096, '\0') + "text with blanks at the end    " +
           letters + random_bytes(20000, seed + 2) + std::string(3, '\0');
}
