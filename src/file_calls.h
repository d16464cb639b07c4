// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Every call the run makes on a file or a name. Each has the contract of the
// system call it is named after; tests script them to make reads, writes,
// links and closes fail, and files change, in ways real files rarely do on
// demand, and to record what a run did.
struct file_calls {
    int (*open_input)(const char *path);
    ssize_t (*read)(int fd, void *buffer, size_t size);
    off_t (*seek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat *info);
    // Both follow symbolic links, as stat(2) does; lstat doesn't.
    int (*stat)(const char *path, struct stat *info);
    int (*lstat)(const char *path, struct stat *info);
    // Opens the output for appending, creating it with mode 0666 less the mask.
    int (*open_output)(const char *path);
    // An unnamed file in folder, made with mode 0666 less the mask, for
    // link_unnamed to give a name once it is whole.
    int (*open_unnamed)(const char *folder);
    int (*link_unnamed)(int fd, const char *path);
    // An unnamed file in folder, open for reading and writing, that no one
    // else can reach: where standard input is held.
    int (*open_scratch)(const char *folder);
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*truncate)(int fd, off_t length);
    int (*close)(int fd);
    // Makes fd /dev/null, open for writing, so that a descriptor the run
    // closed can't be taken by the next file opened.
    int (*open_null_on)(int fd);
    int (*isatty)(int fd);
};

extern const file_calls SYSTEM_FILE_CALLS;
