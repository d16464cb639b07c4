// SPDX-License-Identifier: MIT
// The I/O that converting a dump into a new output can't avoid, with no
// parsing at all: reads INPUT once in 128 KiB reads, writes 16 of every 72
// bytes of each read, in one write, into an unnamed file in OUTPUT's folder,
// and links that in as OUTPUT. The benchmark times it as the limit of a run
// into a new output.
//
//   one_pass_limit INPUT OUTPUT
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t READ_BYTES = 128 * 1024;
unsigned char buffer[READ_BYTES];

[[noreturn]] void fail(const char *what, const char *path)
{
    std::fprintf(stderr, "one_pass_limit: %s %s: %s\n", what, path, std::strerror(errno));
    _exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: one_pass_limit INPUT OUTPUT\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("can't open", argv[1]);
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", argv[2]);
    char *slash = std::strrchr(folder, '/');
    if (slash == nullptr)
        std::strcpy(folder, ".");
    else
        *(slash == folder ? slash + 1 : slash) = '\0';
    const int out = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
        fail("can't make an unnamed file in", folder);
    ssize_t got;
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
        const size_t size = static_cast<size_t>(got) / 72 * 16;
        if (write(out, buffer, size) != static_cast<ssize_t>(size))
            fail("can't write", argv[2]);
    }
    if (got < 0)
        fail("can't read", argv[1]);
    char proc_path[32];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, proc_path, AT_FDCWD, argv[2], AT_SYMLINK_FOLLOW) != 0)
        fail("can't link", argv[2]);
    if (close(out) != 0)
        fail("can't close", argv[2]);
    close(in);
    return 0;
}
