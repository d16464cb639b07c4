// SPDX-License-Identifier: MIT
#include "io/split_outputs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "io/name_rule.h"
#include "io/replacement.h"
#include "report/messages.h"

namespace {

// Makes the outputs of one run as unnamed files in a shared folder and gives them their names only
// when all the bytes are in. One block writer serves them in turn: each begin_split_output flushes
// it and points it at a fresh descriptor, kept in a growing array. finish_split_outputs flushes
// the last one, checks the names, then links, appends or prepares a replacement for each; a
// failure in these steps undoes those already taken. Only after that are old files renamed over.
// The order is start, begin before each output's bytes, then finish, or drop to abandon them.
constexpr size_t SPLIT_WRITE_BUFFER_BYTES = 256 * 1024;
// Static and shared, so only one set of split outputs can be written at a time: a second would
// overwrite blocks still waiting here.
unsigned char split_write_buffer[SPLIT_WRITE_BUFFER_BYTES];

// What each name holds at the finish: free, a file that -f replaces, or
// one that --append appends to, whose size before is kept to cut it back.
struct split_name {
    char name[PATH_MAX];
    bool replacing;
    bool appending;
    // What take_back may undo: a new file has its name, a replacement its temporary one, or an
    // appended file has a known size_before.
    bool linked;
    int appended_fd;
    off_t size_before;
    file_replacement replacement;
};

// Appends the bytes of the unnamed file from to the file named entry's.
// Returns 0, or the errno of the call that failed.
int append_to(const file_calls *calls, int from, split_name *entry)
{
    entry->appended_fd = calls->open_output(entry->name);
    if (entry->appended_fd < 0)
        return errno;
    struct stat before;
    if (calls->fstat(entry->appended_fd, &before) != 0)
        return errno;
    entry->size_before = before.st_size;
    // Set before the copy, so that a copy that stops halfway is cut back too: a 100-byte file that
    // took 40 more bytes returns to 100. If fstat failed, this stays false and the file isn't
    // truncated to a size never learned.
    entry->linked = true;
    bool write_failed = false;
    return copy_whole_file(calls, from, entry->appended_fd, &write_failed);
}

// Closes what is still open; an entry of -1 was closed earlier. Clearing the array and count makes
// a second call harmless.
void close_all(split_outputs *outputs)
{
    for (size_t k = 0; k < outputs->count; k++)
        if (outputs->fds[k] >= 0)
            outputs->calls->close(outputs->fds[k]);
    std::free(outputs->fds);
    outputs->fds = nullptr;
    outputs->count = 0;
    outputs->capacity = 0;
}

// Each name, as it stands before any is given: free, or replaced under
// force, or refused after the message.
bool names_free(split_outputs *outputs, split_name *names, bool force, bool append,
                const input_file &input)
{
    for (size_t k = 0; k < outputs->count; k++) {
        split_name &entry = names[k];
        entry.replacing = false;
        entry.appending = false;
        entry.linked = false;
        entry.appended_fd = -1;
        replacement_init(&entry.replacement);
        // The strict comparison leaves room for the terminating null, which the copy includes. A
        // single output takes base unchanged, without a number.
        if (outputs->single && std::strlen(outputs->base) < sizeof entry.name) {
            std::memcpy(entry.name, outputs->base, std::strlen(outputs->base) + 1);
        } else if (outputs->single ||
                   !make_split_output_name(outputs->base, static_cast<int64_t>(k + 1), entry.name,
                                           sizeof entry.name)) {
            print_create_error(ENAMETOOLONG, outputs->base);
            return false;
        }
        struct stat existing;
        // lstat, not stat, so that a symbolic link leading to nothing counts as a name in use
        // rather than a free one.
        if (outputs->calls->lstat(entry.name, &existing) != 0) {
            if (errno == ENOENT)
                continue;
            print_create_error(errno, entry.name);
            return false;
        }
        // Zeroed so that when stat fails, as on a dangling link, the mode isn't a regular file's:
        // the entry then skips appending and needs force.
        struct stat target = {};
        if (outputs->calls->stat(entry.name, &target) == 0 && is_the_input(input, target)) {
            print_output_is_input(entry.name);
            return false;
        }
        // Tested before force: with both given, a regular file is appended to, not replaced.
        if (append && S_ISREG(target.st_mode)) {
            entry.appending = true;
            continue;
        }
        if (!force) {
            print_split_output_exists(entry.name);
            return false;
        }
        if (!may_replace(&entry.replacement, entry.name, entry.name, outputs->calls, existing))
            return false;
        entry.replacing = true;
    }
    return true;
}

// Takes back the names given so far, new ones and temporary ones: none of
// the files is left made.
void take_back(split_outputs *outputs, split_name *names)
{
    for (size_t k = 0; k < outputs->count; k++) {
        if (names[k].appending) {
            if (names[k].appended_fd >= 0 && names[k].linked)
                outputs->calls->truncate(names[k].appended_fd, names[k].size_before);
        } else if (names[k].linked && !names[k].replacing) {
            outputs->calls->unlink(names[k].name);
        }
        remove_temporary_name(&names[k].replacement, outputs->calls);
    }
}

void close_appended(split_outputs *outputs, split_name *names)
{
    for (size_t k = 0; k < outputs->count; k++)
        if (names[k].appended_fd >= 0)
            outputs->calls->close(names[k].appended_fd);
}

} // namespace

