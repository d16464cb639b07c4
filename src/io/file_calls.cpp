// SPDX-License-Identifier: MIT
#include "io/file_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace {

// Without O_NONBLOCK, opening a FIFO would wait for a writer, so the run
// could never refuse it. The flag is cleared at once: reads then wait for
// data as they do on any input.
int open_for_reading(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int open_for_appending(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

// Never O_EXCL: that would keep the file from ever being linked.
int open_unnamed_file(const char *folder)
{
    return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int open_new_exclusive(const char *path, mode_t mode)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

ssize_t read_without_waiting(int fd, void *buffer, size_t size)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    const ssize_t got = read(fd, buffer, size);
    const int error = errno;
    // A descriptor that stays non-blocking would fail the reads after this one.
    if (fcntl(fd, F_SETFL, flags) < 0)
        return -1;
    errno = error;
    return got;
}

int open_scratch_file(const char *folder)
{
    return open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
}

int link_unnamed_file(int fd, const char *path)
{
    char proc_path[32];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, proc_path, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

int open_null_on(int fd)
{
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || null == fd)
        return null < 0 ? -1 : 0;
    const int moved = dup2(null, fd);
    const int error = errno;
    close(null);
    errno = error;
    return moved < 0 ? -1 : 0;
}

ssize_t send_file(int to, int from, size_t size)
{
    return sendfile(to, from, nullptr, size);
}

// 1 MiB, the most an unprivileged process may ask for by default
// (/proc/sys/fs/pipe-max-size): a dump through a pipe then takes a sixteenth
// of the reads, and of the writer's waits, that the 64 KiB pipe needs.
void grow_pipe(int fd)
{
    (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

} // namespace

const file_calls SYSTEM_FILE_CALLS = {
    open_for_reading, read, read_without_waiting, lseek, fstat, stat, lstat, open_for_appending,
    open_unnamed_file, link_unnamed_file, open_new_exclusive, fchown, fchmod, std::rename, unlink,
    open_scratch_file, write, send_file, ftruncate, close, open_null_on, isatty, grow_pipe,
};

int read_fully(const file_calls *calls, int fd, unsigned char *data, size_t size, size_t *got)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t part = calls->read(fd, data + done, size - done);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0) {
            *got = done;
            return errno;
        }
        if (part == 0)
            break;
        done += static_cast<size_t>(part);
    }
    *got = done;
    return 0;
}

int copy_whole_file(const file_calls *calls, int from, int to, bool *write_failed)
{
    static unsigned char buffer[256 * 1024];
    *write_failed = false;
    if (calls->seek(from, 0, SEEK_SET) != 0)
        return errno;
    for (;;) {
        size_t got = 0;
        if (const int error = read_fully(calls, from, buffer, sizeof buffer, &got))
            return error;
        if (got == 0)
            return 0;
        size_t written = 0;
        if (const int error = write_fully(calls, to, buffer, got, &written)) {
            *write_failed = true;
            return error;
        }
    }
}

int write_fully(const file_calls *calls, int fd, const unsigned char *data, size_t size,
                size_t *written)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = calls->write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            *written = done;
            // A write that stores nothing without an error would loop forever.
            return put < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(put);
    }
    *written = done;
    return 0;
}
