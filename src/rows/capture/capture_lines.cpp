// SPDX-License-Identifier: MIT
#include "rows/capture/capture_lines.h"

#include <cstring>
#include <strings.h>

#include "kernels/hex_digits.h"

namespace {

// Recognises, by matching characters from a cursor, the text that stands around a dump's rows:
// console prompts, md commands, checksum lines, and the times and levels at the head of a log
// line. Small readers each match one piece at *at and are chained with &&, so the first mismatch
// ends a chain; larger ones work on a copy of the cursor and store it back once the whole piece
// matched. That lets a caller try one form after another from the same place. Nothing is kept
// between calls, and the lengths given bound the reading, not a closing zero.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the text at *at is literal; moves past it when it is.
bool take(const char *line, size_t length, size_t *at, const char *literal)
{
    const size_t size = std::strlen(literal);
    // The length is tested before the compare, so memcmp doesn't read past the line's end. On a
    // mismatch *at stays where it was, which lets callers try another literal at once.
    if (*at + size > length || std::memcmp(line + *at, literal, size) != 0)
        return false;
    *at += size;
    return true;
}

// One or more digits at *at.
bool take_some_digits(const char *line, size_t length, size_t *at)
{
    const size_t start = *at;
    while (*at < length && is_decimal_digit(line[*at]))
        (*at)++;
    return *at > start;
}

// count digits at *at.
bool take_digits(const char *line, size_t length, size_t *at, size_t count)
{
    // All count characters are checked before *at moves. A digit after them isn't refused here;
    // the literal that follows does that: in "12021-06" four digits leave "1-06", where
    // take_date's "-" fails.
    for (size_t n = 0; n < count; n++)
        if (*at + n >= length || !is_decimal_digit(line[*at + n]))
            return false;
    *at += count;
    return true;
}

// A day's or a month's name of three letters, and a blank: "Tue ".
bool take_day_name(const char *line, size_t length, size_t *at)
{
    const size_t n = *at;
    if (n + 4 > length || !is_letter(line[n]) || !is_letter(line[n + 1]) ||
        !is_letter(line[n + 2]) || line[n + 3] != ' ')
        return false;
    *at = n + 4;
    return true;
}

// "2021-06-01".
bool take_date(const char *line, size_t length, size_t *at)
{
    return take_digits(line, length, at, 4) && take(line, length, at, "-") &&
           take_digits(line, length, at, 2) && take(line, length, at, "-") &&
           take_digits(line, length, at, 2);
}

// "08:13:11", two digits in each field, whose ranges aren't checked, so "99:99:99" passes. As in
// take_date, a failure can leave *at partway through; the callers pass a copy of their cursor and
// drop it then.
bool take_clock(const char *line, size_t length, size_t *at)
{
    return take_digits(line, length, at, 2) && take(line, length, at, ":") &&
           take_digits(line, length, at, 2) && take(line, length, at, ":") &&
           take_digits(line, length, at, 2);
}

// "Mmm dd hh:mm:ss ", the day padded with a blank.
bool take_syslog_time(const char *line, size_t length, size_t *at)
{
    size_t n = *at;
    // The shortest match, "Jun  1 08:13:11 ", has 16 characters, so this one length test covers
    // each fixed position read below. The day's first place may be a blank or a digit, its second
    // must be a digit.
    if (n + 16 > length || !is_letter(line[n]) || !is_letter(line[n + 1]) ||
        !is_letter(line[n + 2]) || line[n + 3] != ' ' ||
        !(line[n + 4] == ' ' || is_decimal_digit(line[n + 4])) || !is_decimal_digit(line[n + 5]) ||
        line[n + 6] != ' ')
        return false;
    // Past the month, its blank, the two places of the day and the blank after them: 3 + 1 + 2 +
    // 1.
    n += 7;
    if (!take_clock(line, length, &n))
        return false;
    // journalctl -o short-precise's microseconds.
    if (take(line, length, &n, ".") && !take_some_digits(line, length, &n))
        return false;
    // The closing blank belongs to the time, and take_dmesg_human_time counts on it being taken:
    // the year's digits must come next there.
    if (!take(line, length, &n, " "))
        return false;
    *at = n;
    return true;
}

// journalctl -o short-full's "Tue 2021-06-01 08:13:11 UTC ".
bool take_full_time(const char *line, size_t length, size_t *at)
{
    size_t n = *at;
    if (!take_day_name(line, length, &n) || !take_date(line, length, &n) ||
        !take(line, length, &n, " ") || !take_clock(line, length, &n) ||
        !take(line, length, &n, " "))
        return false;
    const size_t zone = n;
    // The zone may be a name or a numeric offset such as "+02". It has to hold at least one
    // character, or the time is refused below.
    while (n < length && (is_letter(line[n]) || line[n] == '+' || line[n] == '-' ||
                          is_decimal_digit(line[n])))
        n++;
    if (n == zone || !take(line, length, &n, " "))
        return false;
    *at = n;
    return true;
}

// "2021-06-01T08:13:11.077924-04:00 ": fractions and the zone optional;
// dmesg --time-format=iso writes its fraction after a ',', and *comma says so.
bool take_rfc3339_time(const char *line, size_t length, size_t *at, bool *comma)
{
    size_t n = *at;
    if (!take_date(line, length, &n) || !take(line, length, &n, "T") ||
        !take_clock(line, length, &n))
        return false;
    *comma = n < length && line[n] == ',';
    // A '.' or ',' has to be followed by a digit. Without either, the second operand isn't
    // evaluated and the time goes on to its zone.
    if ((take(line, length, &n, ".") || take(line, length, &n, ",")) &&
        !take_some_digits(line, length, &n))
        return false;
    // Three cases: "Z" is taken by the call itself, a sign opens a numeric offset, and anything
    // else means no zone, which leaves the closing blank to be matched below.
    if (!take(line, length, &n, "Z") && n < length && (line[n] == '+' || line[n] == '-')) {
        n++;
        if (!take_digits(line, length, &n, 2))
            return false;
        // The result is dropped because the colon is optional: "-04:00" and "-0400" both pass.
        take(line, length, &n, ":");
        if (!take_digits(line, length, &n, 2))
            return false;
    }
    if (!take(line, length, &n, " "))
        return false;
    *at = n;
    return true;
}

// dmesg -T's "[Mon Jun  1 08:13:11 2021] ".
bool take_dmesg_human_time(const char *line, size_t length, size_t *at)
{
    size_t n = *at;
    // For "[Mon Jun  1 08:13:11 2021] " the day's name takes "Mon ", the syslog time takes "Jun  1
    // 08:13:11 " with its blank, and "2021" and "] " remain.
    if (!take(line, length, &n, "[") || !take_day_name(line, length, &n) ||
        !take_syslog_time(line, length, &n) || !take_digits(line, length, &n, 4) ||
        !take(line, length, &n, "] "))
        return false;
    *at = n;
    return true;
}

// "    1.234567", blanks first, or dmesg -e's "  +0.000010".
bool take_seconds(const char *line, size_t length, size_t *at, bool relative)
{
    size_t n = *at;
    while (n < length && line[n] == ' ')
        n++;
    if (relative && !take(line, length, &n, "+"))
        return false;
    if (!take_some_digits(line, length, &n) || !take(line, length, &n, ".") ||
        !take_some_digits(line, length, &n))
        return false;
    *at = n;
    return true;
}

// dmesg -e's "[Dec18 02:32] ".
bool take_dmesg_minute(const char *line, size_t length, size_t *at)
{
    size_t n = *at;
    if (!take(line, length, &n, "[") || n + 3 > length || !is_letter(line[n]) ||
        !is_letter(line[n + 1]) || !is_letter(line[n + 2]))
        return false;
    n += 3;
    // The blanks are optional, so that a day of one digit may be padded: "[Dec 8 02:32] " passes
    // as "[Dec18 02:32] " does.
    while (n < length && line[n] == ' ')
        n++;
    if (!take_some_digits(line, length, &n) || !take(line, length, &n, " ") ||
        !take_digits(line, length, &n, 2) || !take(line, length, &n, ":") ||
        !take_digits(line, length, &n, 2) || !take(line, length, &n, "] "))
        return false;
    *at = n;
    return true;
}

// "[    1.234567] ", dmesg -d's "[    1.234567 <    0.000010>] ", dmesg
// -e's "[  +0.000010] " or "[Dec18 02:32] ", or dmesg -T's.
bool take_dmesg_time(const char *line, size_t length, size_t *at)
{
    // Both readers leave *at alone when they fail, so the forms below still start at the same '['.
    if (take_dmesg_human_time(line, length, at) || take_dmesg_minute(line, length, at))
        return true;
    size_t n = *at;
    if (!take(line, length, &n, "["))
        return false;
    // The plain form is tried first; it fails at a '+', having moved nothing, and the second call
    // then reads the same blanks again and demands that '+'.
    if (!take_seconds(line, length, &n, false) && !take_seconds(line, length, &n, true))
        return false;
    // The delta is optional, but once " <" was taken it must be complete: a broken one refuses the
    // whole timestamp.
    if (take(line, length, &n, " <") &&
        (!take_seconds(line, length, &n, false) || !take(line, length, &n, ">")))
        return false;
    if (!take(line, length, &n, "] "))
        return false;
    *at = n;
    return true;
}

// dmesg -r's "<6>".
bool take_raw_level(const char *line, size_t length, size_t *at)
{
    size_t n = *at;
    if (!take(line, length, &n, "<") || !take_some_digits(line, length, &n) ||
        !take(line, length, &n, ">"))
        return false;
    *at = n;
    return true;
}

// One of names, padded with blanks to 6 characters, then ending.
bool take_padded_name(const char *line, size_t length, size_t *at, const char *const *names,
                      const char *ending)
{
    for (; *names != nullptr; names++) {
        // Each name starts again from *at. "auth" also matches the start of "authpriv:", but the
        // ending then fails at the 'p', and the loop goes on to the longer name.
        size_t n = *at;
        if (!take(line, length, &n, *names))
            continue;
        // Padding stops at 6 characters counted from the name's start: "kern" may have two blanks,
        // "daemon" none, and "authpriv", already longer, none either. Less padding passes too.
        while (n < length && n - *at < 6 && line[n] == ' ')
            n++;
        if (take(line, length, &n, ending)) {
            *at = n;
            return true;
        }
    }
    return false;
}

// dmesg -x's facility and level: "kern  :info  : ".
bool take_decoded_level(const char *line, size_t length, size_t *at)
{
    static const char *const FACILITIES[] = {
        "kern",   "user",   "mail",   "daemon", "auth",   "syslog", "lpr",    "news",
        "uucp",   "cron",   "authpriv", "ftp",  "local0", "local1", "local2", "local3",
        "local4", "local5", "local6", "local7", nullptr};
    static const char *const LEVELS[] = {"emerg", "alert",  "crit", "err",  "warn",
                                         "notice", "info", "debug", nullptr};
    size_t n = *at;
    if (!take_padded_name(line, length, &n, FACILITIES, ":") ||
        !take_padded_name(line, length, &n, LEVELS, ": "))
        return false;
    *at = n;
    return true;
}

} // namespace

