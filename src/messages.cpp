// SPDX-License-Identifier: MIT
#include "messages.h"

#include <cinttypes>
#include <cstring>

namespace {

// Formats the run's messages and sends them to the stream chosen for the run, apart from a few
// that go straight to standard error or pick their own. Printers that use the run's stream get it
// from run_out, which first puts a pending header on standard output. The progress text and the
// bad line message leave their line unfinished and set line_open; the check's later messages close
// that line or complete it. start_run_messages must come before a run's first message, since this
// state is shared by all runs of the process.
FILE *run_stream = stdout;
bool quiet_run = false;
// Whether the last check text ended without a line feed, so that the next
// message starts with one.
bool line_open = false;
// The name to head the run's first message on standard output with, until
// it is printed; and whether any run has printed there yet.
const char *pending_header = nullptr;
bool standard_output_used = false;

// The run's stream, once the run's header is on it.
FILE *run_out()
{
    // Another stream gets no header: a pending name stays unprinted.
    if (run_stream != stdout)
        return run_stream;
    if (pending_header != nullptr) {
        // A first header for a.hexdump prints "==> a.hexdump <=="; a later run's header gets an
        // empty line before it, because start_run_messages leaves standard_output_used as it was.
        std::fprintf(stdout, "%s==> %s <==\n", standard_output_used ? "\n" : "", pending_header);
        pending_header = nullptr;
    }
    standard_output_used = true;
    return stdout;
}

// Does nothing when no line is open, so a message may call this without risking an empty line.
void end_open_line()
{
    if (line_open)
        std::fputc('\n', run_out());
    line_open = false;
}

} // namespace

// Only the pointer to header_name is kept, so the name must stay valid until the run's first
// message; null means no header.
void start_run_messages(FILE *stream, bool quiet, const char *header_name)
{
    run_stream = stream;
    quiet_run = quiet;
    line_open = false;
    pending_header = header_name;
}

void print_progress()
{
    // line_open stays false in a quiet run, so its first bad line isn't preceded by a line feed.
    if (quiet_run)
        return;
    std::fputs("Performing hexdump file format initial check ... ", run_out());
    // Flushed so that a terminal or a log shows it while a large file is checked.
    std::fflush(run_out());
    line_open = true;
}

void print_bad_line(int64_t line_number, int64_t length)
{
    end_open_line();
    // length includes the line feed: 70 characters and a line feed arrive as 71 and are printed as
    // 70.
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " has %" PRId64 " characters instead of 71.",
                 line_number, length - 1);
    // The text ends without a line feed; the next bad line, a read error or the abort message adds
    // it.
    line_open = true;
}

void print_check_read_error(int error, const char *input_name)
{
    end_open_line();
    print_file_error("reading", error, input_name);
}

void print_aborted()
{
    end_open_line();
    std::fputs("Hexdump to binary conversion aborted: errors encountered.\n"
               "Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)\n",
               run_out());
}

void print_check_passed()
{
    // "OK." completes the progress line and brings its own line feed, so the flag is cleared
    // without printing one.
    line_open = false;
    if (quiet_run)
        return;
    std::fputs("OK.\n", run_out());
    // Flushed so that a log shows the check passed while the output is made.
    std::fflush(run_out());
}

// The error comes as a parameter because printing a pending header in run_out may change errno.
void print_file_error(const char *doing, int error, const char *name)
{
    std::fprintf(run_out(), "Error %d %s file %s: %s\n", error, doing, name, std::strerror(error));
}

void print_output_file_error(const char *doing, int error)
{
    std::fprintf(run_out(), "Error %d %s output file: %s\n", error, doing, std::strerror(error));
}

void print_name_without_suffix()
{
    std::fputs("Hexdump textfile name must end in .hexdump\n", run_out());
}

void print_holding_error(int error, const char *folder)
{
    std::fprintf(run_out(), "Error %d holding standard input in %s: %s\n", error, folder,
                 std::strerror(error));
}

