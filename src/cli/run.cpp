// SPDX-License-Identifier: MIT
#include "cli/run.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "passes/check_pass.h"
#include "cli/command_line.h"
#include "passes/convert_pass.h"
#include "passes/held_bytes_pass.h"
#include "io/input.h"
#include "io/line_reader.h"
#include "report/messages.h"
#include "io/name_rule.h"
#include "io/output.h"
#include "cli/run_files.h"

namespace {

constexpr size_t READ_BUFFER_BYTES = 128 * 1024;
unsigned char read_buffer[READ_BUFFER_BYTES];
// The blocks a test decodes, to find the pairs that hold no number.
unsigned char discarded_blocks[64 * 1024];
// The reading of a run's dump, which each pass starts afresh: too large
// for the stack.
dump_reading run_reading;
// The second reading of a capture whose board's checksum lines follow the
// dumps they name, touched only then; and the reading that took the
// board's ranges in the last check.
dump_reading ranges_reading;
const dump_reading *checked_ranges = &run_reading;

// Refuses a standard output that is the output file as its name stands
// now, or the input: either would take the messages in. Refused after the
// message, before anything is read or written.
bool standard_output_refused(const run_files &files)
{
    const char *input_name = files.input.name;
    const char *output_name = files.output.name;
    struct stat output;
    if (!files.standard.output_comparable || files.calls->stat(output_name, &output) != 0 ||
        !is_standard_output(files.standard, output))
        return false;
    struct stat input;
    const bool input_known =
        !is_standard_stream(input_name) && files.calls->stat(input_name, &input) == 0;
    if (input_known && is_standard_output(files.standard, input))
        refuse_standard_output(files.standard, STANDARD_OUTPUT_IS_INPUT, input_name, &input,
                               &output);
    else
        refuse_standard_output(files.standard, STANDARD_OUTPUT_IS_OUTPUT, output_name,
                               input_known ? &input : nullptr, &output);
    return true;
}

// A layout's run never appends to a file it didn't make, unless asked:
// an existing regular file at the output's name is refused, before the
// input is read. A NAME.hexdump without -l appends, as it always did.
bool output_exists_unasked(const run_files &files, bool layout_route, const run_request &request)
{
    struct stat existing;
    if (!layout_route || request.force || request.append ||
        files.calls->stat(files.output.name, &existing) != 0 || !S_ISREG(existing.st_mode))
        return false;
    print_output_exists(files.output.name);
    return true;
}

// The refusals that need the open input. Each has been reported.
bool input_refused(run_files &files)
{
    const input_file &input = files.input;
    const standard_files &standard = files.standard;
    if (is_standard_output(standard, input.identity)) {
        struct stat output;
        const bool output_known = files.output.name != nullptr &&
                                  files.output.form != STANDARD_OUTPUT &&
                                  files.calls->stat(files.output.name, &output) == 0;
        refuse_standard_output(standard, STANDARD_OUTPUT_IS_INPUT, input.name, &input.identity,
                               output_known ? &output : nullptr);
        return true;
    }
    // With the bytes on standard output, the messages go to standard error:
    // refused, silently, when that is the input, or standard output's file.
    if (files.output.form == STANDARD_OUTPUT &&
        (is_standard_error(standard, input.identity) ||
         (standard.output_comparable && is_standard_error(standard, standard.output))))
        return true;
    // Nothing of a stream is read before the refusals above: its data stays
    // for the next reader.
    return !input_has_writer(files.calls, &files.input);
}

// How the input stands after its last read, whichever way the run
// converted: the one place that asks whether it changed since its open.
input_ending input_after_last_read(const run_files &files, input_ending read_ending)
{
    if (read_ending == READ_AS_CHECKED && input_changed(files.input, files.calls))
        return INPUT_CHANGED;
    return read_ending;
}

void print_input_ending(const run_files &files, const second_pass_result &pass,
                        int64_t lines_checked)
{
    switch (pass.ending) {
    case READ_AS_CHECKED:
        break;
    case INPUT_READ_FAILED:
        print_read_error(pass.read_error, files.input.name);
        break;
    case INPUT_SHRANK:
        print_input_shrank(files.input.name, pass.lines_read, lines_checked);
        break;
    case INPUT_GREW:
    case INPUT_CHANGED:
        // The bytes written may belong to no single version of the file.
        print_input_changed(files.input.name);
        break;
    }
}

// The check pass over reader, copying into copy (or null), and its last
// message: the abort message after bad lines, or "OK.". Returns whether
// every line passed.
bool check_passes(run_files *files, line_reader *reader, block_writer *copy, kept_warnings *kept,
                  int64_t *lines_checked, int64_t *blocks_checked)
{
    layout_pass pass = check_pass_of(files->layout, &run_reading, files->strict, copy, kept);
    // Each dump of --split opens its own file before its first byte; each
    // of --image is staged after the last.
    if (files->split != nullptr) {
        run_reading.rows.dump_begins = [](void *outputs, const dump_summary &) {
            return begin_split_output(static_cast<split_outputs *>(outputs));
        };
        run_reading.rows.dump_begins_context = files->split;
    } else if (files->image != nullptr) {
        run_reading.rows.dump_begins = [](void *image, const dump_summary &dump) {
            return begin_image_dump(static_cast<image_output *>(image), dump);
        };
        run_reading.rows.dump_begins_context = files->image;
    }
    const check_result checked =
        check_hexdump_lines(reader, &pass, files->input.name, lines_checked, blocks_checked);
    if (checked == BAD_LINES_FOUND)
        print_aborted(!files->layout->reads_rows);
    if (checked != ALL_LINES_WELL_FORMED)
        return false;
    // The board's checksums, and the output's: a board line after the dump
    // it names needs the input read again, which a stream can't be.
    const dump_reading *taken = &run_reading;
    bool second_reading_impossible = false;
    if (files->layout->reads_rows && board_ranges_need_second_reading(run_reading)) {
        if (files->input.stream) {
            second_reading_impossible = true;
        } else if (!line_reader_rewind(reader, files->input.start, files->calls->seek)) {
            print_rewind_error(errno, files->input.name);
            return false;
        } else if (!read_board_ranges_again(reader, files->layout, run_reading, &ranges_reading,
                                            *lines_checked)) {
            print_input_changed(files->input.name);
            return false;
        } else {
            taken = &ranges_reading;
        }
    }
    checked_ranges = taken;
    int64_t verified = 0;
    if (files->layout->reads_rows &&
        !checksums_hold(run_reading, *taken, files->checksums, &verified)) {
        print_aborted(false);
        return false;
    }
    print_checksums_verified(verified);
    print_check_passed();
    if (files->layout->reads_rows) {
        print_checksum_notes(run_reading, *taken, second_reading_impossible);
        // --image's map waits for its dumps' places.
        if (files->checksums.map && files->image == nullptr)
            print_dump_map(run_reading, *taken);
    }
    return true;
}

void start_reading(const run_files &files, line_reader *reader)
{
    line_reader_init(reader, files.input.fd, read_buffer, sizeof read_buffer, files.calls->read,
                     files.layout->longest_kept_line);
    if (files.input.has_byte_ahead)
        line_reader_put_ahead(reader, files.input.byte_ahead);
}

// The check alone, for -t: its messages, and the warnings that a conversion
// would print after them. The lines are decoded to find those, into a
// writer that keeps nothing; past the table, they wait in TMPDIR, since a
// stream can't be read again.
int check_only(run_files *files)
{
    line_reader reader;
    start_reading(*files, &reader);
    static kept_warnings warnings;
    const char *holding_folder = scratch_folder();
    kept_warnings_init(&warnings, files->calls, holding_folder);
    block_writer decoded;
    block_writer_init(&decoded, files->calls, -1, discarded_blocks, sizeof discarded_blocks,
                      WRITER_DISCARDS, files->layout->block_bytes);
    int64_t lines_checked = 0;
    int64_t blocks_checked = 0;
    int status = 1;
    if (check_passes(files, &reader, &decoded, &warnings, &lines_checked, &blocks_checked)) {
        const int error = warnings.spill_error;
        if (error != 0)
            print_holding_error(error, files->input.name, holding_folder);
        else if (!print_kept_warnings(&warnings))
            print_holding_error(EIO, files->input.name, holding_folder);
        else
            status = 0;
    }
    kept_warnings_release(&warnings);
    return status;
}

// The check of a run whose dumps' bytes go to writer, each dump told to
// the outputs of --split or --image as it begins: whether every line
// passed and the input is as it was, after the message when not.
bool check_into(run_files *files, block_writer *writer)
{
    static kept_warnings warnings;
    kept_warnings_init(&warnings, files->calls, nullptr);
    line_reader reader;
    start_reading(*files, &reader);
    int64_t lines_checked = 0;
    int64_t blocks_checked = 0;
    bool passed = check_passes(files, &reader, writer, &warnings, &lines_checked, &blocks_checked);
    if (passed && input_after_last_read(*files, READ_AS_CHECKED) != READ_AS_CHECKED) {
        print_input_changed(files->input.name);
        passed = false;
    }
    kept_warnings_release(&warnings);
    return passed;
}

// --split: each dump's bytes go to an unnamed file of its own as the check
// reads it, and every file takes its name once every line passed.
int split_and_convert(run_files *files)
{
    static split_outputs outputs;
    start_split_outputs(&outputs, files->calls, files->output.name);
    files->split = &outputs;
    int status = 1;
    if (check_into(files, &outputs.writer))
        status = finish_split_outputs(&outputs, files->force, files->append, files->input);
    else
        drop_split_outputs(&outputs);
    files->split = nullptr;
    return status;
}

// An image made apart, in TMPDIR, given to standard output. Returns the status.
int give_image(const file_calls *calls, int from)
{
    bool write_failed = false;
    if (const int error = copy_whole_file(calls, from, STDOUT_FILENO, &write_failed)) {
        if (write_failed)
            print_standard_output_error(error);
        else
            print_image_write_failed(error);
        return 1;
    }
    print_created(STANDARD_OUTPUT_NAME);
    return 0;
}

// --image: the dumps' bytes staged in TMPDIR as the check reads them, then
// placed at their addresses in one unnamed file, named once it is whole; or
// made in TMPDIR for standard output, or for a test, which writes nothing.
int image_and_convert(run_files *files)
{
    static image_output image;
    static split_outputs outputs;
    const bool test = files->output.name == nullptr;
    const bool to_standard_output = !test && files->output.form == STANDARD_OUTPUT;
    start_split_outputs(&outputs, files->calls, test || to_standard_output ? "-" : files->output.name,
                        true);
    if (test || to_standard_output)
        std::snprintf(outputs.folder, sizeof outputs.folder, "%s", scratch_folder());
    // The image's file is had before the input is read: the dumps' bytes go
    // to their places in it as they come, where they can.
    if (!begin_split_output(&outputs)) {
        print_create_error(outputs.error, test || to_standard_output ? scratch_folder()
                                                                     : files->output.name);
        drop_split_outputs(&outputs);
        return 1;
    }
    start_image_output(&image, files->calls, scratch_folder(), outputs.fds[0], files->base_given,
                       files->base);
    files->image = &image;
    int status = 1;
    uint64_t size = 0;
    if (!check_into(files, &image.writer)) {
        // The check said why.
    } else if (place_image(&image, &size)) {
        if (files->checksums.map)
            print_dump_map(run_reading, *checked_ranges, &image, outputs.fds[0], size);
        status = test                 ? 0
                 : to_standard_output ? give_image(files->calls, outputs.fds[0])
                                      : finish_split_outputs(&outputs, files->force, files->append,
                                                             files->input);
    } else if (!test) {
        print_split_nothing_made(1);
    }
    drop_split_outputs(&outputs);
    release_image_output(&image);
    files->image = nullptr;
    return status;
}

// The bytes of a stream, held while it was checked, given to the output.
int give_to_output(run_files *files, int64_t blocks_checked)
{
    run_output &output = files->output;
    if (holding_failed(output))
        return 1;
    block_writer *writer =
        open_output_for_second_pass(&output, files->calls, files->standard, files->input);
    if (writer == nullptr)
        return 1;
    return finish_output(&output, files->calls,
                         give_held_bytes(&output, files->calls, writer, blocks_checked));
}

int check_and_convert(run_files *files)
{
    const file_calls *calls = files->calls;
    run_output &output = files->output;
    if (!start_output(&output, calls, files->force, files->input))
        return 1;
    line_reader reader;
    start_reading(*files, &reader);
    kept_warnings *kept;
    block_writer *copy = one_read_writer(&output, &kept);
    int64_t lines_checked = 0;
    int64_t blocks_checked = 0;
    if (!check_passes(files, &reader, copy, kept, &lines_checked, &blocks_checked)) {
        drop_output(&output, calls);
        return 1;
    }

    // A stream can't be read again: its bytes were held as it was checked.
    if (output.held.fd >= 0)
        return give_to_output(files, blocks_checked);
    one_read_outcome one_read = judge_one_read(&output, calls);
    if (one_read == ONE_READ_WHOLE) {
        // A copy of an input that changed meanwhile is dropped: nothing is created.
        if (input_after_last_read(*files, READ_AS_CHECKED) != READ_AS_CHECKED) {
            print_kept_warnings(output.warnings);
            print_input_changed(files->input.name);
            print_nothing_made(output);
            drop_output(&output, calls);
            return 1;
        }
        one_read = link_one_read(&output, calls, files->standard, files->input);
    }
    switch (one_read) {
    case ONE_READ_DONE:
        return finish_output(&output, calls, true);
    case ONE_READ_FAILED:
        return 1;
    default:
        if (output.held.fd >= 0)
            return give_to_output(files, blocks_checked);
        return convert_in_second_pass(files, &reader, lines_checked);
    }
}

// A test of one input: no output, and standard input read once, in place.
int test_input(const run_request &request, run_files *files)
{
    const bool from_standard_input = is_standard_stream(request.input_name);
    const bool opened = from_standard_input
                            ? take_standard_input(request.closed.input, files->calls, &files->input)
                            : open_named_input(request.input_name, files->calls, &files->input);
    if (!opened)
        return 1;
    const int status = input_refused(*files) ? 1
                       : files->image_asked ? image_and_convert(files)
                                            : check_only(files);
    close_input(files->input, files->calls);
    return status;
}

} // namespace

