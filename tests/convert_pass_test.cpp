// SPDX-License-Identifier: MIT
// The conversion pass on its own, with a scripted input and output: writes
// that store part of a block, fail, are interrupted or store nothing, a
// close that fails, lines that changed between the passes, and an input that
// shrank or fails late. Each case checks the exact bytes that end up in the
// output, the messages in order and the status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "passes/convert_pass.h"
#include "io/input.h"
#include "io/output.h"
#include "cli/run.h"
#include "io/line_reader.h"
#include "scripted_io.h"
#include "test_support.h"

namespace {

// Drives the second pass without a real input or output file: convert makes a scripted source and
// output current, sets up the run's state and a line reader, and returns the status with the
// captured messages. The tests compare these with the bytes that the scripted output holds at the
// end. Line n of TEXT decodes to block n of DATA, so lines() builds an altered input and blocks()
// the bytes that should survive. Both count from 0, while the messages count lines from 1.
const std::string DATA = random_bytes(16 * 5, 3);
const std::string TEXT = make_hexdump(DATA);
const std::string INCOMPLETE = incomplete("out.bin");
const std::string CREATED = created("out.bin");
const std::string EIO_TEXT = std::strerror(EIO);

std::string lines(std::initializer_list<int> numbers)
{
    std::string text;
    for (int n : numbers)
        text += TEXT.substr(72 * n, 72);
    return text;
}

// A lost block leaves no gap: blocks({0, 1, 3, 4}) is 64 bytes, in which block 3 directly follows
// block 1.
std::string blocks(std::initializer_list<int> numbers)
{
    std::string bytes;
    for (int n : numbers)
        bytes += DATA.substr(16 * n, 16);
    return bytes;
}

// The pair is the number of bytes stored and the error number of the call.
const write_outcome FAILS_NO_SPACE = {0, ENOSPC};
const write_outcome FAILS_IO = {0, EIO};
const write_outcome INTERRUPTED = {0, EINTR};
// No bytes and no error either; the table expects the pass to report this as EIO.
const write_outcome STORES_NOTHING = {0, 0};
// A call that succeeds after storing this many bytes, which is a short write if more were asked
// for.
write_outcome stores(size_t bytes)
{
    return {bytes, 0};
}

struct pass_result {
    int status;
    std::string messages;
};

// Runs the run's second pass over the scripted source and output, and its end, through a reader buffer of buffer_size bytes (100 hands
// out no run of two lines).
pass_result convert(scripted_source &source, scripted_output &output, int64_t lines_checked,
                    size_t buffer_size = 100)
{
    // The scripted calls find their source and output through these two globals, so both are set
    // before the input is opened.
    current_source = &source;
    current_output = &output;
    run_files files = {};
    files.calls = &SCRIPTED_FILE_CALLS;
    files.layout = &FIXED_LAYOUT;
    files.standard = look_at_standard_files(files.calls);
    files.output.name = "out.bin";
    files.output.form = SECOND_PASS_FILE;
    // Marks the output as not open yet; the 0 left by the empty braces would be a valid
    // descriptor, standard input.
    files.output.fd = -1;
    files.output.held.fd = -1;
    kept_warnings no_warnings;
    kept_warnings_init(&no_warnings, files.calls, nullptr);
    files.output.warnings = &no_warnings;
    testing::internal::CaptureStdout();
    // Stays 1 if the input can't be opened, so that such a run counts as failed.
    int status = 1;
    if (open_named_input(source.name.c_str(), files.calls, &files.input)) {
        // The reader works in this memory, so it has to outlive the pass.
        std::vector<unsigned char> buffer(buffer_size);
        line_reader reader;
        line_reader_init(&reader, files.input.fd, buffer.data(), buffer.size(), files.calls->read);
        status = convert_in_second_pass(&files, &reader, lines_checked);
        // Closes the input alone. The pass closes the output itself, which the tests check through
        // output.open.
        close_input(files.input, files.calls);
    }
    // Messages may still sit in stdio's buffer; they have to be flushed before the capture ends to
    // be in the returned text.
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout()};
}

} // namespace

