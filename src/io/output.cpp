// SPDX-License-Identifier: MIT
#include "io/output.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

#include "report/messages.h"
#include "io/name_rule.h"

namespace {

constexpr size_t WRITE_BUFFER_BYTES = 64 * 1024;
unsigned char write_buffer[WRITE_BUFFER_BYTES];
// The one read's warnings, kept until its output has its name.
kept_warnings one_read_warnings;

void close_unnamed(run_output *output, const file_calls *calls)
{
    calls->close(output->fd);
    output->fd = -1;
}

// A full disk, a quota or a size limit would stop a second pass the same
// way, leaving part of a new output in view: the run makes nothing instead.
bool is_out_of_space(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

one_read_outcome out_of_space(run_output *output, const file_calls *calls, int error)
{
    print_file_write_error(error, output->name);
    print_nothing_made(*output);
    close_unnamed(output, calls);
    return ONE_READ_FAILED;
}

// The kept warnings, once the output has its name. One that can't be read
// back is lost, and so said; the bytes are whole either way.
void print_held_warnings(const run_output &output)
{
    if (!print_kept_warnings(output.warnings))
        print_held_stream_error(output.held, EIO);
}

// Whether the output's file, identity, is standard output (its name taken
// during the check) or the input under another name (a link, or a name
// that leads back to it, or where a stream is held), which writing would
// damage. Refused after the message.
bool output_file_refused(const run_output &output, const file_calls *calls,
                         const standard_files &standard, const input_file &input,
                         const struct stat &identity)
{
    if (is_standard_output(standard, identity)) {
        refuse_standard_output(standard, STANDARD_OUTPUT_IS_OUTPUT, output.name, &input.identity,
                               &identity);
        return true;
    }
    if (is_the_input(input, identity) || is_held(output.held, output.warnings->spill_fd, calls, identity)) {
        print_output_is_input(output.name);
        return true;
    }
    return false;
}

// Whether the name to be replaced now leads to a file that is refused, as
// it is for appending.
bool replacement_refused(const run_output &output, const file_calls *calls,
                         const standard_files &standard, const input_file &input)
{
    struct stat identity;
    return calls->stat(output.name, &identity) == 0 &&
           output_file_refused(output, calls, standard, input, identity);
}

// The one read's copy didn't make the output: a second pass will. From a
// stream, the copy's bytes are what it gives the output.
one_read_outcome fall_back(run_output *output, const file_calls *calls)
{
    if (output->held.from_stream) {
        output->held.fd = output->fd;
        output->fd = -1;
    } else {
        close_unnamed(output, calls);
    }
    output->form = SECOND_PASS_FILE;
    return SECOND_PASS_NEEDED;
}

// Puts the replacement, closed by this, in place of the old file, or says
// that the old file was left as it was. Returns whether it took its place.
bool put_in_place(run_output *output, const file_calls *calls)
{
    const bool in_place =
        put_replacement_in_place(&output->replacement, output->name, calls, output->fd);
    output->fd = -1;
    if (!in_place)
        print_left_as_it_was(output->name);
    return in_place;
}

// The second pass of a replacement writes a new file under a temporary
// name, made with O_EXCL beside the old one, which it never writes. The new
// file is made closed to all but its maker until it takes the old one's bits.
block_writer *open_replacement(run_output *output, const file_calls *calls,
                               const standard_files &standard, const input_file &input)
{
    if (replacement_refused(*output, calls, standard, input))
        return nullptr;
    const mode_t mode = output->replacement.takes_replaced_attributes ? 0600 : 0666;
    const int error = on_a_temporary_name(&output->replacement, output->name, [&](const char *name) {
        output->fd = calls->open_new_exclusive(name, mode);
        return output->fd >= 0 ? 0 : errno;
    });
    if (error != 0) {
        print_create_error(error, output->error_name);
        print_left_as_it_was(output->name);
        return nullptr;
    }
    // As for a new output: the first loss ends it, and the old file stays.
    block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                      WRITER_GIVES_UP, output->block_bytes);
    return &output->writer;
}

int finish_replacement(run_output *output, const file_calls *calls, bool complete)
{
    if (complete && !take_replaced_attributes(output->replacement, output->name, calls, output->fd))
        complete = false;
    else if (!complete && output->writer.first_error != 0)
        print_file_write_error(output->writer.first_error, output->name);
    if (!complete) {
        calls->close(output->fd);
        output->fd = -1;
        remove_temporary_name(&output->replacement, calls);
        print_left_as_it_was(output->name);
        return 1;
    }
    if (!put_in_place(output, calls))
        return 1;
    print_created(output->name);
    return 0;
}

// Holds a stream's bytes in TMPDIR for a form that the check can't write
// as it goes. Returns false after the message.
bool hold_stream(run_output *output, const file_calls *calls)
{
    if (!output->held.from_stream || output->form == ONE_READ_FILE)
        return true;
    output->held.fd = open_holding_file(output->held, calls);
    if (output->held.fd < 0)
        return false;
    block_writer_init(&output->writer, calls, output->held.fd, write_buffer, sizeof write_buffer,
                      WRITER_GIVES_UP, output->block_bytes);
    return true;
}

} // namespace

