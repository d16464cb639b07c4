// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/types.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernels/hexdump_format.h"
#include "kernels/row_limits.h"

// Reads a descriptor in fixed-size chunks and hands out one line at a time:
// the bytes up to and including the next line feed, or up to the end of the
// input for a last line without one. Memory stays the caller's buffer and a
// line's first bytes, however long the lines are: a line is always counted,
// but its bytes are kept only while it is no longer than the layout's
// longest line (at most KEPT_LINE_CAPACITY).

// Same contract as read(2); tests and the fuzzer cut the input their own way.
using read_function = ssize_t(int fd, void *buffer, size_t size);

// The longest line that any layout asks the reader to keep whole.
constexpr size_t KEPT_LINE_CAPACITY = LONGEST_ROW_LINE;

struct line_reader {
    read_function *read;
    int fd;
    unsigned char *buffer;
    size_t capacity;
    size_t start; // first byte not yet handed out
    size_t end;   // end of the bytes read
    bool at_end;
    int error; // errno of the failed read, after READ_FAILED
    size_t longest_kept; // a longer line is counted, not kept
    unsigned char kept[KEPT_LINE_CAPACITY];
};

struct input_line {
    // The line's bytes when length <= the reader's longest_kept, otherwise null.
    // Valid until the next read_line call.
    const unsigned char *text;
    int64_t length; // in bytes, the line feed included
    bool has_line_feed; // false only for a last line that lacks one
};

// The line's characters, its line feed aside.
inline size_t line_characters(const input_line &line)
{
    return static_cast<size_t>(line.length) - (line.has_line_feed ? 1 : 0);
}

// Whether a kept line's characters end in a CR, the rest of a CR LF.
inline bool ends_in_cr(const input_line &line)
{
    const size_t characters = line_characters(line);
    return line.text != nullptr && characters > 0 && line.text[characters - 1] == '\r';
}

// The characters of a kept line before its line end, LF or CR LF.
inline size_t line_body_length(const input_line &line)
{
    return line_characters(line) - (ends_in_cr(line) ? 1 : 0);
}

enum read_result { LINE_READ, INPUT_END, READ_FAILED };

// longest_kept: the longest line, its line feed included, to keep whole.
void line_reader_init(line_reader *reader, int fd, unsigned char *buffer, size_t capacity,
                      read_function *read, size_t longest_kept = HEXDUMP_LINE_BYTES);

// Makes byte, read from the input before the reader was set up, the first
// it hands out. Only right after line_reader_init.
void line_reader_put_ahead(line_reader *reader, unsigned char byte);

// Rewinds the descriptor to offset, where the input starts, and drops what
// was read ahead. Returns false, with the seek's errno, when it can't seek.
bool line_reader_rewind(line_reader *reader, off_t offset,
                        off_t (*seek)(int fd, off_t offset, int whence));

// The errno of the failed read, after READ_FAILED.
inline int line_reader_error(const line_reader *reader)
{
    return reader->error;
}

// Whether the 72 bytes at text are one well-formed line: a line feed at the end
// and none before it.
inline bool is_well_formed_line_portable(const unsigned char *text)
{
    // Eight bytes at a time: a word has a zero byte after the XOR exactly
    // when it held a line feed. The last word overlaps the one before so
    // that the words cover the first 71 bytes.
    constexpr uint64_t ONES = 0x0101010101010101;
    constexpr uint64_t HIGH_BITS = 0x8080808080808080;
    constexpr uint64_t FEEDS = ONES * '\n';
    constexpr size_t offsets[] = {0, 8, 16, 24, 32, 40, 48, 56, HEXDUMP_LINE_BYTES - 9};
    uint64_t feeds_found = 0;
    for (size_t offset : offsets) {
        uint64_t word;
        std::memcpy(&word, text + offset, sizeof word);
        word ^= FEEDS;
        feeds_found |= (word - ONES) & ~word & HIGH_BITS;
    }
    return feeds_found == 0 && text[HEXDUMP_LINE_BYTES - 1] == '\n';
}

#if defined(__SSE2__)
inline bool is_well_formed_line_sse2(const unsigned char *text)
{
    const __m128i feeds = _mm_set1_epi8('\n');
    const auto feeds_at = [&](size_t offset) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + offset)),
                              feeds);
    };
    // Five loads, the last overlapping, cover the first 71 bytes.
    const __m128i found = _mm_or_si128(_mm_or_si128(feeds_at(0), feeds_at(16)),
                                       _mm_or_si128(_mm_or_si128(feeds_at(32), feeds_at(48)),
                                                    feeds_at(HEXDUMP_LINE_BYTES - 17)));
    return _mm_movemask_epi8(found) == 0 && text[HEXDUMP_LINE_BYTES - 1] == '\n';
}
#endif

inline bool is_well_formed_line(const unsigned char *text)
{
#if defined(__SSE2__)
    return is_well_formed_line_sse2(text);
#else
    return is_well_formed_line_portable(text);
#endif
}

// Lines of any length, and lines that cross the end of the buffer.
read_result read_any_line(line_reader *reader, input_line *line);

// Hands out in one go the well-formed lines that lie whole in the buffer from the
// current position, at most max_lines of them: *first is the first, the
// others follow at HEXDUMP_LINE_BYTES strides, valid until the next read.
// Returns how many; 0 when the next line isn't well-formed or doesn't lie
// whole in the buffer, which read_line then hands out on its own.
inline size_t take_well_formed_lines(line_reader *reader, size_t max_lines,
                                 const unsigned char **first)
{
    const unsigned char *start = reader->buffer + reader->start;
    const size_t whole = (reader->end - reader->start) / HEXDUMP_LINE_BYTES;
    const size_t limit = whole < max_lines ? whole : max_lines;
    size_t lines = 0;
    while (lines < limit && is_well_formed_line(start + lines * HEXDUMP_LINE_BYTES))
        lines++;
    reader->start += lines * HEXDUMP_LINE_BYTES;
    *first = start;
    return lines;
}

inline read_result read_line(line_reader *reader, input_line *line)
{
    // Nearly every line of a well-formed dump takes this path.
    const unsigned char *text = reader->buffer + reader->start;
    if (reader->end - reader->start >= HEXDUMP_LINE_BYTES && is_well_formed_line(text)) {
        reader->start += HEXDUMP_LINE_BYTES;
        line->text = text;
        line->length = HEXDUMP_LINE_BYTES;
        line->has_line_feed = true;
        return LINE_READ;
    }
    return read_any_line(reader, line);
}