// Looks for a prompt's end, "=>" or "> ", anywhere in the line, as the board's name before it may
// be any text. A candidate that leads to nothing known doesn't settle the line: the loop tries the
// next one. An empty line gives false.
bool is_console_prompt(const char *line, size_t length)
{
    for (size_t at = 0; at + 1 < length; at++) {
        size_t n = at;
        if (!take(line, length, &n, "=>") && !take(line, length, &n, "> "))
            continue;
        while (n < length && line[n] == ' ')
            n++;
        // A bare prompt: nothing but blanks came after it.
        if (n == length)
            return true;
        // The commands that print a checksum of the memory dumped, whose
        // lines may stand between its chunks too.
        if (take(line, length, &n, "crc32 ") || take(line, length, &n, "hash "))
            return true;
        if (!take(line, length, &n, "md"))
            continue;
        if (n < length && line[n] == '.') {
            if (n + 1 >= length || std::strchr("bwlq", line[n + 1]) == nullptr)
                continue;
            n += 2;
        }
        // The command's name must end here, so "=> mdio list" isn't taken for an md.
        if (n == length || line[n] == ' ')
            return true;
    }
    return false;
}

namespace {

// A hex number, "0x" first or not, ending at a blank or the line's end.
bool take_hex_number(const char *line, size_t length, size_t *at, uint64_t *value)
{
    size_t n = *at;
    if (n + 1 < length && line[n] == '0' && (line[n + 1] == 'x' || line[n + 1] == 'X'))
        n += 2;
    const size_t start = n;
    uint64_t result = 0;
    // At most 16 digits are read, which is what 64 bits hold. A seventeenth stays unread and,
    // being no blank, makes the test below refuse the number instead of letting it overflow.
    while (n < length && is_hex_digit(static_cast<unsigned char>(line[n])) && n - start < 16) {
        result = result * 16 + DIGIT_VALUE[static_cast<unsigned char>(line[n])];
        n++;
    }
    // A "0x" without digits is refused, and so is a word that merely starts with hex digits, such
    // as "80000000+10". *at and *value are unchanged then.
    if (n == start || (n < length && line[n] != ' '))
        return false;
    *at = n;
    *value = result;
    return true;
}

// Moves past a word that is no number, such as a variable.
void skip_word(const char *line, size_t length, size_t *at)
{
    while (*at < length && line[*at] != ' ')
        (*at)++;
}

} // namespace