void print_output_is_input(const char *output_name)
{
    std::fprintf(run_out(), "Error: output file %s is the input file\n", output_name);
}

void print_write_error(int error)
{
    std::fprintf(run_out(), "WRITE ERROR %d: %s\n", error, std::strerror(error));
}

void print_non_hex_warning(int64_t line_number, int pairs)
{
    std::fprintf(run_out(),
                 "Warning: hexdump line %" PRId64 " has %d non-hexadecimal pairs, written as 00\n",
                 line_number, pairs);
}

// Unlike print_bad_line, this prints length as it is and compares it with 72, the line feed
// included.
void print_changed_line_length(int64_t length)
{
    std::fprintf(run_out(), "Error: hexdump line has %" PRId64 " characters instead of 72\n",
                 length);
}

void print_input_shrank(const char *input_name, int64_t lines_read, int64_t lines_checked)
{
    std::fprintf(run_out(),
                 "Error: hexdump file %s ended after %" PRId64 " of the %" PRId64
                 " lines checked\n",
                 input_name, lines_read, lines_checked);
}

void print_input_changed(const char *input_name)
{
    std::fprintf(run_out(), "Error: hexdump file %s changed while it was converted\n", input_name);
}

void print_incomplete(const char *output_name)
{
    std::fprintf(run_out(), "Hexdump to binary conversion failed: file %s is incomplete.\n",
                 output_name);
}

void print_not_created(const char *output_name)
{
    std::fprintf(run_out(), "Hexdump to binary conversion failed: no file %s was created.\n",
                 output_name);
}

void print_created(const char *output_name)
{
    // Quiet drops the progress, "OK." and this message; errors and warnings are still printed.
    if (!quiet_run)
        std::fprintf(run_out(), "File %s successfully created.\n", output_name);
}

void print_missing_argument()
{
    std::fputs("Argument missing, please specify hexdump file name\n", run_out());
}

void print_output_is_other_input(const char *output_name, const char *input_name)
{
    std::fprintf(run_out(), "Error: output file %s is the input file %s\n", output_name, input_name);
}

// Written past run_out, so a pending header stays pending and nothing reaches the standard output
// being refused.
void print_standard_output_is(const char *which, const char *name)
{
    std::fprintf(stderr, "Error: standard output is the %s file %s\n", which, name);
}

void print_standard_output_error(int error)
{
    std::fprintf(stderr, "Error %d writing standard output: %s\n", error, std::strerror(error));
}

void print_cut_block_kept(size_t bytes)
{
    std::fprintf(stderr, "Error: standard output keeps %zu bytes of a cut block\n", bytes);
}

void print_comparing_error(int error)
{
    std::fprintf(stderr, "Error %d comparing the files of the command: %s\n", error,
                 std::strerror(error));
}

void print_terminal_refused()
{
    std::fputs("Error: the bytes are not written to a terminal: redirect standard output, "
               "or name a file with -o\n",
               stderr);
}

// format is used as a printf format, so it must be the program's own text with at most one
// conversion, a %s for argument.
void print_command_line_error(const char *format, const char *argument)
{
    std::fprintf(stderr, format, argument);
    std::fputs("Try 'unhexdump --help' for more information.\n", stderr);
}

void print_decoder_missing(const char *path)
{
    std::fprintf(stderr, "unhexdump: built to decode with %s, which this processor lacks\n", path);
}

void print_descriptor_unsafe(int fd, int error, bool output_closed, bool error_closed)
{
    // Standard error is preferred, then standard output; with both closed, nothing is printed.
    FILE *sink = !error_closed ? stderr : !output_closed ? stdout : nullptr;
    if (sink != nullptr)
        std::fprintf(sink, "unhexdump: descriptor %d is closed and /dev/null can't be opened: %s\n",
                     fd, std::strerror(error));
}
