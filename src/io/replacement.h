// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <climits>
#include <sys/stat.h>

#include "io/file_calls.h"

// A replacement (-f) of the file that a name holds: the new bytes are made
// apart, under a temporary name in the same folder, which takes the old
// file's attributes before it has a name and is then renamed over it.
struct file_replacement {
    // The name leads to a regular file (itself, or through a symbolic
    // link), whose permission bits, owner and group the new file takes;
    // otherwise it keeps 0666 less the mask.
    bool takes_replaced_attributes;
    struct stat replaced;
    char temporary_name[PATH_MAX + 16]; // once one is made; else empty
};

void replacement_init(file_replacement *replacing);

// Whether the file at name, existing (as lstat saw it), may be replaced: a
// regular file, or a symbolic link that leads to one or to nothing, and
// notes the attributes that the new file takes. Refused after the message,
// which names error_name, or no file for null.
bool may_replace(file_replacement *replacing, const char *name, const char *error_name,
                 const file_calls *calls,
                 const struct stat &existing);

// How many names a replacement tries before it gives up: each taken one
// fails with EEXIST and the next is tried.
constexpr int TEMPORARY_NAME_TRIES = 100;

// Makes replacing->temporary_name a fresh ".NAME.XXXXXX" beside name, or
// clears it when the name can't be made.
void make_temporary_name(file_replacement *replacing, const char *name);

// Makes a temporary name beside name and tries make_file on it, again with
// another name for as long as the one tried is taken. Returns 0, or the
// errno of the last try, with the temporary name cleared.
template <typename maker>
int on_a_temporary_name(file_replacement *replacing, const char *name, maker make_file)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && error == EEXIST; attempt++) {
        make_temporary_name(replacing, name);
        error = replacing->temporary_name[0] == '\0' ? ENAMETOOLONG
                                                     : make_file(replacing->temporary_name);
    }
    if (error != 0)
        replacing->temporary_name[0] = '\0';
    return error;
}

void remove_temporary_name(file_replacement *replacing, const file_calls *calls);

// Whether a temporary name can be made beside name, for a second pass to
// write: tried, and removed at once, so that a folder that can take no new
// name is refused before the check. Returns the errno of the last try, or 0.
int temporary_name_refused(file_replacement *replacing, const char *name, const file_calls *calls);

// Gives the new file fd, before it has a name, the replaced file's owner and
// group where the caller may, and then its permission bits (never a set-ID
// or sticky bit). A group that can't be kept gets no access: it never had
// the old file's. Returns false after the message, which names name.
bool take_replaced_attributes(const file_replacement &replacing, const char *name,
                              const file_calls *calls, int fd);

// Puts the new file fd, whole under its temporary name with its final
// attributes, in place of name: it is closed, and only then, when that went
// well, takes the name. Otherwise the temporary name goes. Returns whether
// the replacement took place, after the message when not.
bool put_replacement_in_place(file_replacement *replacing, const char *name, const file_calls *calls,
                              int fd);
