// SPDX-License-Identifier: MIT
// What the tests of the row layouts share: the lines a producer prints,
// a capture printed by print_capture, and the check of a dump through the
// real reading, its messages captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layouts/layout.h"
#include "passes/check_pass.h"

// The lines command prints, each without its line feed.
std::vector<std::string> lines_of(const std::string &command);

// A console's capture or a kernel log, as print_capture prints it of the
// file name, in place of a producer: its command.
std::string capture_command(const std::string &settings, const std::string &name);

// Bytes that a dump's rows of every layout meet: runs that the producers
// squeeze, text, a short last row, and random bytes from seed (and the two
// seeds after it), some 25 KB; the check's reads cut their rows.
std::string mixed_bytes(unsigned seed);

// The order of the words that this machine's hexdump prints, which may not
// be the order of the machine the tests run on (under qemu).
byte_order hexdump_words_order();

// Writes bytes to a new temporary file; its name, to be unlinked.
std::string temporary_file(const std::string &bytes);

// An Ethernet frame of an IPv4 UDP packet whose payload is these bytes
// (at most 65507 of them), as tcpdump decodes and dumps it.
std::string udp_frame(const std::string &payload);
// A pcap file of these frames, for tcpdump -r.
std::string pcap_of(const std::vector<std::string> &frames);

struct checked_dump {
    check_result result;
    int64_t lines;
    int64_t blocks;
    std::string messages;
    std::string copy;
};

// The check of text in layout, read in reads of the sizes given in turn
// through a small buffer, so that rows straddle its end, and copied.
checked_dump check_dump(const std::string &text, const dump_layout *layout,
                        const std::vector<size_t> &read_sizes);
