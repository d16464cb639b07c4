// SPDX-License-Identifier: MIT
// The I/O that converting a dump can't avoid, with no parsing at all: reads
// INPUT to its end in 128 KiB reads, reads it again from the start, and on
// that second read appends 16 of every 72 bytes to OUTPUT, one write per
// read. The benchmark times it as the limit the tool is measured against.
//
//   io_limit INPUT OUTPUT
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t READ_BYTES = 128 * 1024;
unsigned char buffer[READ_BYTES];

[[noreturn]] void fail(const char *what, const char *path)
{
    std::fprintf(stderr, "io_limit: %s %s: %s\n", what, path, std::strerror(errno));
    _exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: io_limit INPUT OUTPUT\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("can't open", argv[1]);
    ssize_t got;
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
    }
    if (got < 0)
        fail("can't read", argv[1]);
    if (lseek(in, 0, SEEK_SET) != 0)
        fail("can't rewind", argv[1]);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (out < 0)
        fail("can't open", argv[2]);
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
        const size_t size = static_cast<size_t>(got) / 72 * 16;
        if (write(out, buffer, size) != static_cast<ssize_t>(size))
            fail("can't write", argv[2]);
    }
    if (got < 0)
        fail("can't read", argv[1]);
    if (close(out) != 0)
        fail("can't close", argv[2]);
    close(in);
    return 0;
}
