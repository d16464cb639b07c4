// SPDX-License-Identifier: MIT
#include "scripted_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Both pointers are borrowed: the test owns what they point to, and must set them before it uses
// the calls below, most of which follow them unchecked. File contents are strings in those
// objects: reads copy out of them, writes append to the one output_content picks, and link and
// rename copy from one to another.
scripted_source *current_source = nullptr;
scripted_output *current_output = nullptr;
// Held by value, so what one test leaves in them stays until reset_scripted_world.
scripted_descriptor scripted_standard_output;
scripted_descriptor scripted_standard_error;

namespace {

// The calls tell files apart by these numbers alone, so they must differ from each other and from
// the standard descriptors.
constexpr int INPUT_FD = 999;
constexpr int OUTPUT_FD = 1000;
constexpr int UNNAMED_FD = 1001;
constexpr int TEMPORARY_FD = 1002;

} // namespace

ssize_t read_scripted_source(int fd, void *buffer, size_t size)
{
    // Reading back the unnamed file leaves the source's call count alone, so scripted
    // interruptions and short reads don't apply to it.
    if (fd == UNNAMED_FD && current_output != nullptr && current_output->unnamed_open) {
        scripted_output &output = *current_output;
        // A seek may have put the position past the end. The inner min then makes the difference
        // 0, an end of file, where a plain subtraction would wrap.
        const size_t take =
            std::min(size, output.unnamed_content.size() - std::min(output.unnamed_position,
                                                                     output.unnamed_content.size()));
        std::memcpy(buffer, output.unnamed_content.data() + output.unnamed_position, take);
        output.unnamed_position += take;
        return static_cast<ssize_t>(take);
    }
    scripted_source &source = *current_source;
    // Counted before the tests below, so interrupt_every = 3 fails calls 3, 6 and so on.
    // Interrupted calls count as well.
    source.calls++;
    if (source.interrupt_every != 0 && source.calls % source.interrupt_every == 0) {
        errno = EINTR;
        return -1;
    }
    // The position doesn't move on failure, so reads keep failing until a seek goes back before
    // fail_at.
    if (source.position >= source.fail_at) {
        errno = source.fail_errno;
        return -1;
    }
    // Stops right at fail_at, so the bytes before it are still served: with fail_at 10 and
    // position 8, a large read returns 2 bytes and the next one fails. At the end of the data this
    // is 0, the usual end of file.
    size_t take = std::min({size, source.data.size() - source.position,
                            source.fail_at - source.position});
    // calls is already raised here, so sizes {3, 5} cut the first read to 5 and the second to 3. A
    // size of 0 would look like the end of the file.
    if (!source.read_sizes.empty())
        take = std::min(take, source.read_sizes[source.calls % source.read_sizes.size()]);
    std::memcpy(buffer, source.data.data() + source.position, take);
    source.position += take;
    source.bytes_served += take;
    // Tested after the read, so the read that reaches the position still succeeds. Seeking back
    // doesn't clear the flag.
    if (source.position >= source.changes_at)
        source.changed = true;
    return static_cast<ssize_t>(take);
}

// Only lets go of the source and output; their own fields keep what the test left in them.
void reset_scripted_world()
{
    current_source = nullptr;
    current_output = nullptr;
    scripted_standard_output = {};
    scripted_standard_error = {};
}

