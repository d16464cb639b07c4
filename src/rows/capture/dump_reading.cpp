// SPDX-License-Identifier: MIT
#include "rows/capture/dump_reading.h"

#include <cstring>

#include "rows/capture/captured_dump.h"
#include "rows/capture/source_array.h"
#include "rows/full_rows.h"
#include "rows/pasted_lines.h"
#include "report/messages.h"

void dump_reading_start(dump_reading *reading, bool automatic, const row_grammar &grammar,
                        dump_capture capture, byte_order order)
{
    row_reading_start(&reading->rows, automatic, grammar, order);
    set_capture(reading, capture);
    reading->quote = {};
    reading->between = {};
    reading->console = {};
    reading->board.count = 0;
    reading->board.unwatched = 0;
    reading->board.first_unwatched = 0;
    reading->source = {};
    reading->log.prefix_length = 0;
}

namespace {

// A line less its quote, to the rows' reading or the capture's.
bool read_unquoted_line(dump_reading *reading, const input_line &line, int64_t line_number,
                        block_writer *writer)
{
    row_reading &rows = reading->rows;
    // -l auto: a prompt or a log's wrapper before any row shows a capture.
    if (rows.automatic && !rows.form_known && line.text != nullptr) {
        const char *text = reinterpret_cast<const char *>(line.text);
        const size_t length = line_body_length(line);
        if (is_console_prompt(text, length))
            start_capture(reading, CAPTURE_CONSOLE);
        else if (log_wrapper_length(text, length) != 0)
            start_capture(reading, CAPTURE_LOG);
        else if (opens_source_array(text, length))
            start_capture(reading, CAPTURE_SOURCE);
    }
    if (reading->capture == CAPTURE_SOURCE)
        return read_source_line(reading, line, line_number, writer);
    if (reading->capture != CAPTURE_NONE)
        return read_captured_line(reading, line, line_number, writer);
    switch (read_row_line(&rows, line, line_number, writer)) {
    case LINE_PASSED:
        return true;
    case LINE_REPORTED:
        return false;
    case LINE_OF_NO_OWN_LAYOUT:
        break;
    }
    return take_first_capture_row(reading, reinterpret_cast<const char *>(line.text),
                                  line_body_length(line), line_number, writer);
}

} // namespace

// A pasted dump may be quoted or indented: the first row's line tells how,
// and every line of the dump after it must start alike. A line without
// it that reads as no part of the dump is read as it is, and skipped as
// such; any other is a bad line.
bool read_dump_line(dump_reading *reading, const input_line &line, int64_t line_number,
                    block_writer *writer)
{
    row_reading &rows = reading->rows;
    if (rows.no_layout)
        return false;
    rows.line_quote = 0;
    rows.line_text = nullptr;
    rows.line_length = 0;
    if (line.text == nullptr)
        return read_unquoted_line(reading, line, line_number, writer);
    const char *text = reinterpret_cast<const char *>(line.text);
    const size_t body = line_body_length(line);
    paste_quote &quote = reading->quote;
    size_t quoted = 0;
    if (!quote.known) {
        quoted = quote_length_of(text, body);
        if (quoted > paste_quote::MAX_QUOTE)
            quoted = 0;
    } else if (quote.length > 0) {
        size_t bare = quote.length;
        while (bare > 0 && quote.text[bare - 1] == ' ')
            bare--;
        if (body >= quote.length && std::memcmp(text, quote.text, quote.length) == 0) {
            quoted = quote.length;
        } else if (body >= bare && body <= quote.length && std::memcmp(text, quote.text, body) == 0) {
            // A quoted empty line, its blanks stripped.
            quoted = body;
        } else if (body > 0 && !reads_as_no_part_of_rows(rows, text, body) &&
                   !(reading->capture == CAPTURE_SOURCE &&
                     reading->source.place != source_capture::IN_ARRAY &&
                     reading->source.place != source_capture::IN_STRINGS)) {
            // (Source code's lines around its array are its filter's to judge.)
            print_quote_missing(line_number, quote.text, quote.length);
            skip_reported_row(&rows);
            return fail(&rows);
        }
    }
    // The line less its quote, as every step after this one reads it.
    const bool form_was_known = rows.form_known;
    rows.line_quote = quoted;
    rows.line_text = text + quoted;
    rows.line_length = body - quoted;
    const input_line unquoted = {line.text + quoted, line.length - static_cast<int64_t>(quoted),
                                 line.has_line_feed};
    const bool passed = read_unquoted_line(reading, unquoted, line_number, writer);
    if (!form_was_known && rows.form_known && !quote.known) {
        quote.known = true;
        quote.length = quoted;
        std::memcpy(quote.text, text, quoted);
    }
    rows.line_quote = 0;
    rows.line_text = nullptr;
    rows.line_length = 0;
    return passed;
}

size_t take_full_rows(line_reader *reader, dump_reading *reading, size_t max_lines,
                      const unsigned char **first)
{
    *first = reader->buffer + reader->start;
    // A run goes on from a row, with no line of a capture waiting; an
    // array's, from a row with its comma, in the array, rows with theirs.
    if (reading->between.count != 0 || reading->between.prompt ||
        (reading->capture == CAPTURE_SOURCE &&
         (reading->source.place != source_capture::IN_ARRAY || reading->source.in_comment ||
          reading->source.row_lacking_comma != 0 || !reading->rows.form.trailing_separator)))
        return 0;
    size_t available = reader->end - reader->start;
    // Each line's quote, then a log's wrappers and prefix, which are the
    // same width from line to line while the timestamps keep theirs.
    const paste_quote &quote = reading->quote;
    if (available < quote.length)
        return 0;
    const unsigned char *row_line = *first + quote.length;
    size_t lead = 0;
    size_t wrapper = 0;
    if (reading->capture == CAPTURE_LOG &&
        !lead_of_log_run(reading->log, reinterpret_cast<const char *>(row_line),
                         available - quote.length, &wrapper, &lead))
        return 0;
    size_t stride = 0;
    size_t rows =
        full_rows_at(&reading->rows, *first, available, max_lines, quote.length + lead, &stride);
    if (reading->capture == CAPTURE_LOG)
        rows = log_rows_alike(row_line, rows, stride, wrapper, lead);
    if (quote.length != 0)
        rows = rows_holding(*first, rows, stride, 0, quote.text, quote.length);
    reader->start += rows * stride;
    return rows;
}

bool finish_dump_reading(dump_reading *reading, int64_t line_count, block_writer *writer)
{
    row_reading &rows = reading->rows;
    if (rows.no_layout)
        return false;
    if (last_row_was_cut(rows) && reading->between.count == 0)
        print_paste_cut();
    // The capture's lines after the last row were no part of the dump.
    const int64_t other_lines = reading->between.other_messages + reading->between.count;
    reading->between.count = 0;
    if (reading->capture == CAPTURE_CONSOLE && !close_md_chunk(reading))
        return false;
    if (reading->capture == CAPTURE_SOURCE && !finish_source_array(reading, line_count))
        return false;
    // An array of no values is a dump of no bytes.
    const bool empty_array = reading->capture == CAPTURE_SOURCE &&
                             reading->source.place == source_capture::AFTER_ARRAY;
    if (reading->capture != CAPTURE_NONE && !rows.form_known && !rows.bad && line_count > 0 &&
        !empty_array) {
        print_no_rows(line_count);
        return fail(&rows);
    }
    return finish_row_reading(&rows, line_count, other_lines, writer);
}
