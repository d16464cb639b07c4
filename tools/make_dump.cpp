// SPDX-License-Identifier: MIT
// Writes hexdump files for the benchmark:
//
//   make_dump random LINES SEED DUMP RAW
//       LINES lines of random bytes (upper-case pairs, ASCII column) to DUMP,
//       and the same bytes to RAW;
//   make_dump lengths LONGEST DUMP
//       one line of each length from 1 to LONGEST bytes, line feed included.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "hexdump_text.h"

namespace {

// Large writes, as a copying tool makes them: the page cache keeps a file
// written 4 KiB at a time in small pieces, which are slower to read back.
constexpr size_t WRITE_BUFFER_BYTES = 1 << 20;
char dump_buffer[WRITE_BUFFER_BYTES];
char raw_buffer[WRITE_BUFFER_BYTES];

FILE *create(const char *path, char *buffer)
{
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_dump: can't create %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    std::setvbuf(file, buffer, _IOFBF, WRITE_BUFFER_BYTES);
    return file;
}

void put(FILE *file, const char *path, const void *data, size_t size)
{
    if (std::fwrite(data, 1, size, file) != size) {
        std::fprintf(stderr, "make_dump: can't write %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
}

void finish(FILE *file, const char *path)
{
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "make_dump: can't write %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
}

unsigned long long number(const char *text)
{
    char *end;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') {
        std::fprintf(stderr, "make_dump: not a number: %s\n", text);
        std::exit(2);
    }
    return value;
}

void write_random_dump(unsigned long long lines, unsigned long long seed, const char *dump_path,
                       const char *raw_path)
{
    FILE *dump = create(dump_path, dump_buffer);
    FILE *raw = create(raw_path, raw_buffer);
    std::mt19937_64 random(seed);
    unsigned char bytes[16];
    char line[72];
    for (unsigned long long n = 0; n < lines; n++) {
        const uint64_t words[2] = {random(), random()};
        std::memcpy(bytes, words, sizeof bytes);
        format_hexdump_line(line, n * 16, bytes);
        put(dump, dump_path, line, sizeof line);
        put(raw, raw_path, bytes, sizeof bytes);
    }
    finish(dump, dump_path);
    finish(raw, raw_path);
}

void write_every_length(unsigned long long longest, const char *dump_path)
{
    FILE *dump = create(dump_path, dump_buffer);
    // Text that looks like a dump line, repeated to any length.
    const std::string pattern = "0000: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF  ..\"3DUfw........";
    std::string line;
    for (unsigned long long length = 1; length <= longest; length++) {
        line.clear();
        while (line.size() + 1 < length)
            line += pattern.substr(0, length - 1 - line.size());
        line += '\n';
        put(dump, dump_path, line.data(), line.size());
    }
    finish(dump, dump_path);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "random") == 0) {
        write_random_dump(number(argv[2]), number(argv[3]), argv[4], argv[5]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "lengths") == 0) {
        write_every_length(number(argv[2]), argv[3]);
        return 0;
    }
    std::fprintf(stderr, "usage: make_dump random LINES SEED DUMP RAW\n"
                         "       make_dump lengths LONGEST DUMP\n");
    return 2;
}