int convert_in_second_pass(run_files *files, line_reader *reader, int64_t lines_checked)
{
    const file_calls *calls = files->calls;
    if (!line_reader_rewind(reader, files->input.start, calls->seek)) {
        print_rewind_error(errno, files->input.name);
        return 1;
    }
    block_writer *writer =
        open_output_for_second_pass(&files->output, calls, files->standard, files->input);
    if (writer == nullptr)
        return 1;
    layout_pass second = second_pass_of(files->layout, &run_reading);
    second_pass_result pass = convert_hexdump_file(reader, &second, lines_checked, writer);
    // A writer that gave up has said why; how the input ended is beside the point.
    if (!writer_gave_up(writer)) {
        pass.ending = input_after_last_read(*files, pass.ending);
        print_input_ending(*files, pass, lines_checked);
    }
    return finish_output(&files->output, calls,
                         !pass.blocks_lost && pass.ending == READ_AS_CHECKED);
}

int run_conversion(const run_request &request, const file_calls *calls)
{
    const bool from_standard_input = is_standard_stream(request.input_name);
    const char *output = request.test_only       ? nullptr
                         : request.output != nullptr ? request.output
                         : from_standard_input     ? STANDARD_STREAM_NAME
                                                   : nullptr;
    const bool to_standard_output = output != nullptr && is_standard_stream(output);
    // Standard output carries the bytes or the messages, never both.
    start_run_messages(to_standard_output ? stderr : stdout, request.quiet, request.header_name);
    // The suffix is there to make the output's name: a named output, or a
    // test, needs none.
    // With -l, any name makes one.
    if (!from_standard_input && output == nullptr && !request.test_only &&
        request.layout == nullptr && !has_input_suffix(request.input_name)) {
        print_name_without_suffix();
        return 1;
    }

    // Only a NAME.hexdump without -l takes the fixed layout's route as it
    // always was: its messages, and an output appended to. Any other run
    // reads its layout, and an existing output only when asked.
    const bool layout_route =
        request.layout != nullptr ||
        reads_any_layout_by_default(request.input_name, request.output != nullptr);
    run_files files = {};
    files.calls = calls;
    // The layout as this run reads it: its words in --endian's order.
    dump_layout layout = request.layout != nullptr ? *request.layout
                         : layout_route            ? AUTO_LAYOUT
                                                   : FIXED_LAYOUT;
    layout.order = request.order;
    layout.selected_dump = request.selected_dump;
    layout.dump_checksums = dump_checksums_asked(request.checksums);
    layout.output_checksums = output_checksums_asked(request.checksums);
    layout.split_dumps = request.split || request.image;
    files.image_asked = request.image;
    files.base_given = request.base_given;
    files.base = request.base;
    files.checksums = request.checksums;
    files.layout = &layout;
    files.strict = request.strict;
    files.force = request.force;
    files.append = request.append;
    files.input.name = request.input_name;
    files.output.name = output;
    files.output.form = SECOND_PASS_FILE;
    files.output.fd = -1;
    files.output.held.fd = -1;
    files.output.block_bytes = files.layout->block_bytes;
    files.output.error_name = layout_route ? output : nullptr;
    if (request.test_only) {
        files.standard = look_at_standard_files(calls);
        return test_input(request, &files);
    }
    // The kernel opens no path of PATH_MAX bytes or more; refused here, so
    // that the made name and its folder fit their buffers.
    char made_name[PATH_MAX];
    if (to_standard_output) {
        files.output.name = STANDARD_OUTPUT_NAME;
        files.output.form = STANDARD_OUTPUT;
        if (request.closed.output) {
            // Made /dev/null at the start: the bytes would be thrown away.
            print_standard_output_error(EBADF);
            return 1;
        }
        if (calls->isatty(STDOUT_FILENO)) {
            print_terminal_refused();
            return 1;
        }
    } else if (output == nullptr) {
        // /dev/stdin, /dev/fd/63 or a FIFO: no name to make one from, even
        // where it leads to a regular file.
        struct stat input;
        const bool system_name = std::strncmp(request.input_name, "/dev/", 5) == 0 ||
                                 std::strncmp(request.input_name, "/proc/", 6) == 0;
        if (request.layout != nullptr &&
            (system_name ||
             (calls->stat(request.input_name, &input) == 0 && !S_ISREG(input.st_mode)))) {
            print_input_gives_no_name(request.input_name);
            return 1;
        }
        if (!make_run_output_name(request.input_name, request.layout != nullptr, made_name,
                                  sizeof made_name)) {
            print_open_error(ENAMETOOLONG, request.input_name);
            return 1;
        }
        files.output.name = made_name;
        files.output.error_name = layout_route ? made_name : nullptr;
        // "x.bin" would make itself.
        if (std::strcmp(made_name, request.input_name) == 0) {
            print_output_is_input(made_name);
            return 1;
        }
    }

    files.standard = look_at_standard_files(calls);
    if (!to_standard_output && standard_output_refused(files))
        return 1;
    // --split's names are made from the output's, which itself is never made.
    if (!to_standard_output && !request.split && !request.image &&
        output_exists_unasked(files, layout_route, request))
        return 1;
    const bool opened = from_standard_input
                            ? take_standard_input(request.closed.input, calls, &files.input)
                            : open_named_input(request.input_name, calls, &files.input);
    if (!opened)
        return 1;
    const int status = input_refused(files) ? 1
                       : request.split      ? split_and_convert(&files)
                       : request.image      ? image_and_convert(&files)
                                            : check_and_convert(&files);
    release_output(&files.output, calls);
    close_input(files.input, calls);
    return status;
}
