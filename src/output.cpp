// SPDX-License-Identifier: MIT
#include "output.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "messages.h"
#include "name_rule.h"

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
    print_out_of_space(error, output->name);
    print_not_created(output->name);
    close_unnamed(output, calls);
    return ONE_READ_FAILED;
}

one_read_outcome fall_back(run_output *output, const file_calls *calls)
{
    close_unnamed(output, calls);
    output->form = SECOND_PASS_FILE;
    return SECOND_PASS_NEEDED;
}

} // namespace

void start_output(run_output *output, const file_calls *calls)
{
    output->fd = -1;
    output->warnings = &one_read_warnings;
    one_read_warnings.count = 0;
    one_read_warnings.overflowed = false;
    if (output->form == STANDARD_OUTPUT)
        return;
    output->form = SECOND_PASS_FILE;
    struct stat existing;
    // The folder's name must fit its buffer; a longer name fails at its open.
    if (std::strlen(output->name) >= PATH_MAX || calls->lstat(output->name, &existing) == 0 ||
        errno != ENOENT)
        return;
    char folder[PATH_MAX + 1];
    make_output_folder(output->name, folder);
    output->fd = calls->open_unnamed(folder);
    if (output->fd < 0)
        return;
    output->form = ONE_READ_FILE;
    block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                      WRITER_GIVES_UP);
}

block_writer *one_read_writer(run_output *output, kept_warnings **warnings)
{
    *warnings = output->warnings;
    return output->form == ONE_READ_FILE ? &output->writer : nullptr;
}

void drop_output(run_output *output, const file_calls *calls)
{
    if (output->form == ONE_READ_FILE)
        close_unnamed(output, calls);
}

one_read_outcome judge_one_read(run_output *output, const file_calls *calls)
{
    if (output->form != ONE_READ_FILE)
        return SECOND_PASS_NEEDED;
    if (const int error = output->writer.first_error)
        return is_out_of_space(error) ? out_of_space(output, calls, error)
                                      : fall_back(output, calls);
    if (output->warnings->overflowed)
        return fall_back(output, calls);
    return ONE_READ_WHOLE;
}

one_read_outcome link_one_read(run_output *output, const file_calls *calls)
{
    if (calls->link_unnamed(output->fd, output->name) != 0)
        return is_out_of_space(errno) ? out_of_space(output, calls, errno)
                                      : fall_back(output, calls);
    print_kept_warnings(output->warnings);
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
                          WRITER_GIVES_UP);
        return &output->writer;
    }
    output->fd = calls->open_output(output->name);
    struct stat identity;
    if (output->fd < 0 || calls->fstat(output->fd, &identity) != 0) {
        const int error = errno;
        if (output->fd >= 0)
            calls->close(output->fd);
        output->fd = -1;
        print_create_error(error);
        return nullptr;
    }
    // Standard output, its name taken during the check, or the input under
    // another name (a link, or a name that leads back to it), which
    // appending would damage.
    const bool is_standard = is_standard_output(standard, identity);
    const bool is_input = is_the_input(input, identity);
    if (is_standard || is_input) {
        calls->close(output->fd);
        output->fd = -1;
        if (is_standard)
            refuse_standard_output(standard, STANDARD_OUTPUT_IS_OUTPUT, output->name,
                                   &input.identity, &identity);
        else
            print_output_is_input(output->name);
        return nullptr;
    }
    block_writer_init(&output->writer, calls, output->fd, write_buffer, sizeof write_buffer,
                      WRITER_REPORTS_LOSSES);
    return &output->writer;
}

int finish_output(run_output *output, const file_calls *calls, bool complete)
{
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
    } else if (calls->close(output->fd) != 0) {
        print_close_error(errno);
        complete = false;
    }
    output->fd = -1;
    if (!complete) {
        print_incomplete(output->name);
        return 1;
    }
    print_created(output->name);
    return 0;
}