// Finds the prompt as is_console_prompt does, but accepts nothing other than md after it. *command
// is written once the command's name has matched, so a false return leaves it untouched.
bool read_md_command(const char *line, size_t length, md_command *command)
{
    for (size_t at = 0; at + 1 < length; at++) {
        size_t n = at;
        if (!take(line, length, &n, "=>") && !take(line, length, &n, "> "))
            continue;
        while (n < length && line[n] == ' ')
            n++;
        if (!take(line, length, &n, "md"))
            continue;
        // The size of md alone. has_unit stays false for it, and read_captured_line compares the
        // unit with the dump's where has_unit is set.
        size_t unit = 4;
        const bool has_unit = n < length && line[n] == '.';
        if (has_unit) {
            if (n + 1 >= length || std::strchr("bwlq", line[n + 1]) == nullptr)
                continue;
            unit = line[n + 1] == 'b' ? 1 : line[n + 1] == 'w' ? 2 : line[n + 1] == 'l' ? 4 : 8;
            n += 2;
        }
        if (n < length && line[n] != ' ')
            continue;
        *command = {unit, has_unit, false, 0, false, 0};
        while (n < length && line[n] == ' ')
            n++;
        // The assignment inside the condition is meant: it records whether the word was a number.
        // When it wasn't, the cursor still stands at the word's start and has to be moved past it,
        // or the count would be read from the same word. "md.b $loadaddr 40" gives no address and
        // a count of 0x40, 64 units.
        if (n < length && !(command->has_address = take_hex_number(line, length, &n, &command->address)))
            skip_word(line, length, &n);
        while (n < length && line[n] == ' ')
            n++;
        if (n < length && !(command->has_count = take_hex_number(line, length, &n, &command->count)))
            skip_word(line, length, &n);
        // Whatever follows the count is left unread.
        return true;
    }
    return false;
}