namespace {

// Clears the whole structure first, so callers must set times and owners after this call.
void describe(struct stat *info, mode_t mode, dev_t device, ino_t inode, size_t size)
{
    *info = {};
    info->st_mode = mode;
    info->st_dev = device;
    info->st_ino = inode;
    info->st_size = static_cast<off_t>(size);
}

// Lets a call set errno and return -1 in one statement.
int fail(int error)
{
    errno = error;
    return -1;
}

// Takes any name and leaves the position where it stands, so opening again doesn't rewind.
int open_input_scripted(const char *)
{
    current_source->open = true;
    return INPUT_FD;
}

std::string *output_content(int fd);

// The unnamed file's SEEK_SET must be handled first: output_content knows that file too, and its
// branch would answer EINVAL.
off_t seek_scripted(int fd, off_t offset, int whence)
{
    // The unnamed file is read back from its start, from a stream.
    if (fd == UNNAMED_FD && whence == SEEK_SET && current_output->unnamed_open) {
        current_output->unnamed_position = static_cast<size_t>(offset);
        return offset;
    }
    // An output is written at its end, as appending does; it is only asked where it stands.
    if (const std::string *content = output_content(fd))
        return whence == SEEK_CUR && offset == 0 ? static_cast<off_t>(content->size()) : fail(EINVAL);
    if (fd != INPUT_FD || !current_source->open)
        return fail(EBADF);
    if (current_source->stream)
        return fail(ESPIPE);
    // Any other whence only reports the position.
    if (whence == SEEK_SET)
        current_source->position = static_cast<size_t>(offset);
    return static_cast<off_t>(current_source->position);
}

void describe_input(struct stat *info)
{
    const scripted_source &source = *current_source;
    describe(info, (source.stream ? S_IFIFO : S_IFREG) | 0644, source.device, source.inode,
             source.stream ? 0 : source.data.size());
    // Both times start well inside a second, so adding a nanosecond leaves the seconds alone.
    info->st_mtim = {1, 500};
    info->st_ctim = {1, 500};
    if (!source.changed)
        return;
    switch (source.change) {
    case scripted_source::MODIFICATION_SECOND:
        info->st_mtim.tv_sec++;
        break;
    case scripted_source::MODIFICATION_NANOSECOND:
        info->st_mtim.tv_nsec++;
        break;
    case scripted_source::STATUS_CHANGE:
        info->st_ctim.tv_nsec++;
        break;
    case scripted_source::SIZE:
        info->st_size++;
        break;
    // Nothing moves here: fstat_scripted fails before it asks for a description, while a stat by
    // name still succeeds.
    case scripted_source::FSTAT_FAILS:
        break;
    }
}

// The input is found by name whether or not it is open; the output only while its name exists.
bool describe_name(const char *path, struct stat *info)
{
    if (path == current_source->name) {
        describe_input(info);
        return true;
    }
    const scripted_output &output = *current_output;
    if (!output.exists)
        return false;
    describe(info, S_IFREG | output.mode, output.device, output.inode, output.content.size());
    info->st_uid = output.owner;
    info->st_gid = output.group;
    return true;
}

int stat_scripted(const char *path, struct stat *info)
{
    return describe_name(path, info) ? 0 : fail(ENOENT);
}

int fstat_scripted(int fd, struct stat *info)
{
    const scripted_output &output = *current_output;
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
        const scripted_descriptor &d =
            fd == STDOUT_FILENO ? scripted_standard_output : scripted_standard_error;
        describe(info, d.mode, d.device, d.inode, d.content.size());
    } else if (fd == INPUT_FD && current_source->open) {
        // Only the descriptor route fails, and only once a read has reached changes_at.
        if (current_source->changed && current_source->change == scripted_source::FSTAT_FAILS)
            return fail(EIO);
        describe_input(info);
    } else if (fd == OUTPUT_FD && output.open) {
        describe(info, S_IFREG | 0666, output.device, output.inode, output.content.size());
    } else if (fd == TEMPORARY_FD && output.temporary_exists) {
        // One past the unnamed file's inode, so no two of the scripted files share an identity by
        // default.
        describe(info, S_IFREG | 0600, output.device, SCRIPTED_UNNAMED_INODE + 1,
                 output.temporary_content.size());
    } else if (fd == UNNAMED_FD && output.unnamed_open) {
        describe(info, S_IFREG | 0666, output.device, SCRIPTED_UNNAMED_INODE,
                 output.unnamed_content.size());
    } else {
        return fail(EBADF);
    }
    return 0;
}

// Existing content stays: emptying it is left to truncate_scripted.
int open_output_scripted(const char *)
{
    current_output->open = true;
    current_output->exists = true;
    return OUTPUT_FD;
}

int open_unnamed_scripted(const char *folder)
{
    scripted_output &output = *current_output;
    // Recorded before the scripted failure, so a test can see the folder even when the open fails.
    output.unnamed_folder = folder;
    if (output.unnamed_error != 0)
        return fail(output.unnamed_error);
    // Closing clears unnamed_open, but made_unnamed stays set as a record.
    output.made_unnamed = output.unnamed_open = true;
    return UNNAMED_FD;
}

