// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Every call a run makes on a file or a name. Each has the contract of the
// system call it is named after; tests script them to make reads, writes,
// links and closes fail, and files change, in ways real files rarely do on
// demand, and to record what a run did. Only main's set-up of the standard
// descriptors, before any run, calls the system directly (fcntl, open and
// close on descriptors 0 to 2): it is the process's own, and the end-to-end
// tests provoke each of its failures on real descriptors.
struct file_calls {
    int (*open_input)(const char *path);
    ssize_t (*read)(int fd, void *buffer, size_t size);
    // A read that takes what is there now and fails with EAGAIN where a
    // read would wait: on a FIFO, 0 means that it has no writer.
    ssize_t (*read_without_waiting)(int fd, void *buffer, size_t size);
    off_t (*seek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat *info);
    // stat follows symbolic links; lstat looks at the link itself.
    int (*stat)(const char *path, struct stat *info);
    int (*lstat)(const char *path, struct stat *info);
    // Opens the output for appending, creating it with mode 0666 less the mask.
    int (*open_output)(const char *path);
    // An unnamed file in folder, open for reading and writing, made with
    // mode 0666 less the mask, for link_unnamed to give a name once it is
    // whole; a stream's bytes can be read back from it.
    int (*open_unnamed)(const char *folder);
    int (*link_unnamed)(int fd, const char *path);
    // Creates path for writing, failing when the name is taken (O_EXCL),
    // with mode less the mask: a replacement's temporary name.
    int (*open_new_exclusive)(const char *path, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*rename)(const char *from, const char *to);
    int (*unlink)(const char *path);
    // An unnamed file in folder, open for reading and writing, that no one
    // else can reach: where a stream's bytes, or its warnings, are held.
    int (*open_scratch)(const char *folder);
    ssize_t (*write)(int fd, const void *data, size_t size);
    // sendfile(2) from the current offset of from: in the kernel, without a
    // copy through the run. It fails with EINVAL where it can't serve, as
    // on an output opened for appending.
    ssize_t (*send_file)(int to, int from, size_t size);
    int (*truncate)(int fd, off_t length);
    int (*close)(int fd);
    // Makes fd /dev/null, open for writing, so that a descriptor the run
    // closed can't be taken by the next file opened.
    int (*open_null_on)(int fd);
    int (*isatty)(int fd);
    // Asks for a larger buffer in the pipe fd is: fewer, larger reads.
    // Where the pipe can't grow, it stays as it is.
    void (*grow_pipe)(int fd);
};

extern const file_calls SYSTEM_FILE_CALLS;

// Reads size bytes from fd into data, continuing after short reads and
// EINTR, and stopping early only at the end of the file. Returns 0, or the
// errno of the call that failed; *got tells how many it read.
int read_fully(const file_calls *calls, int fd, unsigned char *data, size_t size, size_t *got);

// Writes all size bytes to fd, continuing after short writes and EINTR.
// Returns 0, or the errno of the call that failed; *written tells how far it
// got.
int write_fully(const file_calls *calls, int fd, const unsigned char *data, size_t size,
                size_t *written);

// Copies the whole of file from, from its start to its end, to fd to at its
// current offset. Returns 0, or the errno of the call that failed, with
// *write_failed telling whether that was a write to to.
int copy_whole_file(const file_calls *calls, int from, int to, bool *write_failed);