// Keeps the base pointer itself, so the string must outlive the outputs. Numbers go into the last
// component of the name, so one folder serves every output, and a link needs file and name on the
// same file system. The writer has no descriptor until the first begin_split_output.
void start_split_outputs(split_outputs *outputs, const file_calls *calls, const char *base,
                         bool single)
{
    outputs->calls = calls;
    outputs->base = base;
    outputs->single = single;
    make_output_folder(base, outputs->folder);
    outputs->fds = nullptr;
    outputs->count = 0;
    outputs->capacity = 0;
    outputs->error = 0;
    outputs->failed = 0;
    block_writer_init(&outputs->writer, calls, -1, split_write_buffer, sizeof split_write_buffer,
                      WRITER_GIVES_UP, 1);
}

bool begin_split_output(split_outputs *outputs)
{
    if (outputs->error != 0 || writer_gave_up(&outputs->writer))
        return false;
    // The buffer may still hold the previous output's bytes, which must reach its descriptor
    // before the writer moves on. A failure here therefore belongs to output number count, while
    // one further down belongs to count + 1, the output being opened.
    if (!flush_blocks(&outputs->writer)) {
        outputs->error = outputs->writer.first_error;
        outputs->failed = outputs->count;
        return false;
    }
    if (outputs->count == outputs->capacity) {
        // Grows 16, 32, 64: the 17th output is the first to move the array. If realloc fails, the
        // old array stays in fds, for close_all to free.
        const size_t capacity = outputs->capacity == 0 ? 16 : 2 * outputs->capacity;
        int *grown = static_cast<int *>(std::realloc(outputs->fds, capacity * sizeof *grown));
        if (grown == nullptr) {
            outputs->failed = outputs->count + 1;
            outputs->error = ENOMEM;
            outputs->writer.first_error = ENOMEM;
            return false;
        }
        outputs->fds = grown;
        outputs->capacity = capacity;
    }
    const int fd = outputs->calls->open_unnamed(outputs->folder);
    if (fd < 0) {
        outputs->failed = outputs->count + 1;
        outputs->error = errno;
        outputs->writer.first_error = errno;
        return false;
    }
    outputs->fds[outputs->count++] = fd;
    outputs->writer.fd = fd;
    return true;
}