TEST(ConvertPass, ScriptedOutcomes)
{
    const std::string no_space = "WRITE ERROR 28: " + std::string(std::strerror(ENOSPC)) + "\n";
    const std::string io_error = "WRITE ERROR 5: " + EIO_TEXT + "\n";
    // Lines are gathered into one write, and when it fails the pass goes on block by block. With
    // 40 of 80 bytes stored, blocks 0 and 1 are whole and block 2 has 8 bytes, so its other 8 are
    // tried next. If that fails, the 8 are taken back and blocks 3 and 4 follow. A stop at 48 is a
    // block boundary: nothing is taken back and block 3 alone is lost.
    const struct {
        const char *what;
        std::string input = TEXT;
        int64_t lines_checked = 5;
        // Retries use up entries too: six failures are one try of the whole batch and one for each
        // of the five blocks, hence five messages.
        std::vector<write_outcome> writes = {}; // the first calls; the rest store everything
        int close_error = 0;
        // At 72 * 2 + 10 = 154, two lines are whole and 10 bytes of the third were read; those are
        // dropped without a message about a short line. The default is never reached.
        size_t fail_at = SIZE_MAX; // where reading the input fails with EIO
        std::string content = DATA;
        std::string messages = CREATED;
        int status = 0;
    } cases[] = {
        {.what = "every write succeeds"},
        {.what = "a short write, a failing one, then the cut block is finished",
         .writes = {stores(40), FAILS_NO_SPACE}},
        {.what = "a short write, then the rest of the cut block fails: its stored part is taken back",
         .writes = {stores(40), FAILS_NO_SPACE, FAILS_NO_SPACE},
         .content = blocks({0, 1, 3, 4}), .messages = no_space + INCOMPLETE, .status = 1},
        {.what = "the cut block gets a little further before it fails",
         .writes = {stores(40), FAILS_NO_SPACE, stores(3), FAILS_NO_SPACE},
         .content = blocks({0, 1, 3, 4}), .messages = no_space + INCOMPLETE, .status = 1},
        {.what = "a cut at a block boundary loses only the next block",
         .writes = {stores(48), FAILS_NO_SPACE, FAILS_NO_SPACE},
         .content = blocks({0, 1, 2, 4}), .messages = no_space + INCOMPLETE, .status = 1},
        {.what = "interrupted writes are retried",
         .writes = {INTERRUPTED, stores(20), INTERRUPTED}},
        {.what = "a write that stores nothing is a failure, and the retry stores nothing either",
         .writes = {STORES_NOTHING, STORES_NOTHING},
         .content = blocks({1, 2, 3, 4}), .messages = io_error + INCOMPLETE, .status = 1},
        {.what = "every write fails: one message per line",
         .writes = std::vector<write_outcome>(6, FAILS_IO), .content = "",
         .messages = io_error + io_error + io_error + io_error + io_error + INCOMPLETE,
         .status = 1},
        {.what = "a failing close", .close_error = EIO,
         .messages = "Error 5 closing output file: " + EIO_TEXT + "\n" + INCOMPLETE, .status = 1},
        {.what = "earlier blocks are written, and their loss reported, before a changed line's message",
         .input = lines({0, 1}) + "short\n" + lines({3}), .lines_checked = 4,
         .writes = {FAILS_IO, FAILS_IO}, .content = blocks({1, 3}),
         .messages = io_error + "Error: hexdump line 3 has 6 characters instead of 72\n" + INCOMPLETE,
         .status = 1},
        {.what = "a line longer than checked is skipped",
         .input = lines({0}) + std::string(80, 'z') + "\n" + lines({2}), .lines_checked = 3,
         .content = blocks({0, 2}),
         .messages = "Error: hexdump line 2 has 81 characters instead of 72\n" + INCOMPLETE,
         .status = 1},
        {.what = "an input that shrank by whole lines", .lines_checked = 7, .close_error = EIO,
         .messages = "Error: hexdump file in.hexdump ended after 5 of the 7 lines checked\n"
                     "Error 5 closing output file: " + EIO_TEXT + "\n" + INCOMPLETE,
         .status = 1},
        {.what = "an input cut inside a line: the cut line counts as read",
         .input = TEXT.substr(0, 72 * 4 + 30), .lines_checked = 7,
         .content = blocks({0, 1, 2, 3}),
         .messages = "Error: hexdump line 5 has 30 characters instead of 72\n"
                     "Error: hexdump file in.hexdump ended after 5 of the 7 lines checked\n" +
                     INCOMPLETE,
         .status = 1},
        {.what = "an input cut inside its last checked line", .input = TEXT.substr(0, 72 * 4 + 30),
         .content = blocks({0, 1, 2, 3}),
         .messages = "Error: hexdump line 5 has 30 characters instead of 72\n" + INCOMPLETE,
         .status = 1},
        {.what = "an input that grew by whole lines: only the lines checked are converted",
         .lines_checked = 3, .content = blocks({0, 1, 2}),
         .messages = "Error: hexdump file in.hexdump changed while it was converted\n" + INCOMPLETE,
         .status = 1},
        {.what = "a read that fails is reported instead of the shrinking", .fail_at = 72 * 2 + 10,
         .content = blocks({0, 1}),
         .messages = "Error 5 reading file in.hexdump: " + EIO_TEXT + "\n" + INCOMPLETE,
         .status = 1},
        {.what = "a read that fails, then a flush that fails: the read's error is reported",
         .writes = {FAILS_NO_SPACE, FAILS_NO_SPACE, FAILS_NO_SPACE}, .fail_at = 72 * 2 + 10,
         .content = "",
         .messages = no_space + no_space + "Error 5 reading file in.hexdump: " + EIO_TEXT + "\n" +
                     INCOMPLETE,
         .status = 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_source source;
        source.data = c.input;
        source.fail_at = c.fail_at;
        scripted_output output;
        output.writes = c.writes;
        output.close_error = c.close_error;
        const auto result = convert(source, output, c.lines_checked);
        EXPECT_EQ(result.messages, c.messages);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(output.content, c.content);
        EXPECT_FALSE(output.open) << "the output is closed";
    }
}

TEST(ConvertPass, RefusesAnOutputThatIsTheInput)
{
    scripted_source source;
    source.data = TEXT;
    // Sharing the output's inode makes the two look like one file although their names differ.
    source.inode = SCRIPTED_OUTPUT_INODE;
    scripted_output output;
    const auto result = convert(source, output, 5);
    EXPECT_EQ(result.messages, "Error: output file out.bin is the input file\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(output.content, "");
    EXPECT_EQ(output.write_calls, 0u);
    // Being refused must not leave the output's descriptor open.
    EXPECT_FALSE(output.open);
    EXPECT_EQ(source.position, 0u) << "not a byte of the input is read";
}

TEST(ConvertPass, ALossInsideALongRunIsReported)
{
    // More lines than one batch holds, handed out in long runs: the batch
    // write fails and so does the first block's own, then writes recover.
    const size_t lines = 5000;
    // Here lines is a count that hides the helper of the same name. 5000 lines make 360000 bytes
    // of text, so the 128 KiB buffer is filled more than once, with at most 1820 whole lines at a
    // time.
    const std::string data = random_bytes(16 * lines, 35);
    scripted_source source;
    source.data = make_hexdump(data);
    scripted_output output;
    output.writes = {FAILS_IO, FAILS_IO};
    const auto result = convert(source, output, lines, 128 * 1024);
    EXPECT_EQ(result.messages, "WRITE ERROR 5: " + EIO_TEXT + "\n" + INCOMPLETE);
    EXPECT_EQ(result.status, 1);
    // Just the first 16 bytes are gone: the other blocks of the failed batch were written after
    // all, and later batches follow in order.
    EXPECT_EQ(output.content, data.substr(16));
}
