// SPDX-License-Identifier: MIT
#include "rows/word_hold.h"

#include <cstring>
#include <utility>

// Keeps row bytes back in two places, a large buffer for words of unknown byte order and a small
// tail for a last word, and passes them on to the caller's sink. Bytes enter the buffer as their
// digits show them and are reversed only on the way out, once the order is known. The functions
// that refill the tail first send out what waited there, as it comes earlier in the dump. This
// start must run before the rest, which rely on the counts; the arrays needn't be cleared.
void start_word_hold(word_hold *hold)
{
    hold->held_count = 0;
    hold->held_in_groups = 0;
    hold->first_undecided_line = 0;
    hold->tail_count = 0;
}

void reverse_groups(unsigned char *bytes, size_t count, size_t group)
{
    for (size_t start = 0; start + group <= count; start += group)
        for (size_t k = 0; k < group / 2; k++)
            std::swap(bytes[start + k], bytes[start + group - 1 - k]);
}

namespace {

// Whether each whole group of count bytes reads the same backwards.
bool same_in_either_order(const unsigned char *bytes, size_t count, size_t group)
{
    for (size_t start = 0; start + group <= count; start += group)
        for (size_t k = 0; k < group / 2; k++)
            if (bytes[start + k] != bytes[start + group - 1 - k])
                return false;
    return true;
}

} // namespace

bool words_must_wait(const word_hold &hold, const unsigned char *bytes, size_t count,
                     size_t group)
{
    // Bytes the same in either order (zeros, for one) needn't wait, unless
    // others wait before them.
    return hold.held_count > 0 || !same_in_either_order(bytes, count, group);
}

bool hold_words(word_hold *hold, const unsigned char *bytes, size_t count, size_t group)
{
    // Compared by subtraction, which can't wrap, as held_count never passes HELD_BYTES.
    if (count > word_hold::HELD_BYTES - hold->held_count)
        return false;
    // A row with a partial group ends the reversible stretch until the hold is emptied: with
    // groups of 4, rows of 16, 6 and 16 bytes leave held_in_groups at 16 of 38.
    if (count % group == 0 && hold->held_in_groups == hold->held_count)
        hold->held_in_groups += count;
    std::memcpy(hold->held + hold->held_count, bytes, count);
    hold->held_count += count;
    return true;
}

bool give_held_words(word_hold *hold, byte_order order, size_t group, const byte_sink &sink)
{
    if (order == ORDER_LITTLE)
        reverse_groups(hold->held, hold->held_in_groups, group);
    const size_t count = hold->held_count;
    // Clears only the counts, so the bytes are still in place for the sink.
    drop_held_words(hold);
    return count == 0 || sink.put(sink.context, hold->held, count);
}

bool give_held_words_keeping_last(word_hold *hold, byte_order order, size_t group,
                                  const byte_sink &sink)
{
    const size_t count = hold->held_count;
    if (count < group || group > sizeof hold->tail)
        return give_held_words(hold, order, group, sink);
    // The last group out of the hold, put in order, into the tail.
    unsigned char last[sizeof hold->tail];
    // Copied aside, since the tail may still hold an older word that must go out first.
    std::memcpy(last, hold->held + count - group, group);
    if (order == ORDER_LITTLE)
        reverse_groups(last, group, group);
    hold->held_count -= group;
    if (hold->held_in_groups > hold->held_count)
        hold->held_in_groups = hold->held_count;
    const bool complete = put_word_tail(hold, group, sink) &&
                          give_held_words(hold, order, group, sink);
    std::memcpy(hold->tail, last, group);
    hold->tail_count = group;
    return complete;
}

void drop_held_words(word_hold *hold)
{
    hold->held_count = 0;
    hold->held_in_groups = 0;
}

bool put_word_tail(word_hold *hold, size_t count, const byte_sink &sink)
{
    const size_t waiting = hold->tail_count;
    hold->tail_count = 0;
    const size_t given = count < waiting ? count : waiting;
    return given == 0 || sink.put(sink.context, hold->tail, given);
}

bool pass_keeping_last_word(word_hold *hold, const unsigned char *bytes, size_t count,
                            size_t unit, const byte_sink &sink)
{
    bool complete = put_word_tail(hold, sizeof hold->tail, sink);
    const size_t kept = count < unit ? count : unit;
    // The put comes before complete in the condition, so it runs even after the tail's failed. Of
    // 16 bytes with a unit of 4, 12 go and 4 wait.
    if (count > kept)
        complete = sink.put(sink.context, bytes, count - kept) && complete;
    std::memcpy(hold->tail, bytes + count - kept, kept);
    hold->tail_count = kept;
    return complete;
}

bool tail_may_be_padding(const word_hold &hold, uint64_t gap, size_t unit, unsigned char padding)
{
    const size_t waiting = hold.tail_count;
    bool padded = gap < unit && gap <= waiting;
    // With 4 bytes waiting and a gap of 3, tail[1] to tail[3] are compared; a gap that doesn't fit
    // starts k at waiting, so nothing is read.
    for (size_t k = waiting - (padded ? static_cast<size_t>(gap) : 0); k < waiting && padded; k++)
        padded = hold.tail[k] == padding;
    return padded;
}
