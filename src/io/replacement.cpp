// SPDX-License-Identifier: MIT
#include "io/replacement.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "report/messages.h"

// Replaces a file by writing its successor under a temporary name beside it and renaming that over
// it. State travels in the file_replacement: may_replace records the old file's attributes,
// make_temporary_name fills the name, take_replaced_attributes applies the attributes to the new
// descriptor, and put_replacement_in_place closes and renames. A non-empty temporary_name means
// there may be a file to unlink. Initialization has to come first, because may_replace sets the
// attribute flag but doesn't clear it.
void replacement_init(file_replacement *replacing)
{
    replacing->takes_replaced_attributes = false;
    replacing->temporary_name[0] = '\0';
}

bool may_replace(file_replacement *replacing, const char *name, const char *error_name,
                 const file_calls *calls, const struct stat &existing)
{
    struct stat replaced = existing;
    if (S_ISLNK(existing.st_mode) && calls->stat(name, &replaced) != 0) {
        // A link that leads nowhere may be replaced, but has no attributes to pass on, so the flag
        // stays as replacement_init left it.
        if (errno == ENOENT)
            return true;
        print_create_error(errno, error_name);
        return false;
    }
    // Even as root, -f -o /dev/sda1, or a link to /proc/self/fd/1, replaces nothing.
    if (!S_ISREG(replaced.st_mode)) {
        print_replaces_only_regular(name);
        return false;
    }
    replacing->takes_replaced_attributes = true;
    replacing->replaced = replaced;
    return true;
}

// The suffix only has to be unlikely to be taken: the name is made with
// O_EXCL or linkat, which fail on a name that is.
void make_temporary_name(file_replacement *replacing, const char *name)
{
    static uint64_t state = 0;
    if (state == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // The final 1 keeps the state from being zero, from which the shifts and XORs below would
        // never leave. The state outlives the call, so a retry after EEXIST gets another suffix.
        state = ((static_cast<uint64_t>(now.tv_sec) * 1000000007u) ^
                 static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32)) |
                1;
    }
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char suffix[7];
    for (char &letter : suffix) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        letter = LETTERS[state % (sizeof LETTERS - 1)];
    }
    suffix[6] = '\0';
    const char *slash = std::strrchr(name, '/');
    const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - name + 1);
    const char *base = name + folder_length;
    // The dot before and the suffix after it must fit in a file name, so
    // the temporary name of a long one takes only its start.
    constexpr int BASE_ROOM = NAME_MAX - static_cast<int>(sizeof ".." + sizeof suffix - 2);
    // With "out/data.bin" the folder part is the 4 characters "out/", giving "out/.data.bin." and
    // six letters or digits. Staying in the same folder keeps the later rename within one file
    // system.
    const int made = std::snprintf(replacing->temporary_name, sizeof replacing->temporary_name,
                                   "%.*s.%.*s.%s", folder_length, name, BASE_ROOM, base, suffix);
    // A cut-off path could name something else, so it is cleared, which on_a_temporary_name turns
    // into ENAMETOOLONG.
    if (made < 0 || static_cast<size_t>(made) >= sizeof replacing->temporary_name)
        replacing->temporary_name[0] = '\0';
}

void remove_temporary_name(file_replacement *replacing, const file_calls *calls)
{
    if (replacing->temporary_name[0] != '\0')
        (void)calls->unlink(replacing->temporary_name);
    replacing->temporary_name[0] = '\0';
}

int temporary_name_refused(file_replacement *replacing, const char *name, const file_calls *calls)
{
    const int error = on_a_temporary_name(replacing, name, [&](const char *temporary) {
        const int fd = calls->open_new_exclusive(temporary, 0600);
        if (fd < 0)
            return errno;
        calls->close(fd);
        return 0;
    });
    // After a failure the name is already empty and this does nothing; after a success it unlinks
    // the probe file.
    remove_temporary_name(replacing, calls);
    return error;
}

bool take_replaced_attributes(const file_replacement &replacing, const char *name,
                              const file_calls *calls, int fd)
{
    if (!replacing.takes_replaced_attributes)
        return true;
    const struct stat &replaced = replacing.replaced;
    mode_t mode = replaced.st_mode & 0777;
    struct stat made;
    if (calls->fstat(fd, &made) != 0) {
        print_replace_error(errno, name);
        return false;
    }
    bool group_kept = made.st_gid == replaced.st_gid;
    if (made.st_uid != replaced.st_uid || !group_kept) {
        // Changing the owner usually needs privilege, so when both can't be set the group is tried
        // alone, with -1 leaving the owner as it is. Failing to keep the owner isn't an error.
        if (calls->fchown(fd, replaced.st_uid, replaced.st_gid) == 0)
            group_kept = true;
        else if (!group_kept && calls->fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0)
            group_kept = true;
    }
    // The group must be settled before the mode is set: 0664 becomes 0604 when the group is not
    // the old one.
    if (!group_kept)
        mode &= ~static_cast<mode_t>(070);
    if (calls->fchmod(fd, mode) != 0) {
        print_replace_error(errno, name);
        return false;
    }
    return true;
}

bool put_replacement_in_place(file_replacement *replacing, const char *name, const file_calls *calls,
                              int fd)
{
    bool whole = true;
    // Some file systems report a failed write only at close, so the old file stays until close has
    // succeeded.
    if (calls->close(fd) != 0) {
        print_close_error(errno);
        whole = false;
    }
    if (whole && calls->rename(replacing->temporary_name, name) != 0) {
        print_replace_error(errno, name);
        whole = false;
    }
    if (!whole) {
        remove_temporary_name(replacing, calls);
        return false;
    }
    // The rename used up the temporary name; clearing it keeps a later remove_temporary_name from
    // unlinking whatever takes that name next.
    replacing->temporary_name[0] = '\0';
    return true;
}
