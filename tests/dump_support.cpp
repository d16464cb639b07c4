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

// Builds input for dump tests and runs dumps through the check. Shell commands are run for their
// printed lines, and one such run tells the word order of hexdump. Other helpers put bytes into
// files, wrap payloads in frames and frames in a pcap file, integer by integer in a fixed byte
// order. check_dump feeds a text to the real check from memory and gathers its result, counts,
// messages and copy. Its reader, buffers and warnings are static and set up anew on each call, so
// calls must not overlap.
std::vector<std::string> lines_of(const std::string &command)
{
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // The comparison counts as 1 or 0, so "ab\n" of length 3 gives "ab", while a last line without
    // a line feed keeps its full length.
    while ((length = getline(&line, &capacity, pipe)) > 0)
        lines.emplace_back(line, static_cast<size_t>(length) - (line[length - 1] == '\n'));
    std::free(line);
    // The exit status is dropped: a command that fails shows only in the lines it didn't print.
    pclose(pipe);
    return lines;
}

std::string capture_command(const std::string &settings, const std::string &name)
{
    return std::string(PRINT_CAPTURE) + " " + settings + " < " + name;
}

std::string temporary_file(const std::string &bytes)
{
    // An array, not a pointer to the literal, because mkstemp writes the chosen name over the X's.
    char name[] = "/tmp/dump_rows_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
    return name;
}

namespace {

void put_big(std::string *out, uint32_t value, int bytes)
{
    for (int n = bytes - 1; n >= 0; n--)
        *out += static_cast<char>(value >> (8 * n) & 0xFF);
}

void put_little(std::string *out, uint32_t value, int bytes)
{
    for (int n = 0; n < bytes; n++)
        *out += static_cast<char>(value >> (8 * n) & 0xFF);
}

} // namespace

byte_order hexdump_words_order()
{
    // The bytes 01 00 read as one word are 0001 in little-endian order and 0100 in big-endian.
    const std::vector<std::string> lines = lines_of("printf '\\001\\000' | hexdump");
    return !lines.empty() && lines[0].find("0001") != std::string::npos ? ORDER_LITTLE : ORDER_BIG;
}

std::string udp_frame(const std::string &payload)
{
    // The length is given because the first byte is zero, where a plain C string would end.
    std::string frame("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x08\x00", 14);
    // The UDP length counts its own 8-byte header: 100 payload bytes give 108 here and 128 as the
    // IP total.
    const uint32_t udp_length = 8 + static_cast<uint32_t>(payload.size());
    put_big(&frame, 0x4500, 2);
    put_big(&frame, 20 + udp_length, 2);
    put_big(&frame, 1, 4);      // identification, no fragments
    put_big(&frame, 0x4011, 2); // TTL 64, UDP
    put_big(&frame, 0, 2);      // no checksum
    put_big(&frame, 0x0a000001, 4);
    put_big(&frame, 0x0a000002, 4);
    put_big(&frame, 1234, 2);
    put_big(&frame, 5678, 2);
    put_big(&frame, udp_length, 2);
    put_big(&frame, 0, 2);
    return frame + payload;
}

std::string pcap_of(const std::vector<std::string> &frames)
{
    std::string file;
    put_little(&file, 0xa1b2c3d4, 4);
    put_little(&file, 2, 2);
    put_little(&file, 4, 2);
    put_little(&file, 0, 4);
    put_little(&file, 0, 4);
    put_little(&file, 262144, 4); // snapshot length
    put_little(&file, 1, 4);      // Ethernet
    uint32_t second = 1700000000;
    for (const std::string &frame : frames) {
        put_little(&file, second++, 4);
        put_little(&file, 123456, 4);
        put_little(&file, static_cast<uint32_t>(frame.size()), 4);
        put_little(&file, static_cast<uint32_t>(frame.size()), 4);
        file += frame;
    }
    return file;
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
    // The writer moved the descriptor's offset to the end of its output, so reading must go back
    // to the start.
    std::rewind(copy_file);
    int c;
    while ((c = std::fgetc(copy_file)) != EOF)
        checked.copy += static_cast<char>(c);
    std::fclose(copy_file);
    return checked;
}

std::string mixed_bytes(unsigned seed)
{
    std::string letters = random_bytes(1000, seed + 1);
    // Through unsigned char the remainder can't be negative: byte 200 gives 18, an 'S'.
    for (char &c : letters)
        c = static_cast<char>('A' + static_cast<unsigned char>(c) % 26);
    // 37 bytes are two rows of 16 and 5 more, so the zeros begin inside a row.
    return random_bytes(37, seed) + std::string(4096, '\0') + "text with blanks at the end    " +
           letters + random_bytes(20000, seed + 2) + std::string(3, '\0');
}
