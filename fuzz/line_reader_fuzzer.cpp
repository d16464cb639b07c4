// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes, cut into arbitrary reads, go through the
// line reader and the decoder, and every line and block is held against a
// plain model: the input split at each line feed, and each pair converted
// with sscanf("%2hhX").
//
// The same reads then go through the check pass of a run into a new output,
// which decodes every line into an unnamed file as it checks: the file must
// hold the model's blocks and the kept warnings the model's, and a text with
// more warnings than the table holds, made by repeating the input, must give
// the copy up. And through the check of each layout of -l, whose runs of
// full rows must check and copy as every line read alone does.
//
// The first bytes of an input say how to cut the rest:
//   byte 0      reader buffer size: 1 + 3 * byte, or 128 KiB for 0xFF
//   byte 1      bits 0-3: how many read sizes follow (0: reads as large as asked)
//               bits 4-6: n, and every (n + 1)th read fails with EINTR (0: none)
//               bit 7:    whether a read fails with EIO at a position (two more bytes)
//   then        the read sizes, each 1 + byte, used in turn
//   then        if bit 7, the failing position, two bytes, little-endian
//   the rest    the text read
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "passes/check_pass.h"
#include "kernels/decoder.h"
#include "kernels/decoder_paths.h"
#include "kernels/hexdump_format.h"
#include "line_model.h"
#include "io/line_reader.h"
#include "pair_model.h"
#include "scripted_io.h"

