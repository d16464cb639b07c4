// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "io/file_calls.h"

// A scripted world for the run: one input, one output name, and standard
// output and error, each with an identity the test chooses. SCRIPTED_FILE_CALLS
// reach current_source, current_output and the two standard descriptors,
// whatever descriptor or name they are given: a name is the input's when it
// is source.name, and the output's otherwise.
constexpr dev_t SCRIPTED_DEVICE = 7;
constexpr ino_t SCRIPTED_INPUT_INODE = 4241;
constexpr ino_t SCRIPTED_OUTPUT_INODE = 4242;
constexpr ino_t SCRIPTED_UNNAMED_INODE = 4243;

// An input for line_reader that serves data in reads cut as the script says.
// read_scripted_source serves current_source, whatever descriptor it is
// given, but the unnamed file's, which it reads back.
struct scripted_source {
    std::string name = "in.hexdump";
    std::string data;
    size_t position = 0;
    std::vector<size_t> read_sizes; // used in turn; empty: reads as large as asked
    unsigned interrupt_every = 0;   // every nth call fails with EINTR; 0: none
    size_t fail_at = SIZE_MAX;      // a read at this position fails with fail_errno
    int fail_errno = EIO;
    size_t calls = 0;
    size_t bytes_served = 0;       // over every pass
    dev_t device = SCRIPTED_DEVICE;
    ino_t inode = SCRIPTED_INPUT_INODE;
    // Once a read reaches this position, fstat shows the file changed, as if
    // it had been written meanwhile: what moves is what change says.
    size_t changes_at = SIZE_MAX;
    enum what_changes {
        MODIFICATION_SECOND,     // st_mtim by a second
        MODIFICATION_NANOSECOND, // st_mtim by a nanosecond only
        STATUS_CHANGE,           // st_ctim only, as a chmod or a put-back mtime leave it
        SIZE,                    // st_size only, as where time stamps are coarse
        FSTAT_FAILS,             // fstat fails with EIO from then on
    } change = MODIFICATION_SECOND;
    bool changed = false;
    bool open = false;
    // A pipe: it can't seek, so a run reads it once.
    bool stream = false;
};
extern scripted_source *current_source;
ssize_t read_scripted_source(int fd, void *buffer, size_t size);

// What one write call on the scripted output does.
struct write_outcome {
    size_t stores; // stores this many of the bytes asked for (at most all) and returns the count
    int error;     // when not 0: stores nothing and fails with this errno, EINTR included
};

// The output name, and an unnamed file in its folder, in memory; writes to
// either and the named file's close go as the script says.
struct scripted_output {
    bool exists = false; // whether the output name is taken
    std::string content; // the named file's
    dev_t device = SCRIPTED_DEVICE;
    ino_t inode = SCRIPTED_OUTPUT_INODE;
    std::vector<write_outcome> writes; // the first write calls, to any file, in turn
    size_t write_calls = 0;
    int close_error = 0; // when not 0, closing the named file fails with it
    int unnamed_close_error = 0; // the same for the unnamed file
    bool open = false;

    int unnamed_error = 0;          // when not 0, open_unnamed fails with it
    int link_error = 0;             // when not 0, link_unnamed fails with it
    bool taken_before_link = false; // an empty file takes the name just before the link
    std::string unnamed_folder; // where open_unnamed was asked to make it
    std::string unnamed_content;
    size_t unnamed_position = 0; // where a read of the unnamed file goes on
    bool unnamed_open = false;
    bool made_unnamed = false;
    bool linked = false;

    // A replacement, when the output exists: the unnamed file is linked to
    // a temporary name or, where there is none, the temporary name is made
    // with O_EXCL, then renamed over the output. Each call is logged, and
    // any may be made to fail.
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0666;
    int fchown_error = 0;
    int fchmod_error = 0;
    int rename_error = 0;
    int exclusive_error = 0; // for open_new_exclusive
    int temporary_names_taken = 0; // this many tries find their name taken (EEXIST)
    std::vector<std::string> temporary_names; // every one tried, in turn
    std::string temporary_content;
    bool temporary_exists = false;
    std::vector<std::string> replacement_calls;
};
extern scripted_output *current_output;

// Descriptors 1 and 2: a character device unless a test says otherwise.
// Descriptor 1 takes writes, as the output's script says, once it is
// writable; its close fails with close_error when that is not 0, and
// open_null_on makes it /dev/null again.
struct scripted_descriptor {
    mode_t mode = S_IFCHR | 0620;
    dev_t device = 0;
    ino_t inode = 0;
    bool writable = false;
    std::string content;
    int close_error = 0;
    bool closed = false;
    bool made_null = false;
};
// A regular file as descriptor 1 or 2.
inline scripted_descriptor a_regular_file(dev_t device, ino_t inode)
{
    scripted_descriptor file;
    file.mode = S_IFREG | 0644;
    file.device = device;
    file.inode = inode;
    return file;
}
extern scripted_descriptor scripted_standard_output;
extern scripted_descriptor scripted_standard_error;

extern const file_calls SCRIPTED_FILE_CALLS;

// No source, no output, and both standard descriptors character devices:
// the world each test starts from.
void reset_scripted_world();