// Whether path is a temporary name: one whose last part starts with a dot.
bool is_temporary(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    // "out/.part" is temporary, while "./out.bin" is not, as only what follows the last slash
    // counts.
    return (slash == nullptr ? path : slash + 1)[0] == '.';
}

// Whether the temporary name tried now is taken, as the script says: the
// first temporary_names_taken tries find theirs taken.
bool name_taken(scripted_output *output)
{
    // Each question uses up one scripted collision, so ask once per try: with a count of 2, the
    // third try succeeds.
    if (output->temporary_names_taken == 0)
        return false;
    output->temporary_names_taken--;
    return true;
}

int link_unnamed_scripted(int fd, const char *path)
{
    scripted_output &output = *current_output;
    if (fd != UNNAMED_FD || !output.unnamed_open)
        return fail(EBADF);
    if (is_temporary(path)) {
        // Logged before any failure is decided, so failed tries show up in the log as well.
        output.replacement_calls.push_back("link to a temporary name");
        output.temporary_names.push_back(path);
        if (name_taken(&output))
            return fail(EEXIST);
        if (output.link_error != 0)
            return fail(output.link_error);
        // A copy, not a shared file as a real link would give: bytes written to the unnamed file
        // later don't reach the temporary one.
        output.temporary_content = output.unnamed_content;
        output.temporary_exists = true;
        return 0;
    }
    // Plays another program taking the name after the caller looked: the check that follows then
    // fails with EEXIST.
    if (output.taken_before_link)
        output.exists = true;
    if (output.exists)
        return fail(EEXIST);
    if (output.link_error != 0)
        return fail(output.link_error);
    output.content = output.unnamed_content;
    output.exists = output.linked = true;
    return 0;
}

int open_scratch_scripted(const char *)
{
    return fail(EOPNOTSUPP);
}

int open_new_exclusive_scripted(const char *path, mode_t mode)
{
    scripted_output &output = *current_output;
    // The mode is logged in decimal, so 0600 appears as 384; fchmod_scripted logs octal.
    output.replacement_calls.push_back("open exclusive " + std::to_string(mode));
    output.temporary_names.push_back(path);
    // name_taken comes last, so a try refused for another reason doesn't use up a scripted
    // collision.
    if (!is_temporary(path) || output.temporary_exists || name_taken(&output))
        return fail(EEXIST);
    if (output.exclusive_error != 0)
        return fail(output.exclusive_error);
    output.temporary_exists = true;
    output.temporary_content.clear();
    return TEMPORARY_FD;
}

int fchown_scripted(int, uid_t owner, gid_t group)
{
    scripted_output &output = *current_output;
    // The casts make an id of -1, which fchown takes as "leave unchanged", appear as -1. Only the
    // log shows the call: the output's owner and group fields don't change.
    output.replacement_calls.push_back("fchown " + std::to_string(static_cast<int>(owner)) + " " +
                                       std::to_string(static_cast<int>(group)));
    return output.fchown_error != 0 ? fail(output.fchown_error) : 0;
}

int fchmod_scripted(int, mode_t mode)
{
    scripted_output &output = *current_output;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
    output.replacement_calls.push_back(std::string("fchmod ") + octal);
    return output.fchmod_error != 0 ? fail(output.fchmod_error) : 0;
}

int rename_scripted(const char *from, const char *)
{
    scripted_output &output = *current_output;
    output.replacement_calls.push_back("rename");
    // Only a temporary name can be the source. The target isn't looked at, since the output is the
    // only name there is to replace.
    if (!is_temporary(from) || !output.temporary_exists)
        return fail(ENOENT);
    // On failure both files stay as they were, so the temporary one can still be unlinked.
    if (output.rename_error != 0)
        return fail(output.rename_error);
    output.content = output.temporary_content;
    output.temporary_exists = false;
    return 0;
}

int unlink_scripted(const char *path)
{
    scripted_output &output = *current_output;
    output.replacement_calls.push_back("unlink");
    // The output's own name gets ENOENT, so this call can't remove it.
    if (!is_temporary(path) || !output.temporary_exists)
        return fail(ENOENT);
    output.temporary_exists = false;
    return 0;
}

// No descriptor is a terminal, even though descriptors 1 and 2 describe themselves as character
// devices by default.
int isatty_scripted(int)
{
    errno = ENOTTY;
    return 0;
}