// Matches the whole line from its first character to its last. The fields of *checksum are filled
// as the reading goes, so after a false return they may be partly written and mustn't be used.
bool read_board_checksum(const char *line, size_t length, board_checksum_line *checksum)
{
    // Blanks and a carriage return at the end would otherwise count as digest characters in the
    // exact length test below.
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\r'))
        length--;
    size_t at = 0;
    bool known = false;
    for (int kind = 0; kind < CHECKSUM_KINDS && !known; kind++) {
        const char *name = checksum_name(static_cast<checksum_kind>(kind));
        const size_t size = std::strlen(name);
        // The name is compared without regard to case, and a blank must follow it, so a name that
        // is just the start of a longer one doesn't match.
        known = size < length && strncasecmp(line, name, size) == 0 && line[size] == ' ';
        if (known) {
            checksum->kind = static_cast<checksum_kind>(kind);
            at = size;
        }
    }
    if (!known || !take(line, length, &at, " for ") ||
        !take_hex_number(line, length, &at, &checksum->first) ||
        !take(line, length, &at, " ... ") ||
        !take_hex_number(line, length, &at, &checksum->last) ||
        !take(line, length, &at, " ==> "))
        return false;
    const size_t bytes = checksum_bytes(checksum->kind);
    // The digest must fill the rest of the line exactly, two characters a byte: 8 for a crc32.
    // This also keeps the loop below inside the line.
    if (length - at != 2 * bytes)
        return false;
    for (size_t k = 0; k < bytes; k++) {
        const unsigned char high = static_cast<unsigned char>(line[at + 2 * k]);
        const unsigned char low = static_cast<unsigned char>(line[at + 2 * k + 1]);
        if (!is_hex_digit(high) || !is_hex_digit(low))
            return false;
        // The first digit is the high half: "1a" gives 1 << 4 | 10, which is 26. The bytes keep
        // the order they were printed in.
        checksum->digest[k] = static_cast<unsigned char>(hex_value(high) << 4 | hex_value(low));
    }
    // A range that ends before it starts is refused; one of a single address passes.
    return checksum->first <= checksum->last;
}