void print_nothing_made(const run_output &output)
{
    if (output.replacing)
        print_left_as_it_was(output.name);
    else
        print_not_created(output.name);
}

bool start_output(run_output *output, const file_calls *calls, bool force,
                  const input_file &input)
{
    output->fd = -1;
    start_held_stream(&output->held, input);
    output->warnings = &one_read_warnings;
    // A stream's warnings can't be found again by reading it a second time.
    kept_warnings_init(&one_read_warnings, calls, input.stream ? output->held.folder : nullptr);
    output->replacing = false;
    replacement_init(&output->replacement);
    if (output->form == STANDARD_OUTPUT)
        return hold_stream(output, calls);
    output->form = SECOND_PASS_FILE;
    struct stat existing;
    // The folder's name must fit its buffer; a longer name fails at its open.
    if (std::strlen(output->name) >= PATH_MAX)
        return hold_stream(output, calls);
    if (calls->lstat(output->name, &existing) == 0) {
        if (!force)
            return hold_stream(output, calls);
        if (!may_replace(&output->replacement, output->name, output->error_name, calls, existing))
            return false;
        output->replacing = true;
        // Made in one read whatever its warnings, which wait in TMPDIR:
        // no temporary name of it stands while the input is read again.
        kept_warnings_init(&one_read_warnings, calls, output->held.folder);
    } else if (errno != ENOENT) {
        return hold_stream(output, calls);
    }
    char folder[PATH_MAX + 1];
    make_output_folder(output->name, folder);
    output->fd = calls->open_unnamed(folder);
    if (output->fd < 0) {
        if (force) {
            if (const int error = temporary_name_refused(&output->replacement, output->name, calls)) {
                print_create_error(error, output->error_name);
                return false;
            }
        }
        return hold_stream(output, calls);
    }
    output->form = ONE_READ_FILE;
    block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                      WRITER_GIVES_UP, output->block_bytes);
    return true;
}

block_writer *one_read_writer(run_output *output, kept_warnings **warnings)
{
    *warnings = output->warnings;
    return output->form == ONE_READ_FILE || output->held.fd >= 0 ? &output->writer : nullptr;
}

void drop_output(run_output *output, const file_calls *calls)
{
    if (output->form == ONE_READ_FILE)
        close_unnamed(output, calls);
}

void release_output(run_output *output, const file_calls *calls)
{
    // Descriptor 1 is never the output's to close here.
    if (output->fd >= 0 && output->form != STANDARD_OUTPUT)
        calls->close(output->fd);
    output->fd = -1;
    release_held_stream(&output->held, calls);
    // An output refused before it started has none.
    if (output->warnings != nullptr)
        kept_warnings_release(output->warnings);
}

bool holding_failed(const run_output &output)
{
    return report_holding_error(output.held, output.writer.first_error != 0
                                                  ? output.writer.first_error
                                                  : output.warnings->spill_error);
}

one_read_outcome judge_one_read(run_output *output, const file_calls *calls)
{
    if (output->form != ONE_READ_FILE)
        return SECOND_PASS_NEEDED;
    if (const int error = output->writer.first_error)
        return is_out_of_space(error) || output->held.from_stream ? out_of_space(output, calls, error)
                                                             : fall_back(output, calls);
    // A named input can be read again for its warnings; a stream can't.
    if (output->warnings->spill_error != 0 && output->held.from_stream) {
        print_held_stream_error(output->held, output->warnings->spill_error);
        close_unnamed(output, calls);
        return ONE_READ_FAILED;
    }
    if (output->warnings->overflowed)
        return fall_back(output, calls);
    return ONE_READ_WHOLE;
}

