// SPDX-License-Identifier: MIT
// The words of a dump's rows that wait: the bytes of rows whose words are
// in an order no text has told yet, as their digits show them, and od's
// last word without text, which the end line may show padded with zeros
// (or hexdump -c's last row, padded with blanks).
// Only the hold's mechanics; when words wait and what a wait ends in is
// the rows' reading's (row_reading.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rows/row_form.h"

// Where the bytes a hold gives go: the reading's, which takes them into
// the dump and hands them on. put returns false when some were lost.
struct byte_sink {
    bool (*put)(void *context, const unsigned char *bytes, size_t count);
    void *context;
};

struct word_hold {
    static constexpr size_t HELD_BYTES = 1 << 20;
    // The bytes held, those in whole groups first.
    size_t held_count;
    size_t held_in_groups;
    int64_t first_undecided_line; // the first row whose order is unknown
    unsigned char held[HELD_BYTES];
    // od's last word without text, or hexdump -c's last row, waiting for
    // the end line.
    size_t tail_count;
    unsigned char tail[16];
};

void start_word_hold(word_hold *hold);

// Reverses each whole group of group bytes of count bytes in place: words
// as their digits show them into little-endian memory order, or back.
void reverse_groups(unsigned char *bytes, size_t count, size_t group);

// Whether the bytes of a row in groups of group bytes, in an order not yet
// told, must wait: they differ in the two orders, or others wait before
// them.
bool words_must_wait(const word_hold &hold, const unsigned char *bytes, size_t count,
                     size_t group);

// Holds them, where they fit: false when the hold is full.
[[nodiscard]] bool hold_words(word_hold *hold, const unsigned char *bytes, size_t count,
                              size_t group);

// The held bytes go out in order (a group's bytes reversed for
// ORDER_LITTLE) to sink; the hold is empty after. False when some were lost.
[[nodiscard]] bool give_held_words(word_hold *hold, byte_order order, size_t group,
                                   const byte_sink &sink);

// The same, but for the last group, which waits in place of od's last word
// without text (pass_keeping_last_word).
[[nodiscard]] bool give_held_words_keeping_last(word_hold *hold, byte_order order, size_t group,
                                                const byte_sink &sink);

// The held bytes are dropped.
void drop_held_words(word_hold *hold);

// A row of od's words without text: all but its last word (its last unit
// bytes, or all of a row that holds fewer) go out, and the last waits in
// place of the one that waited, which goes out whole.
[[nodiscard]] bool pass_keeping_last_word(word_hold *hold, const unsigned char *bytes,
                                          size_t count, size_t unit, const byte_sink &sink);

// The waiting last word, its first count bytes, goes out.
[[nodiscard]] bool put_word_tail(word_hold *hold, size_t count, const byte_sink &sink);

// Whether the waiting word's last gap bytes are padding (zeros, or
// hexdump -c's blanks) that an end line gap bytes short of its end may
// cut: any gap below a unit, of those waiting.
bool tail_may_be_padding(const word_hold &hold, uint64_t gap, size_t unit, unsigned char padding);