// The file behind an open output descriptor, or null.
std::string *output_content(int fd)
{
    scripted_output &output = *current_output;
    if (fd == OUTPUT_FD && output.open)
        return &output.content;
    if (fd == UNNAMED_FD && output.unnamed_open)
        return &output.unnamed_content;
    if (fd == TEMPORARY_FD && output.temporary_exists)
        return &output.temporary_content;
    // Standard error has no entry, so writes to it fail with EBADF, as do writes to standard
    // output before a test makes it writable.
    if (fd == STDOUT_FILENO && scripted_standard_output.writable && !scripted_standard_output.closed)
        return &scripted_standard_output.content;
    return nullptr;
}

ssize_t write_scripted(int fd, const void *data, size_t size)
{
    scripted_output &output = *current_output;
    std::string *content = output_content(fd);
    if (content == nullptr)
        return fail(EBADF);
    // Once the script's outcomes are used up, or when there are none, a write stores everything.
    write_outcome outcome = {size, 0};
    if (output.write_calls < output.writes.size())
        outcome = output.writes[output.write_calls];
    // One counter serves all files, and failed outcomes count too. A bad descriptor has returned
    // earlier and uses up no outcome.
    output.write_calls++;
    if (outcome.error != 0)
        return fail(outcome.error);
    // An outcome of 10 for a write of 64 stores 10 bytes and returns 10, leaving the caller to
    // send the other 54.
    const size_t stored = std::min(outcome.stores, size);
    content->append(static_cast<const char *>(data), stored);
    return static_cast<ssize_t>(stored);
}

int truncate_scripted(int fd, off_t length)
{
    std::string *content = output_content(fd);
    if (content == nullptr || length < 0)
        return fail(EBADF);
    // May also lengthen the file, filling with zero bytes.
    content->resize(static_cast<size_t>(length));
    return 0;
}

int close_scripted(int fd)
{
    scripted_output &output = *current_output;
    if (fd == INPUT_FD && current_source->open) {
        current_source->open = false;
        return 0;
    }
    if (fd == STDOUT_FILENO && !scripted_standard_output.closed) {
        // Marked closed before the error is reported, so a close that fails still closes, and a
        // second one gets EBADF. The output and the unnamed file follow the same rule.
        scripted_standard_output.closed = true;
        return scripted_standard_output.close_error != 0 ? fail(scripted_standard_output.close_error)
                                                         : 0;
    }
    if (fd == UNNAMED_FD && output.unnamed_open) {
        output.unnamed_open = false;
        return output.unnamed_close_error != 0 ? fail(output.unnamed_close_error) : 0;
    }
    // Doesn't ask whether the temporary file still exists, so closing also works after a rename or
    // an unlink. It shares close_error with the named output.
    if (fd == TEMPORARY_FD) {
        output.replacement_calls.push_back("close the temporary file");
        return output.close_error != 0 ? fail(output.close_error) : 0;
    }
    if (fd != OUTPUT_FD || !output.open)
        return fail(EBADF);
    output.open = false;
    return output.close_error != 0 ? fail(output.close_error) : 0;
}

int open_null_on_scripted(int fd)
{
    if (fd != STDOUT_FILENO)
        return fail(EBADF);
    scripted_standard_output.closed = false;
    // Open again but not writable: later writes fail with EBADF, while the content written before
    // stays for the test to read.
    scripted_standard_output.writable = false;
    scripted_standard_output.made_null = true;
    return 0;
}

} // namespace

// Entries are matched to file_calls by position, so their order must follow its members. The
// lambdas use no script: one always fails with EAGAIN, one with EINVAL, and the last does nothing.
const file_calls SCRIPTED_FILE_CALLS = {
    open_input_scripted,   read_scripted_source,
    [](int, void *, size_t) -> ssize_t { return fail(EAGAIN); }, seek_scripted,
    fstat_scripted,        stat_scripted,               stat_scripted,
    open_output_scripted,  open_unnamed_scripted,       link_unnamed_scripted,
    open_new_exclusive_scripted, fchown_scripted, fchmod_scripted, rename_scripted,
    unlink_scripted,       open_scratch_scripted,       write_scripted,
    [](int, int, size_t) -> ssize_t { return fail(EINVAL); },
    truncate_scripted,     close_scripted,              open_null_on_scripted,
    isatty_scripted,       [](int) {},
};
