// SPDX-License-Identifier: MIT
// The lines around a dump in a capture: a serial console's, with U-Boot's
// prompts between chunks of md, or a kernel log's, each line behind its
// syslog or journal header and dmesg timestamp.
//
// A line here is its characters without its line end.
#pragma once

#include <cstddef>

inline bool is_decimal_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the line is a board's prompt ("=> ", "U-Boot> ", "ZynqMP> "),
// bare or followed by an md, md.b, md.w, md.l or md.q command.
bool is_console_prompt(const char *line, size_t length);

// The characters of a log line's wrappers: a syslog header ("Jan  2
// 03:04:05 host kernel: ") or a journal's (an RFC 3339 time, then
// "kernel: ", after an optional host name), then a dmesg timestamp
// ("[    1.234567] ", or dmesg -T's "[Mon Jun  1 08:13:11 2021] "), each
// optional. LOG_LINE_OF_OTHER_PROGRAM for a
// header of a message that isn't the kernel's.
constexpr size_t LOG_LINE_OF_OTHER_PROGRAM = static_cast<size_t>(-1);
size_t log_wrapper_length(const char *line, size_t length);

// Whether the text starts as a row with an address does: 8 or more hex
// digits, then ':'.
bool starts_with_address(const char *text, size_t length);