namespace {

scripted_source source;

[[noreturn]] void finding(const char *what, size_t line_number)
{
    std::fprintf(stderr, "line %zu: %s\n", line_number, what);
    std::abort();
}

void check_decoders(const unsigned char *line, size_t line_number)
{
    unsigned char expected[BYTES_PER_LINE];
    bool all_digit_pairs;
    const int expected_non_hex = model_decode_line(line, expected, &all_digit_pairs);

    unsigned char block[BYTES_PER_LINE];
    if (decode_hexdump_line(line, block) != expected_non_hex)
        finding("decode_hexdump_line counts other non-number pairs", line_number);
    if (std::memcmp(block, expected, sizeof block) != 0)
        finding("decode_hexdump_line gives another block", line_number);

    for (const decoder_path *path : supported_decoder_paths()) {
        if (path->decode_pairs(line, block) != all_digit_pairs)
            finding("a path's line decoder takes another line", line_number);
        if (all_digit_pairs && std::memcmp(block, expected, sizeof block) != 0)
            finding("a path's line decoder gives another block", line_number);
    }
}

// Every run decoder on the same run, which decode_digit_lines (the chosen
// one) is checked against the model on in check_run.
void check_run_decoders(const unsigned char *first, size_t taken, size_t expected_lines,
                        const unsigned char *expected_blocks, size_t line_number)
{
    using run_decoder = size_t(const unsigned char *, size_t, unsigned char *);
    std::vector<run_decoder *> decoders = {decode_digit_lines};
    for (const decoder_path *path : supported_decoder_paths())
        decoders.push_back(path->decode_lines);
    std::vector<unsigned char> blocks(taken * BYTES_PER_LINE);
    for (run_decoder *decode : decoders) {
        if (decode(first, taken, blocks.data()) != expected_lines)
            finding("a run decoder stops at another line", line_number);
        if (std::memcmp(blocks.data(), expected_blocks, expected_lines * BYTES_PER_LINE) != 0)
            finding("a run decoder gives other blocks", line_number);
    }
}

// A run that take_well_formed_lines handed out, from expected[from] on: each
// line must be the model's, and well-formed; decode_digit_lines must
// decode the run up to its first line with a pair that isn't two digits.
void check_run(const unsigned char *first, size_t taken, const std::vector<std::string> &expected,
               size_t from)
{
    std::vector<unsigned char> blocks(taken * BYTES_PER_LINE);
    size_t digit_lines = taken;
    for (size_t k = 0; k < taken; k++) {
        const size_t line_number = from + k + 1;
        const unsigned char *line = first + k * HEXDUMP_LINE_BYTES;
        if (from + k >= expected.size() || expected[from + k].size() != HEXDUMP_LINE_BYTES)
            finding("a run holds a line that isn't a hexdump line", line_number);
        if (std::memcmp(line, expected[from + k].data(), HEXDUMP_LINE_BYTES) != 0)
            finding("a run's line differs from the input's", line_number);
        check_decoders(line, line_number);
        bool all_digit_pairs;
        model_decode_line(line, &blocks[k * BYTES_PER_LINE], &all_digit_pairs);
        if (!all_digit_pairs && digit_lines == taken)
            digit_lines = k;
    }
    check_run_decoders(first, taken, digit_lines, blocks.data(), from + 1);
}

// Reads the whole source once and holds each line against the model: the
// bytes that can be read, split at each line feed. When a read fails, a last
// piece without a line feed is no line: the failure ends the pass before it.
void check_one_pass(line_reader *reader)
{
    const bool fails = source.fail_at <= source.data.size();
    std::vector<std::string> expected =
        split_lines(source.data.substr(0, fails ? source.fail_at : source.data.size()));
    if (fails && !expected.empty() && expected.back().back() != '\n')
        expected.pop_back();

    input_line line;
    for (size_t n = 0; n < expected.size(); n++) {
        // Before some lines, runs of whole well-formed lines are taken, as both
        // passes do: of any length, or a few, in turn.
        const size_t asked = n % 3 == 0 ? SIZE_MAX : n % 3 == 1 ? 2 : 0;
        const unsigned char *first = nullptr;
        const size_t taken = asked == 0 ? 0 : take_well_formed_lines(reader, asked, &first);
        if (taken > 0)
            check_run(first, taken, expected, n);
        n += taken;
        if (n == expected.size())
            break;
        const size_t line_number = n + 1;
        const std::string &text = expected[n];
        if (read_line(reader, &line) != LINE_READ)
            finding("a line is missing", line_number);
        if (line.length != static_cast<int64_t>(text.size()))
            finding("the line has another length", line_number);
        if ((line.text != nullptr) != (text.size() <= HEXDUMP_LINE_BYTES))
            finding("the line's bytes are kept when they shouldn't be, or lost", line_number);
        if (line.text != nullptr && std::memcmp(line.text, text.data(), text.size()) != 0)
            finding("the line's bytes differ from the input's", line_number);
        if (text.size() == HEXDUMP_LINE_BYTES)
            check_decoders(line.text, line_number);
    }
    if (read_line(reader, &line) != (fails ? READ_FAILED : INPUT_END))
        finding("no line was expected here, nor this kind of end", expected.size() + 1);
    if (fails && line_reader_error(reader) != EIO)
        finding("the failed read's error number is lost", expected.size() + 1);
}

// The one read's copy: the writer into the scripted unnamed file, and the
// warnings it keeps.
struct one_read_copy {
    block_writer writer;
    kept_warnings warnings;
};

// Whether every block reached the copy, and every warning its table.
bool copy_is_whole(const one_read_copy &copy)
{
    return copy.writer.first_error == 0 && !copy.warnings.overflowed;
}

// Runs the check pass over text, read as source is cut, decoding into the
// scripted unnamed file through a batch of batch_blocks blocks; its
// messages go to /dev/null.
check_result check_with_copy(const std::string &text, size_t capacity, size_t batch_blocks,
                             scripted_output *output, one_read_copy *copy,
                             int64_t *lines_checked, const dump_layout *layout = &FIXED_LAYOUT,
                             int64_t *blocks_checked = nullptr)
{
    scripted_source cut = source;
    cut.data = text;
    cut.position = 0;
    cut.fail_at = SIZE_MAX;
    current_source = &cut;
    current_output = output;
    const int fd = SCRIPTED_FILE_CALLS.open_unnamed(".");
    kept_warnings_init(&copy->warnings, &SCRIPTED_FILE_CALLS, nullptr);
    // A smaller batch than the tool's, so that runs cross its end.
    std::vector<unsigned char> write_buffer(batch_blocks * BYTES_PER_LINE);
    block_writer_init(&copy->writer, &SCRIPTED_FILE_CALLS, fd, write_buffer.data(),
                      write_buffer.size(), WRITER_GIVES_UP, layout->block_bytes);
    std::vector<unsigned char> buffer(capacity);
    static line_reader reader;
    line_reader_init(&reader, 0, buffer.data(), capacity, read_scripted_source,
                     layout->longest_kept_line);

    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
    static dump_reading reading;
    layout_pass pass = check_pass_of(layout, &reading, false, &copy->writer, &copy->warnings);
    const check_result result =
        check_hexdump_lines(&reader, &pass, "fuzz.hexdump", lines_checked, blocks_checked);
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    SCRIPTED_FILE_CALLS.close(fd);
    current_source = &source;
    return result;
}

// The one read of a new output over text, held against the model.
void check_one_read(const std::string &text, size_t capacity, size_t batch_blocks)
{
    const std::vector<std::string> lines = split_lines(text);
    std::string blocks;
    std::vector<kept_warnings::warning> warnings;
    bool well_formed = true;
    for (size_t n = 0; n < lines.size() && well_formed; n++) {
        well_formed = lines[n].size() == HEXDUMP_LINE_BYTES;
        unsigned char block[BYTES_PER_LINE];
        bool all_digit_pairs;
        const int non_hex = well_formed ? model_decode_line(
            reinterpret_cast<const unsigned char *>(lines[n].data()), block, &all_digit_pairs) : 0;
        blocks.append(reinterpret_cast<const char *>(block), sizeof block);
        if (non_hex > 0)
            warnings.push_back({static_cast<int64_t>(n + 1), non_hex});
    }

    static one_read_copy copy;
    scripted_output output;
    int64_t lines_checked = 0;
    const check_result result =
        check_with_copy(text, capacity, batch_blocks, &output, &copy, &lines_checked);
    if (result != (well_formed ? ALL_LINES_WELL_FORMED : BAD_LINES_FOUND))
        finding("the check with a copy gives another outcome", 0);
    if (lines_checked != static_cast<int64_t>(lines.size()))
        finding("the check with a copy counts other lines", 0);
    if (!well_formed)
        return;
    if (warnings.size() > KEPT_WARNINGS_CAPACITY) {
        if (copy_is_whole(copy))
            finding("a copy whose warnings overflow the table is kept", 0);
        return;
    }
    if (!copy_is_whole(copy))
        finding("a sound copy is given up", 0);
    if (output.unnamed_content != blocks)
        finding("the copy's bytes differ from the model's", 0);
    if (copy.warnings.count != warnings.size())
        finding("the copy keeps another number of warnings", 0);
    for (size_t n = 0; n < warnings.size(); n++)
        if (copy.warnings.entries[n].line_number != warnings[n].line_number ||
            copy.warnings.entries[n].pairs != warnings[n].pairs)
            finding("a kept warning differs from the model's", static_cast<size_t>(
                                                                   warnings[n].line_number));
}

// Whole well-formed lines with at least one warning, repeated until their
// warnings overflow the table, as long as that stays small.
void check_one_read_overflow(size_t capacity, size_t batch_blocks)
{
    const std::vector<std::string> lines = split_lines(source.data);
    size_t warning_lines = 0;
    for (const auto &line : lines) {
        if (line.size() != HEXDUMP_LINE_BYTES)
            return;
        unsigned char block[BYTES_PER_LINE];
        bool all_digit_pairs;
        warning_lines += model_decode_line(reinterpret_cast<const unsigned char *>(line.data()),
                                           block, &all_digit_pairs) > 0;
    }
    if (warning_lines == 0)
        return;
    const size_t copies = KEPT_WARNINGS_CAPACITY / warning_lines + 1;
    if (copies * source.data.size() > 256 * 1024)
        return;
    std::string text;
    for (size_t n = 0; n < copies; n++)
        text += source.data;
    check_one_read(text, capacity, batch_blocks);
}

size_t no_runs(line_reader *, layout_pass *, size_t, const unsigned char **first)
{
    *first = nullptr;
    return 0;
}

// The same reads through the check of each layout of rows, which copies
// as it goes, against the same layout with every line read alone: the same
// outcome, lines, bytes and copy.
void check_rows(size_t capacity, size_t batch_blocks)
{
    for (size_t n = 0; n < LAYOUT_COUNT; n++) {
        const dump_layout *layout = LAYOUTS[n];
        if (!layout->reads_rows)
            continue;
        dump_layout plain = *layout;
        plain.take_full_lines = no_runs;
        static one_read_copy fast_copy, plain_copy;
        scripted_output fast_output, plain_output;
        int64_t fast_lines = 0, plain_lines = 0, fast_blocks = 0, plain_blocks = 0;
        const check_result fast = check_with_copy(source.data, capacity, batch_blocks, &fast_output,
                                                  &fast_copy, &fast_lines, layout, &fast_blocks);
        const check_result alone =
            check_with_copy(source.data, capacity, batch_blocks, &plain_output, &plain_copy,
                            &plain_lines, &plain, &plain_blocks);
        if (fast != alone || fast_lines != plain_lines || fast_blocks != plain_blocks)
            finding("runs of full rows check otherwise than every line alone", 0);
        if (fast == ALL_LINES_WELL_FORMED &&
            (fast_output.unnamed_content != plain_output.unnamed_content ||
             fast_output.unnamed_content.size() != static_cast<size_t>(fast_blocks)))
            finding("runs of full rows copy other bytes than every line alone", 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = data[0] == 0xFF ? 128 * 1024 : 1 + 3 * size_t{data[0]};
    const unsigned read_size_count = data[1] & 0x0F;
    const unsigned interrupt_code = (data[1] >> 4) & 0x07;
    const bool fails = (data[1] & 0x80) != 0;
    size_t at = 2;
    if (size < at + read_size_count + (fails ? 2 : 0))
        return 0;

    source = scripted_source{};
    current_source = &source;
    for (unsigned n = 0; n < read_size_count; n++)
        source.read_sizes.push_back(1 + size_t{data[at++]});
    source.interrupt_every = interrupt_code == 0 ? 0 : interrupt_code + 1;
    if (fails) {
        source.fail_at = data[at] | size_t{data[at + 1]} << 8;
        at += 2;
    }
    source.data.assign(reinterpret_cast<const char *>(data + at), size - at);

    // Exactly the buffer's size, so that AddressSanitizer sees any read past it.
    std::vector<unsigned char> buffer(capacity);
    line_reader reader;
    line_reader_init(&reader, 0, buffer.data(), capacity, read_scripted_source);
    check_one_pass(&reader);

    if (source.fail_at > source.data.size()) {
        const size_t batch_blocks = 1 + data[0] % 8;
        check_one_read(source.data, capacity, batch_blocks);
        check_one_read_overflow(capacity, batch_blocks);
        check_rows(capacity, batch_blocks);
    }

    // The conversion pass reads the input again after a rewind, and an end
    // stays an end.
    if (source.fail_at > source.data.size()) {
        line_reader_rewind(&reader, 0, [](int, off_t offset, int) {
            source.position = static_cast<size_t>(offset);
            return offset;
        });
        check_one_pass(&reader);
        input_line line;
        if (read_line(&reader, &line) != INPUT_END)
            finding("a line after the end", 0);
    }
    return 0;
}