// For "Jan  2 03:04:05 host kernel: [    1.234567] " the header's time takes 16 characters, "host
// " 5, "kernel: " 8 and the timestamp 15, so the result is 44. A line without wrappers gives 0.
size_t log_wrapper_length(const char *line, size_t length)
{
    size_t at = 0;
    bool comma = false;
    // dmesg --time-format=iso's time stands alone, before the message.
    if (take_rfc3339_time(line, length, &at, &comma) && comma)
        return at;
    // An RFC 3339 time without a comma has moved the cursor already; it is read again below as a
    // journal's header, which needs "kernel: " after it.
    at = 0;
    if (take_syslog_time(line, length, &at) || take_rfc3339_time(line, length, &at, &comma) ||
        take_full_time(line, length, &at)) {
        // "kernel: ", after a host name or not.
        if (!take(line, length, &at, "kernel: ")) {
            while (at < length && line[at] != ' ')
                at++;
            // Past the blank after the host name. If the line ended first, the cursor is now one
            // past its end, where take fails on its length test and the function returns without
            // using it.
            at++;
            if (!take(line, length, &at, "kernel: "))
                return LOG_LINE_OF_OTHER_PROGRAM;
        }
    }
    // The two level forms exclude each other, and neither is required. The results here and of the
    // timestamp are dropped, since a reader that fails leaves the cursor in place.
    if (!take_raw_level(line, length, &at))
        take_decoded_level(line, length, &at);
    take_dmesg_time(line, length, &at);
    return at;
}

// Such a line starts with an address as a row does; read_line_of_capture uses this to keep it from
// being read as one.
bool is_mm_line(const char *text, size_t length)
{
    const size_t digits = hex_digits_at(text, length, 0);
    if (digits < 8 || digits + 2 >= length || text[digits] != ':' || text[digits + 1] != ' ')
        return false;
    const size_t value = hex_digits_at(text, length, digits + 2);
    const size_t after = digits + 2 + value;
    // In "60100020: 6e ? " the value starts at 10 and has 2 digits, so the blank is at 12 and the
    // '?' at 13. The widths allowed are those of units of 1, 2, 4 and 8 bytes.
    return (value == 2 || value == 4 || value == 8 || value == 16) && after + 1 < length &&
           text[after] == ' ' && text[after + 1] == '?';
}

size_t offset_token_at_end(const char *prefix, size_t length)
{
    size_t end = length;
    while (end > 0 && prefix[end - 1] == ' ')
        end--;
    if (end == 0 || prefix[end - 1] != ':')
        return length;
    size_t start = end - 1;
    // Walks back from the ':' over the hex digits. An 'x' is none, so for "0x0010: " this stops at
    // 2, and the step below takes in the "0x" to give 0.
    while (start > 0 && is_hex_digit(static_cast<unsigned char>(prefix[start - 1])))
        start--;
    // One digit or none before the ':' is no offset.
    if (end - 1 - start < 2)
        return length;
    if (start >= 2 && prefix[start - 2] == '0' && (prefix[start - 1] == 'x' || prefix[start - 1] == 'X'))
        start -= 2;
    // The token stands alone, after a blank: not a device's name such as
    // "0000:00:1f.0:" or "ata1.00:".
    if (start > 0 && prefix[start - 1] != ' ' && prefix[start - 1] != '\t')
        return length;
    return start;
}

bool starts_with_address(const char *text, size_t length)
{
    // There is no upper limit on the digits, and nothing after the ':' is looked at, so an oops's
    // "ffffffff81000000:" passes too; the callers' row readers decide on the rest.
    const size_t digits = hex_digits_at(text, length, 0);
    return digits >= 8 && digits < length && text[digits] == ':';
}
