// SPDX-License-Identifier: MIT
// The I/O that converting a dump can't avoid, with no parsing at all; the
// benchmark times it as the limit the tool is measured against.
//
//   io_limit INPUT OUTPUT        (two passes, as into an existing output)
//     reads INPUT to its end in 128 KiB reads, reads it again from the
//     start, and on that second read appends 16 of every 72 bytes to
//     OUTPUT, one write per read.
//   one_pass_limit INPUT OUTPUT [KEEP EVERY]  (one read, as into a new output)
//     reads INPUT once in 128 KiB reads, writes 16 of every 72 bytes of each
//     read (or KEEP of every EVERY, a layout's share of bytes), in one write,
//     into an unnamed file in OUTPUT's folder, and links that in as OUTPUT.
//
// Both are built from this file; ONE_PASS says which.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char *NAME = ONE_PASS ? "one_pass_limit" : "io_limit";
constexpr size_t READ_BYTES = 128 * 1024;
unsigned char buffer[READ_BYTES];
size_t keep = 16;
size_t every = 72;

[[noreturn]] void fail(const char *what, const char *path)
{
    std::fprintf(stderr, "%s: %s %s: %s\n", NAME, what, path, std::strerror(errno));
    _exit(1);
}

// Reads in to its end; with out, writes keep of every every bytes of each read.
void read_all(int in, const char *input, int out, const char *output)
{
    ssize_t got;
    while ((got = read(in, buffer, sizeof buffer)) > 0) {
        const size_t size = static_cast<size_t>(got) / every * keep;
        if (out >= 0 && write(out, buffer, size) != static_cast<ssize_t>(size))
            fail("can't write", output);
    }
    if (got < 0)
        fail("can't read", input);
}

int open_unnamed_beside(const char *output)
{
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", output);
    char *slash = std::strrchr(folder, '/');
    if (slash == nullptr)
        std::strcpy(folder, ".");
    else
        *(slash == folder ? slash + 1 : slash) = '\0';
    const int out = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
        fail("can't make an unnamed file in", folder);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && ONE_PASS) {
        keep = std::strtoul(argv[3], nullptr, 10);
        every = std::strtoul(argv[4], nullptr, 10);
    }
    if ((argc != 3 && !(argc == 5 && ONE_PASS)) || keep == 0 || every < keep) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT%s\n", NAME, ONE_PASS ? " [KEEP EVERY]" : "");
        return 2;
    }
    const char *input = argv[1], *output = argv[2];
    const int in = open(input, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("can't open", input);
    int out;
    if (ONE_PASS) {
        out = open_unnamed_beside(output);
        read_all(in, input, out, output);
        char proc_path[32];
        std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", out);
        if (linkat(AT_FDCWD, proc_path, AT_FDCWD, output, AT_SYMLINK_FOLLOW) != 0)
            fail("can't link", output);
    } else {
        read_all(in, input, -1, output);
        if (lseek(in, 0, SEEK_SET) != 0)
            fail("can't rewind", input);
        out = open(output, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (out < 0)
            fail("can't open", output);
        read_all(in, input, out, output);
    }
    if (close(out) != 0)
        fail("can't close", output);
    close(in);
    return 0;
}
