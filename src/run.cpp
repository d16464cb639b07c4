// SPDX-License-Identifier: MIT
#include "run.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "check_pass.h"
#include "convert_pass.h"
#include "file_identity.h"
#include "line_reader.h"
#include "messages.h"
#include "name_rule.h"

namespace {

constexpr size_t READ_BUFFER_BYTES = 128 * 1024;
unsigned char read_buffer[READ_BUFFER_BYTES];
one_read_copy copy;

// Whether standard output is the output file as its name stands now, or the
// input: either would take the messages in. Refused after the message,
// before anything is read or written.
bool standard_output_is_named_file(const standard_files &standard, const char *input_name,
                                   const char *output_name, const file_calls *calls)
{
    struct stat output;
    if (!standard.output_comparable || calls->stat(output_name, &output) != 0 ||
        !is_standard_output(standard, output))
        return false;
    struct stat input;
    const bool input_known = calls->stat(input_name, &input) == 0;
    if (input_known && is_standard_output(standard, input))
        refuse_standard_output(standard, "input", input_name, &input, &output);
    else
        refuse_standard_output(standard, "output", output_name, input_known ? &input : nullptr,
                               &output);
    return true;
}

bool open_input(const char *input_name, const file_calls *calls, input_file *input)
{
    input->name = input_name;
    input->fd = calls->open_input(input_name);
    if (input->fd < 0 || calls->fstat(input->fd, &input->identity) != 0) {
        print_file_error("opening", errno, input_name);
        if (input->fd >= 0)
            calls->close(input->fd);
        return false;
    }
    return true;
}

// A new output, the name free when the run starts, is written during the
// check into an unnamed file in its folder. Returns its descriptor, or -1
// where there is none to be had: the run then makes the output in a second
// pass, as for an existing one.
int open_unnamed_output(const char *output_name, const file_calls *calls)
{
    struct stat existing;
    if (calls->lstat(output_name, &existing) == 0 || errno != ENOENT)
        return -1;
    char folder[PATH_MAX + 1];
    make_output_folder(output_name, folder);
    return calls->open_unnamed(folder);
}

enum one_read_outcome { ONE_READ_DONE, ONE_READ_FAILED, FALL_BACK };

// A full disk, a quota or a size limit would stop a second pass the same
// way, leaving part of a new output in view: the run makes nothing instead.
bool is_out_of_space(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

one_read_outcome out_of_space(int error, const char *output_name)
{
    print_file_error("writing", error, output_name);
    print_not_created(output_name);
    return ONE_READ_FAILED;
}

// After a check that passed: gives the copy the output name, unless the copy
// is not whole, the input changed during the read or the name was taken.
one_read_outcome finish_one_read(const input_file &input, const char *output_name, int unnamed,
                                 const file_calls *calls)
{
    if (!copy.intact)
        return is_out_of_space(copy.writer.first_error)
                   ? out_of_space(copy.writer.first_error, output_name)
                   : FALL_BACK;
    if (input_changed(input, calls)) {
        print_kept_warnings(&copy.warnings);
        print_input_changed(input.name);
        print_not_created(output_name);
        return ONE_READ_FAILED;
    }
    if (calls->link_unnamed(unnamed, output_name) != 0)
        return errno == ENOSPC || errno == EDQUOT ? out_of_space(errno, output_name) : FALL_BACK;
    print_kept_warnings(&copy.warnings);
    return ONE_READ_DONE;
}

int check_and_convert(const input_file &input, const char *output_name,
                      const standard_files &standard, const file_calls *calls)
{
    const int unnamed = open_unnamed_output(output_name, calls);
    if (unnamed >= 0)
        start_one_read_copy(&copy, calls, unnamed);
    line_reader reader;
    line_reader_init(&reader, input.fd, read_buffer, sizeof read_buffer, calls->read);

    int64_t lines_checked = 0;
    const check_result checked =
        check_hexdump_lines(&reader, input.name, &lines_checked, unnamed >= 0 ? &copy : nullptr);
    if (checked != ALL_LINES_WELL_FORMED) {
        if (unnamed >= 0)
            calls->close(unnamed);
        if (checked == BAD_LINES_FOUND)
            std::puts("\nHexdump to binary conversion aborted: errors encountered.\n"
                      "Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)");
        return 1;
    }
    std::puts("OK.");
    // Flushed so that a log shows the check passed while the output is made.
    std::fflush(stdout);

    if (unnamed >= 0) {
        const one_read_outcome outcome = finish_one_read(input, output_name, unnamed, calls);
        if (outcome == ONE_READ_DONE)
            return close_output(calls, unnamed, true, output_name);
        calls->close(unnamed);
        if (outcome == ONE_READ_FAILED)
            return 1;
    }

    if (!line_reader_rewind(&reader, calls->seek)) {
        print_file_error("rewinding", errno, input.name);
        return 1;
    }
    return convert_hexdump_file(&reader, input, lines_checked, output_name, standard, calls);
}

} // namespace

int run_conversion(const char *input_name, const file_calls *calls)
{
    // The kernel opens no path of PATH_MAX bytes or more; refused here, so
    // that the output name and its folder fit their buffers.
    char output_name[PATH_MAX];
    if (output_name_size(input_name) > sizeof output_name) {
        print_file_error("opening", ENAMETOOLONG, input_name);
        return 1;
    }
    make_output_name(input_name, output_name);

    const standard_files standard = look_at_standard_files(calls);
    if (standard_output_is_named_file(standard, input_name, output_name, calls))
        return 1;
    input_file input;
    if (!open_input(input_name, calls, &input))
        return 1;
    int status = 1;
    if (is_standard_output(standard, input.identity)) {
        struct stat output;
        const bool output_known = calls->stat(output_name, &output) == 0;
        refuse_standard_output(standard, "input", input_name, &input.identity,
                               output_known ? &output : nullptr);
    } else if (calls->seek(input.fd, 0, SEEK_CUR) < 0) {
        // Both passes read the file from its start. A stream (a pipe, a
        // terminal) is refused before a byte of it is read, so its data
        // stays for the next reader instead of being drained by a check
        // that can't be repeated.
        print_file_error("rewinding", errno, input_name);
    } else {
        status = check_and_convert(input, output_name, standard, calls);
    }
    calls->close(input.fd);
    return status;
}