int finish_split_outputs(split_outputs *outputs, bool force, bool append, const input_file &input)
{
    if (outputs->error == 0 && !flush_blocks(&outputs->writer)) {
        outputs->error = outputs->writer.first_error;
        outputs->failed = outputs->count;
    }
    // The writer may have given up in the middle of an output without begin_split_output noticing;
    // the one being written is then the last opened, number count.
    if (outputs->error != 0 || writer_gave_up(&outputs->writer)) {
        const int error = outputs->error != 0 ? outputs->error : outputs->writer.first_error;
        const size_t failed = outputs->error != 0 ? outputs->failed : outputs->count;
        char name[PATH_MAX];
        const bool named = make_split_output_name(outputs->base, static_cast<int64_t>(failed), name,
                                                  sizeof name);
        print_split_failed(error, named ? name : outputs->base);
        drop_split_outputs(outputs);
        return 1;
    }
    split_name *names =
        static_cast<split_name *>(std::calloc(outputs->count == 0 ? 1 : outputs->count, sizeof *names));
    if (names == nullptr) {
        print_create_error(ENOMEM, outputs->base);
        drop_split_outputs(outputs);
        return 1;
    }
    bool made = names_free(outputs, names, force, append, input);
    // New names first, then each replacement under a temporary name: a
    // failure takes them all back, before any old file is replaced.
    for (size_t k = 0; k < outputs->count && made; k++) {
        split_name &entry = names[k];
        const int fd = outputs->fds[k];
        int error = 0;
        if (entry.appending) {
            error = append_to(outputs->calls, fd, &entry);
        } else if (!entry.replacing) {
            error = outputs->calls->link_unnamed(fd, entry.name) == 0 ? 0 : errno;
        } else if (!take_replaced_attributes(entry.replacement, entry.name, outputs->calls, fd)) {
            made = false;
            break;
        } else {
            error = on_a_temporary_name(&entry.replacement, entry.name, [&](const char *name) {
                return outputs->calls->link_unnamed(fd, name) == 0 ? 0 : errno;
            });
        }
        if (error != 0) {
            print_create_error(error, entry.name);
            made = false;
        }
        // An appended entry keeps the mark append_to gave it even when its copy failed, since its
        // file may have grown.
        entry.linked = entry.linked || made;
    }
    if (!made) {
        take_back(outputs, names);
        close_appended(outputs, names);
        print_split_nothing_made(outputs->count);
        std::free(names);
        drop_split_outputs(outputs);
        return 1;
    }
    // Nothing is taken back from here on: an output that fails to close or to take its name sets
    // the status to 1, and the rest still go ahead.
    int status = 0;
    for (size_t k = 0; k < outputs->count; k++) {
        split_name &entry = names[k];
        if (entry.appending) {
            const int closed = outputs->calls->close(entry.appended_fd);
            entry.appended_fd = -1;
            if (closed != 0) {
                print_close_error(errno);
                status = 1;
            } else {
                print_created(entry.name);
            }
            continue;
        }
        if (entry.replacing) {
            if (!put_replacement_in_place(&entry.replacement, entry.name, outputs->calls,
                                          outputs->fds[k])) {
                print_left_as_it_was(entry.name);
                status = 1;
            } else {
                print_created(entry.name);
            }
            // put_replacement_in_place has closed the descriptor; -1 keeps close_all from closing
            // that number again.
            outputs->fds[k] = -1;
            continue;
        }
        const int closed = outputs->calls->close(outputs->fds[k]);
        outputs->fds[k] = -1;
        if (closed != 0) {
            print_close_error(errno);
            status = 1;
            continue;
        }
        print_created(entry.name);
    }
    std::free(names);
    drop_split_outputs(outputs);
    return status;
}

// Files still without a name vanish when their descriptors close, so dropping before the finish
// leaves nothing in the folder. After the finish it only frees the array.
void drop_split_outputs(split_outputs *outputs)
{
    close_all(outputs);
    outputs->writer.fd = -1;
}