one_read_outcome link_one_read(run_output *output, const file_calls *calls,
                               const standard_files &standard, const input_file &input)
{
    if (!output->replacing) {
        if (calls->link_unnamed(output->fd, output->name) != 0)
            return is_out_of_space(errno) ? out_of_space(output, calls, errno)
                                          : fall_back(output, calls);
        print_held_warnings(*output);
        return ONE_READ_DONE;
    }
    // An unnamed file can't be renamed, and linkat won't replace a name: it
    // is linked to a temporary name first, then renamed over the old file,
    // so that a reader sees the old file or the new one, never a mix.
    if (replacement_refused(*output, calls, standard, input)) {
        close_unnamed(output, calls);
        return ONE_READ_FAILED;
    }
    if (!take_replaced_attributes(output->replacement, output->name, calls, output->fd)) {
        close_unnamed(output, calls);
        print_left_as_it_was(output->name);
        return ONE_READ_FAILED;
    }
    const int error = on_a_temporary_name(&output->replacement, output->name, [&](const char *name) {
        return calls->link_unnamed(output->fd, name) == 0 ? 0 : errno;
    });
    if (error != 0)
        return is_out_of_space(error) ? out_of_space(output, calls, error)
                                      : fall_back(output, calls);
    if (!put_in_place(output, calls))
        return ONE_READ_FAILED;
    print_held_warnings(*output);
    return ONE_READ_DONE;
}

block_writer *open_output_for_second_pass(run_output *output, const file_calls *calls,
                                          const standard_files &standard,
                                          const input_file &input)
{
    if (output->form == STANDARD_OUTPUT) {
        // Bytes that reached standard output can't be taken back: the first
        // loss ends the pass.
        output->fd = STDOUT_FILENO;
        block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                          WRITER_GIVES_UP, output->block_bytes);
        return &output->writer;
    }
    if (output->replacing)
        return open_replacement(output, calls, standard, input);
    output->fd = calls->open_output(output->name);
    struct stat identity;
    if (output->fd < 0 || calls->fstat(output->fd, &identity) != 0) {
        const int error = errno;
        if (output->fd >= 0)
            calls->close(output->fd);
        output->fd = -1;
        print_create_error(error, output->error_name);
        return nullptr;
    }
    if (output_file_refused(*output, calls, standard, input, identity)) {
        calls->close(output->fd);
        output->fd = -1;
        return nullptr;
    }
    // A line's block lost is reported alone, as one write per line would;
    // the rows of other layouts vary, and their first loss ends the pass.
    block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                      output->block_bytes == BYTES_PER_LINE ? WRITER_REPORTS_LOSSES
                                                            : WRITER_GIVES_UP,
                      output->block_bytes);
    return &output->writer;
}

int finish_output(run_output *output, const file_calls *calls, bool complete)
{
    if (output->replacing && output->form == SECOND_PASS_FILE)
        return finish_replacement(output, calls, complete);
    // A replacement made in one read is closed and in place already.
    if (output->replacing) {
        print_created(output->name);
        return 0;
    }
    if (output->form == STANDARD_OUTPUT) {
        // A file system may report a late write error only at the close
        // (NFS, FUSE). Reported once, however many blocks were lost: the
        // first write error, or else the close's.
        int error = output->writer.first_error;
        if (calls->close(STDOUT_FILENO) != 0 && error == 0)
            error = errno;
        // So that no later open can take descriptor 1. Where /dev/null can't
        // be opened, it stays closed: nothing more is written to it.
        (void)calls->open_null_on(STDOUT_FILENO);
        if (error != 0) {
            print_standard_output_error(error);
            if (output->writer.cut_bytes_kept != 0)
                print_cut_block_kept(output->writer.cut_bytes_kept);
            complete = false;
        }
    } else {
        if (output->form == SECOND_PASS_FILE && output->writer.on_loss == WRITER_GIVES_UP &&
            output->writer.first_error != 0)
            print_file_write_error(output->writer.first_error, output->name);
        if (calls->close(output->fd) != 0) {
            print_close_error(errno);
            complete = false;
        }
    }
    output->fd = -1;
    if (!complete) {
        print_incomplete(output->name);
        return 1;
    }
    print_created(output->name);
    return 0;
}
