// SPDX-License-Identifier: MIT
// What each rule of the row layouts and the captures refuses, as one table:
// a dump the real producers print of bytes made here (xxd, hexdump, od,
// print_capture's model of md and print_hex_dump), damaged by a sed
// script, and read in process through the real reading, its messages
// captured: the check fails, with the message that names the line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dump_support.h"
#include "layouts/layout.h"
#include "test_support.h"

namespace {

// The seed of every random byte here: a failure names it.
constexpr unsigned SEED = 37;

// The images the dumps are made of, in files their names stand for in a
// case's command: $MIXED, $FIXED, $DOTS, $THREE, and a capture of one packet
// of 300 of the mixed bytes, $PCAP.
struct images {
    // The fields are filled by position in image_files(), and all are strings, so a changed order
    // here still compiles and makes $FIXED or $DOTS name another image. A new image needs a field,
    // an initializer at the same place, and its variable in dump_of()'s script.
    std::string mixed, fixed, dots, three, pcap;
};

std::string fixed_bytes()
{
    std::string bytes;
    // The values start 11, 48, 85, 122, or 0b 30 55 7a. As 37 is odd, 256 bytes in a row are all
    // different before the sequence repeats. Each row of 16 starts 80 further on than the one
    // before it (16 * 37 = 592, and 592 % 256 = 80), so no two neighbouring rows are alike and
    // there is nothing to squeeze into a '*'. The 37 is its own number here: changing SEED leaves
    // these bytes as they are.
    for (int n = 0; n < 4096; n++)
        bytes += static_cast<char>((n * 37 + 11) % 256);
    // The 13 characters make the size 4109, no multiple of 16, so a dump in rows of 16 has 256
    // full rows and a short last one. "lost last md row" rests on that: with the short row gone
    // the rows hold 4096 bytes where the md command asked for 4109.
    return bytes + "Hello, world!";
}

// Writes the images at the first call and hands out the same names at each later one, since the
// object is a static local. All cases of a run thus dump the same files, however often dump_of()
// asks.
const images &image_files()
{
    // The initializers follow the order of the struct's fields. The bytes 1 to 8 have no printable
    // character, so a text column shows only dots for them and can't tell the order of words.
    // "ABC" has an odd length, so hexdump's last word is padded: 4241 0043. The size of the mixed
    // bytes also stands in messages: 25167 bytes make 839 lines of xxd -p at 30 a line, and xxd -i
    // without one row of 12 holds 25155. Another size needs those messages changed too.
    static const images files = {temporary_file(mixed_bytes(SEED)), temporary_file(fixed_bytes()),
                                 temporary_file("\001\002\003\004\005\006\007\010"),
                                 temporary_file("ABC"),
                                 temporary_file(pcap_of({udp_frame(mixed_bytes(SEED).substr(0, 300))}))};
    return files;
}

// The dump a case's shell command prints, the images' names in its
// variables and print_capture as $CAPTURE.
std::string dump_of(const std::string &command)
{
    const images &files = image_files();
    // The ';' after the assignments makes them variables of the shell, which the command's $MIXED
    // and the others then expand to. The braces put all parts of the command, pipelines and lists
    // alike, under the one redirection, so what the tools print on stderr never mixes with the
    // dump. The script adds "; }" itself, so a case's command must not end in a ';' of its own,
    // which would be a syntax error.
    const std::string script = "MIXED=" + files.mixed + " FIXED=" + files.fixed +
                               " DOTS=" + files.dots + " THREE=" + files.three +
                               " PCAP=" + files.pcap +
                               " CAPTURE='" + PRINT_CAPTURE + "'; { " + command + "; } 2>/dev/null";
    std::string text;
    // Puts a newline after each line, the last included, so a dump reaches the check with its last
    // line ended even where the command cut its output short. Without any output the text stays
    // empty, which the test takes for a command that failed.
    for (const std::string &line : lines_of(script))
        text += line + "\n";
    return text;
}

// One row of the table: the command makes the damaged dump, the layout and the order say how to
// read it, and the message is what the reading has to print. The cases are aggregates filled by
// position, with three neighbouring strings of the same type at some places, so keep the order of
// the fields.
struct damage_case {
    const char *name;
    // Under "auto" the layout must first be found from the dump itself, so the same damage can
    // give another message than under the layout's own name. An xxd dump whose first offset starts
    // with the letter O is in the table both ways: with "xxd" the message names character 1, with
    // "auto" only the start of the message is held to.
    const char *layout;  // -l's name
    // An order given here is taken as told, even against the dump. In "swapped order" the first
    // four bytes are 0b 30 55 7a, which a little-endian word prints as 7a55300b. Read as
    // big-endian, its first byte is 7a, a 'z', but the text column shows the '.' of 0b, and the
    // expected message names just that pair and that character.
    byte_order order;    // --endian's, or ORDER_UNKNOWN
    // The text passes through C++, then the shell, then often printf or sed, and each takes its
    // own level of backslashes. "\\\\x00" here is \\x00 in the shell's single quotes, and printf
    // makes \x00 of it. A quote inside a single-quoted word is written "\\047", which printf turns
    // into one. So "an unknown escape" prints x = b'\x00\q', whose second backslash is character
    // 11, as its message says.
    const char *command; // prints the damaged dump
    // Lines are counted in the damaged dump, after sed, and both lines and characters from 1. In
    // "a changed digit" xxd's text column starts at character 52, so the second 'l' of Hello is at
    // 55, and its pair, the fourth, is at 18, where sed made 6d of 6c. Only a '~' at the very end
    // has a meaning: the '~' that "changed text" quotes in its middle is matched as it stands.
    const char *message; // a whole line of the messages, or, ending in '~', a part of one
};

// Tells whether the captured messages hold the expected one, in one of two ways chosen by its last
// character. Without a '~' a whole line must match, so a hint that the reading adds behind the
// message makes the match fail; with one, whatever follows on that line is accepted.
bool messages_hold(const std::string &messages, const std::string &expected)
{
    // The mark is cut off and the rest is looked for anywhere in the text, not only at the start
    // of a line. The test for empty comes first because back() of an empty string is undefined. An
    // expected "~" alone would leave an empty string, which is found in every text.
    if (!expected.empty() && expected.back() == '~')
        return messages.find(expected.substr(0, expected.size() - 1)) != std::string::npos;
    // Walks the lines by hand. With "a\nb", size 3, the first line is 0 to 1 and the next starts
    // at 2; no newline follows, so it ends at 3, and the start moves to 4, past the size, which
    // ends the loop. Thus a last line without a newline is compared too.
    size_t start = 0;
    while (start <= messages.size()) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos)
            end = messages.size();
        // The progress text stands before the first message on its line.
        const std::string line = messages.substr(start, end - start);
        // Either the line is the message, or it ends in the message and starts with "Performing",
        // as rfind with position 0 tests only the start. Any other text before the message is no
        // match, so a message with something unexpected in front of it fails its case. The
        // comparison of sizes has to stand before compare(): for a shorter line the subtraction
        // would wrap around, and compare() would throw out_of_range.
        if (line == expected || (line.size() > expected.size() &&
                                 line.compare(line.size() - expected.size(), expected.size(),
                                              expected) == 0 &&
                                 line.rfind("Performing", 0) == 0))
            return true;
        start = end + 1;
    }
    return false;
}

// With no order told, the reading has to get it from the dump or refuse. "no order told" is a
// refusal: the bytes of $DOTS show as dots in either order, so the message asks for --endian.
constexpr byte_order ANY = ORDER_UNKNOWN;

const damage_case CASES[] = {
    // The layouts of rows, on xxd's, hexdump's and od's dumps.
    {"a lost line", "xxd", ANY, "xxd $MIXED | sed 3d",
     "Error: hexdump line 3 has offset 00000030 where 00000020 was due~"},
    {"a changed digit", "auto", ANY, "printf 'Hello, world! Hello, world!' | xxd | sed '1s/6c6c/6c6d/'",
     "Error: hexdump line 1 shows 'l' at character 55, but the pair at character 18 is 6d.~"},
    {"a changed text", "hd", ANY, "hexdump -C $MIXED | sed '2s/.|$/@|/'",
     "Error: hexdump line 2 shows '@' at character 77~"},
    {"hexdump's end line lost", "hd", ANY, "hexdump -C $MIXED | sed '$d'",
     "Error: the dump ends after line~"},
    {"od's end line lost", "od", ANY, "od -A x -t x1z $MIXED | sed '$d'",
     "Error: the dump ends after line~"},
    {"mixed line ends", "xxd", ANY, "xxd $MIXED | sed '3s/$/\\r/'",
     "Error: hexdump line 3 ends in CR LF where the lines before it end in LF.~"},
    // A row after the end line starts another dump, which one output
    // doesn't take.
    {"a row after the end line", "hd", ANY, "hexdump -C $MIXED; hexdump -C $MIXED | head -n 1",
     "Error: the input holds 2 dumps, one after another, which one output would join: give "
     "--dump=N to convert the Nth alone."},
    {"a prompt between rows", "xxd", ANY, "xxd $MIXED | sed '3a user@host:~$ ls'",
     "Error: hexdump line 4 stands between two rows of the dump, but is no row.~"},
    {"a '*' after a row that the next doesn't repeat", "hd", ANY,
     "hexdump -C $MIXED | sed '2a *'", "Error: hexdump line 4 has offset~"},
    {"a '*' first", "hd", ANY, "printf '*\\n'", "Error: hexdump line 1 is a '*' out of place~"},
    {"a '*' first, under auto", "auto", ANY, "echo '*'; hexdump -C $MIXED",
     "Error: hexdump line 1 is a '*' out of place~"},
    {"xxd's '*' after a row not of zeros", "xxd", ANY,
     "printf '00000000: 0102  ..\\n*\\n00000004: 0000  ..\\n'",
     "Error: hexdump line 2 is a '*' out of place~"},
    {"two '*' in a row", "hd", ANY,
     "printf '00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  "
     "|................|\\n*\\n*\\n00000030\\n'",
     "Error: hexdump line 3 is a '*' out of place~"},
    {"a '*' last", "hd", ANY,
     "printf '00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\\n*\\n'",
     "Error: hexdump line 2 is a '*' out of place~"},
    {"octal or decimal", "od", ANY, "printf '0000000 00 00 00 00\\n*\\n0000100 01 00 00 00\\n0000104\\n'",
     "Error: hexdump line 3 has an offset that reads as octal and as decimal~"},
    {"no layout", "auto", ANY, "printf 'hello, world\\n'",
     "Error: hexdump line 1 is a row of no layout that -l auto knows (fixed, xxd, hd, hexdump, od, "
     "plain, c, tcpdump, wireshark, windbg, gdb, uboot, kernel)."},
    {"a short row that isn't last", "xxd", ANY, "xxd $THREE; printf D | xxd -o 3",
     "Error: hexdump line 1 holds 3 bytes where a row holds 16~"},
    {"a line cut short", "xxd", ANY, "xxd $MIXED | sed '2s/^\\(.\\{30\\}\\).*/\\1/'",
     "Error: hexdump line 2 breaks the strict layout at character 31.~"},
    {"an offset that skips", "xxd", ANY, "printf '00000000: 4142 4344  ABCD\\n00000010: 45         E\\n'",
     "Error: hexdump line 2 has offset 00000010 where 00000004 was due~"},
    {"high bytes printed raw", "hd", ANY,
     "printf '00000000  41 c3 a9                                          |A\\303\\251|\\n00000003\\n'",
     "Error: hexdump line 1 breaks the strict layout at character 63.~"},
    {"an empty line inside", "od", ANY, "printf '0000000 41 42\\n0000002\\n\\n0000002\\n'",
     "Error: hexdump line 3 breaks the strict layout at character 1.~"},
    // A damaged first line of xxd's dump is a bad line of xxd's layout
    // under -l auto, never a log's row behind a "prefix" with the rest
    // skipped.
    {"xxd's first line joined to the next", "auto", ANY, "xxd $MIXED | sed '1{N;s/\\n//}'",
     "Error: hexdump line 1 breaks the strict layout at character~"},
    {"xxd's first offset narrowed", "auto", ANY, "xxd $MIXED | sed '1s/^0//'",
     "Error: hexdump line 1 breaks the strict layout at character 8.~"},
    {"xxd's first line cut", "auto", ANY, "xxd $MIXED | sed '1s/^\\(.\\{45\\}\\).*/\\1/'",
     "Error: hexdump line 1 breaks the strict layout at character 46.~"},
    {"xxd's first offset with a letter, which holds the dump's data", "xxd", ANY,
     "xxd $MIXED | sed '1s/^0/O/'", "Error: hexdump line 1 breaks the strict layout at character 1.~"},
    {"xxd's first offset with a letter, under auto", "auto", ANY, "xxd $MIXED | sed '1s/^0/O/'",
     "Error: hexdump line~"},
    {"a one-byte last row whose offset has a letter", "xxd", ANY,
     "printf 'ABCDEFGHIJKLMNOPQ' | xxd -g1 | sed '2s/^0/O/'",
     "Error: hexdump line 2 breaks the strict layout at character 1.~"},
    {"a log line before xxd's first row", "auto", ANY,
     "xxd $MIXED | sed '1s/^/[    1.000000] usb 1-1: hello /'",
     "Error: hexdump line 2 holds the dump's next row behind another prefix~"},
    {"a row with no pairs", "xxd", ANY, "xxd $MIXED | sed '2s/^\\(00000010: \\).*/\\1/'",
     "Error: hexdump line 2 breaks the strict layout at character~"},
    {"only '*' alone squeezes", "hd", ANY, "head -c 64 /dev/zero | hexdump -C | sed 's/^\\*$/*junk/'",
     "Error: hexdump line 2 breaks the strict layout at character~"},
    {"an octal offset with an 8", "od", ANY, "od -A o -t x1 -v $MIXED | sed '2s/^0000020/0000018/'",
     "Error: hexdump line 2 has offset 0000018~"},
    {"a blank with its high bit set, in a run of rows", "xxd", ANY,
     "xxd $MIXED | sed '100s/^\\(.\\{9\\}\\) /\\1\\xa0/'",
     "Error: hexdump line 100 breaks the strict layout at character 10.~"},
    {"the column of a missing blank after ':'", "xxd", ANY, "xxd $MIXED | sed '1s/: /:/'",
     "Error: hexdump line 1 breaks the strict layout at character 10.~"},
    // od's words without offsets are never read as bytes in memory order,
    // nor as a log's rows behind a "prefix" with the rest skipped.
    {"od -A n of a text file", "auto", ANY,
     "printf 'a text file of a few lines, dumped\\nwithout its offsets, in words of two\\nbytes "
     "each: 2020\\n' | od -A n -t x2",
     "Error: hexdump line 1 holds hex without offsets in groups of more than a byte, which may "
     "be words in either byte order~"},
    // What a paste did to a dump, where its lines show it; a dump's own
    // text may hold what looks like an escape: only one at the fault
    // explains it, on the line at fault.
    {"quoted-printable", "xxd", ANY, "xxd $MIXED | sed 's/ \\(.\\{16\\}\\)$/=20\\1/'",
     "Error: hexdump line 1 breaks the strict layout at character 51: the text is "
     "quoted-printable (a mail's encoding): decode it first.~"},
    {"an escape in a dump's own text", "auto", ANY,
     "printf 'AB=3DCD=20xyz=41!!and more text' | xxd | sed '1s/^0//'",
     "Error: hexdump line 1 breaks the strict layout at character 8.~"},
    {"blanks collapsed", "hd", ANY, "hexdump -C $MIXED | tr -s ' '",
     "Error: hexdump line 1 breaks the strict layout at character 12: runs of blanks were "
     "collapsed to one: copy the dump as it was printed.~"},
    {"the text column removed", "xxd", ANY, "xxd $MIXED | cut -c 1-49",
     "Error: hexdump line 1 breaks the strict layout at character 50: the text column is "
     "missing, and this layout always prints one.~"},
    {"a paste cut inside a row", "xxd", ANY, "xxd $MIXED | head -n 5 | sed '$s/^\\(.\\{29\\}\\).*/\\1/'",
     "Error: the dump ends inside a row: the paste may have been cut.~"},
    {"a quoted dump's line without its quote", "auto", ANY, "xxd $MIXED | sed 's/^/> /' | sed '5s/^> //'",
     "Error: hexdump line 5 lacks the '> ' that the dump's lines start with: a quoted or "
     "indented dump is quoted or indented alike on every line.~"},

    // Captures: the rows start at line 3 of U-Boot's, at line 2 of a log's.
    {"first chunk an unpadded short row", "uboot", ANY, "$CAPTURE uboot unpadded chunk=4 < $FIXED",
     "Error: hexdump line 3 holds 4 bytes where a row holds 16: only the last row may be short."},
    {"lost first md row", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed 3d",
     "Error: hexdump line 3 has address 00000010, but the md command on line 2 asked for "
     "00000000: the chunk's first rows were lost."},
    {"lost last md row", "uboot", ANY,
     "$CAPTURE uboot < $FIXED | sed 'N;$!P;$!D;$s/^[^\\n]*\\n//'",
     "Error: the md command on hexdump line 2 asked for 4109 bytes, but the rows after it hold "
     "4096: a row was lost or added."},
    {"lost row", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed 5d",
     "Error: hexdump line 5 has offset 00000030 where 00000020 was due: a line is missing, "
     "doubled or out of order."},
    {"doubled row", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed 5p",
     "Error: hexdump line 6 has offset 00000020 where 00000030 was due: a line is missing, "
     "doubled or out of order."},
    {"changed digit", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed '66s/^\\(.\\{13\\}\\)./\\1g/'",
     "Error: hexdump line 66 breaks the strict layout at character 14."},
    {"changed text", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed '66s/.$/~/'",
     "Error: hexdump line 66 shows '~' at character 75, but the pair at character 56 is e6."},
    {"foreign line", "uboot", ANY, "$CAPTURE uboot < $FIXED | sed '9a Hit any key to stop autoboot'",
     "Error: hexdump line 10 stands between two rows of the dump, but is no row."},
    {"short chunk unpadded", "uboot", ANY, "$CAPTURE uboot unpadded chunk=100 < $FIXED | sed '1,11!d'",
     "Error: hexdump line 9 holds 4 bytes where a row holds 16: only the last row may be short."},
    {"swapped order", "uboot", ORDER_BIG, "$CAPTURE uboot unit=4 little < $FIXED | sed '4,$d'",
     "Error: hexdump line 3 shows '.' at character 48, but the pair at character 11 is 7a."},
    {"no order told", "uboot", ANY, "$CAPTURE uboot unit=4 little < $DOTS",
     "Error: the words from hexdump line 3 on are in a byte order that their text doesn't tell: "
     "give --endian=little or --endian=big."},
    {"prompt's line end", "uboot", ANY, "$CAPTURE uboot crlf chunk=64 < $FIXED | sed '7s/\\r$//'",
     "Error: hexdump line 7 ends in LF where the lines before it end in CR LF."},
    {"prefixed row broken", "kernel", ANY,
     "$CAPTURE kernel wrap=dmesg caller=drv: < $FIXED | sed '5s/^\\(.\\{30\\}\\)./\\1g/'",
     "Error: hexdump line 5 breaks the strict layout at character 31."},
    {"lost log row", "kernel", ANY, "$CAPTURE kernel wrap=dmesg < $FIXED | sed 5d",
     "Error: hexdump line 5 has offset 00000040 where 00000030 was due: a line is missing, "
     "doubled or out of order."},
    {"hashed address", "kernel", ANY, "$CAPTURE kernel prefix=address hashed < $FIXED",
     "Error: hexdump line 3 has address 0000000042c558c4 where 00000000a1b2c3e4 was due: a line "
     "is missing, doubled or out of order, or the kernel hashed the addresses (%p); print the "
     "dump with DUMP_PREFIX_OFFSET."},
    {"prefix that changes", "kernel", ANY,
     "$CAPTURE kernel caller=mydrv: < $FIXED | sed '4,$s/^mydrv:/[Mon] mydrv:/'",
     "Error: hexdump line 4 holds the dump's next row behind another prefix than its first "
     "row's: a timestamp or prefix that changes from line to line would lose the rows after it."},
    {"foreign log line", "kernel", ANY, "$CAPTURE kernel < $FIXED | sed '9a usb 1-1: new device'",
     "Error: hexdump line 10 stands between two rows of the dump, but is no row."},
    {"no log order told", "kernel", ANY, "$CAPTURE kernel group=4 little notext < $FIXED",
     "Error: the words from hexdump line 2 on are in a byte order that their text doesn't tell: "
     "give --endian=little or --endian=big."},
    {"no rows", "kernel", ANY, "$CAPTURE kernel < $FIXED | sed '2,$d'",
     "Error: none of the 1 lines is a row of the dump's layout."},
    {"wrapped last row", "kernel", ANY,
     "$CAPTURE kernel row=32 wrap=dmesg < $FIXED | sed '/000004a0: /s/^\\(.\\{15\\}000004a0: "
     "\\([0-9a-f][0-9a-f] \\)\\{10\\}[0-9a-f][0-9a-f]\\) /\\1\\n/'",
     "Error: hexdump line 40 holds the dump's data but is no whole row: a wrapped or edited line?"},
    {"wrapped row", "kernel", ANY,
     "$CAPTURE kernel row=32 wrap=dmesg < $FIXED | sed '/00000480: /s/^\\(.\\{15\\}00000480: "
     "\\([0-9a-f][0-9a-f] \\)\\{16\\}[0-9a-f][0-9a-f]\\) /\\1\\n/'",
     "Error: hexdump line 39 holds the dump's data but is no whole row: a wrapped or edited line?"},
    {"elided rows", "kernel", ORDER_LITTLE,
     "$CAPTURE kernel group=4 little wrap=dmesg < $FIXED | sed '3s/^\\(.\\{15\\}00000010: "
     "[0-9a-f]* [0-9a-f]*\\) .*/\\1/;4,6s/.*/.../'",
     "Error: hexdump line 3 breaks the strict layout at character 43."},
    {"redacted first row", "kernel", ANY,
     "$CAPTURE kernel wrap=dmesg < $FIXED | sed '2s/: .*/: xx xx xx xx xx xx xx xx xx xx xx xx "
     "xx xx xx xx  ................/'",
     "Error: hexdump line 2 breaks the strict layout at character 26."},
    {"redacted first md row", "uboot", ANY,
     "$CAPTURE uboot < $FIXED | sed '3s/: .*/: xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx  "
     "................/'",
     "Error: hexdump line 3 breaks the strict layout at character 11."},
    {"first log row lost", "kernel", ANY, "$CAPTURE kernel wrap=dmesg < $FIXED | sed 2d",
     "Error: hexdump line 2 has offset 00000010, but print_hex_dump's offsets start at 00000000: "
     "the dump's first rows were lost."},
    {"a squeeze after a log's row", "kernel", ANY,
     "$CAPTURE kernel wrap=dmesg caller=foo: < $FIXED | sed '3s/.*/*/'",
     "Error: hexdump line 3 holds the dump's data but is no whole row: a wrapped or edited line?"},
    {"offset in the prefix", "kernel", ANY,
     "$CAPTURE kernel prefix=none wrap=dmesg < $FIXED | sed '2,$s/\\] /] 0x0000:  /'",
     "Error: hexdump line 2 has its row behind '0x0000:  ', an offset that changes from row to "
     "row: no prefix of print_hex_dump, but another tool's layout."},
    // Hex alone shows no more than its digits and its rows' lengths.
    {"hex alone: a digit lost", "plain", ANY, "xxd -p $MIXED | sed '2s/^.//'",
     "Error: hexdump line 2 has a hex digit without its pair at character 59: a digit was lost "
     "or added."},
    {"hex alone: the first row's digit lost", "auto", ANY, "xxd -p $MIXED | sed '1s/^.//'",
     "Error: hexdump line 1 has a hex digit without its pair at character 59~"},
    {"hex alone: a byte's digits lost", "auto", ANY, "xxd -p $MIXED | sed '2s/^..//'",
     "Error: hexdump line 2 holds 29 bytes where a row holds 30: only the last row may be short."},
    {"hex alone: digits added", "plain", ANY, "xxd -p $MIXED | sed '3s/^/ab/'",
     "Error: hexdump line 3 holds more than the 30 bytes of a row: characters were added, or the "
     "rows before it lost some."},
    {"hex alone: another character", "plain", ANY, "xxd -p $MIXED | sed '2s/^./g/'",
     "Error: hexdump line 2 breaks the strict layout at character 1."},
    {"hex alone: a separator changed", "auto", ANY, "od -An -tx1 -v $MIXED | sed '3s/ /:/3'",
     "Error: hexdump line 3 breaks the strict layout at character 7."},
    {"hex alone: a case changed", "plain", ANY, "printf '4a4b\\n4C4D\\n'",
     "Error: hexdump line 2 breaks the strict layout at character 2."},
    {"hex alone: the last row damaged", "auto", ANY, "xxd -p $MIXED | sed '$s/^./&x/'",
     "Error: hexdump line 839 breaks the strict layout at character 2."},
    {"hex alone in words", "plain", ANY, "od -An -tx4 -v $MIXED",
     "Error: hexdump line 1 holds hex without offsets in groups of more than a byte~"},
    {"hex alone: od's empty dump too", "auto", ANY, "printf '000000\\n'",
     "Error: hexdump line 1 reads as a dump of -l od and of -l plain, which give other bytes: "
     "name its layout with -l."},
    // hexdump's words: its offsets, its end line, its padded last word, and
    // the order that a dump of one row can't tell from od's.
    {"hexdump: a row lost", "auto", ANY, "hexdump -v $MIXED | sed 5d",
     "Error: hexdump line 5 has offset 0000050 where 0000040 was due: a line is missing, doubled "
     "or out of order."},
    {"hexdump: the end line lost", "hexdump", ANY, "hexdump $MIXED | sed '$d'",
     "Error: the dump ends after line ~"},
    {"hexdump: the padding changed", "hexdump", ANY, "hexdump $THREE | sed '1s/ 0043/ 0143/'",
     "Error: hexdump line 2 has offset 0000003 where 0000004 was due~"},
    {"hexdump: one row's order", "auto", ANY, "hexdump $THREE",
     "Error: the words from hexdump line 1 on are in a byte order that their text doesn't tell~"},
    // xxd's bits: a digit that is no bit, and the text against the bits.
    {"xxd -b: a digit that is no bit", "auto", ANY, "xxd -b $MIXED | sed '2s/: ./: 2/'",
     "Error: hexdump line 2 breaks the strict layout at character 11."},
    {"xxd -b: a bit changed", "xxd", ANY, "xxd -b $THREE | sed '1s/: 01000001/: 01000000/'",
     "Error: hexdump line 1 shows 'A' at character 66, but the byte at character 11 is 01000000."},
    // od's default words in octal: their digits, their bits, their offsets.
    {"od: an octal digit that isn't", "od", ANY, "od $MIXED | sed '2s/^\\(.\\{8\\}\\)./\\19/'",
     "Error: hexdump line 2 breaks the strict layout at character 9."},
    {"od: a word over 16 bits", "auto", ANY, "od -v $MIXED | sed '2s/^\\(.\\{8\\}\\)./\\12/'",
     "Error: hexdump line 2 breaks the strict layout at character 9."},
    {"od: a row of words lost", "od", ANY, "od -v $MIXED | sed 5d",
     "Error: hexdump line 5 has offset 0000120 where 0000100 was due~"},
    // od -c's characters: a cell that is none, and -t a's names, which
    // drop the high bit and are not read.
    {"od -c: no character", "od", ANY, "od -c $MIXED | sed '2s/^\\(.\\{8\\}\\).\\{4\\}/\\1  \\\\q/'",
     "Error: hexdump line 2 breaks the strict layout at character 12."},
    {"od -cx: a word that isn't the row's", "od", ANY, "od -cx $MIXED | sed '2s/[0-9a-f] *$/@/'",
     "Error: hexdump line 2 shows other bytes than the row of characters above it, from character 8 on."},
    {"od -t a's names", "od", ANY, "printf 'Hi\\000\\001' | od -t a",
     "Error: hexdump line 1 breaks the strict layout at character 9."},
    // od's decimal bytes whose digits read as octal too; its decimal cells
    // held to their width's values and to od's digits.
    {"od -t u1 that reads as octal", "od", ANY, "printf 'defgnopq' | od -t u1",
     "Error: the bytes from hexdump line 1 on read as octal (od -t o1) and as decimal (od -t u1), "
     "which give other bytes: dump them again with od -t x1."},
    {"hexdump's offset after a '*' that reads as od's too", "auto", ANY,
     "head -c 4099 /dev/zero | hexdump",
     "Error: hexdump line 3 has an offset that reads as hexdump's hex and as od's octal or decimal, "
     "and the rows that the '*' before it hides differ between them: give -l hexdump, or -l od."},
    {"od -t u1's digits alone, which od -c's characters are too", "auto", ANY,
     "head -c 40 /dev/zero | od -v -t u1",
     "Error: the bytes from hexdump line 1 on read as characters (od -c) and as decimal (od -t u1), "
     "which give other bytes: dump them again with od -t x1."},
    {"od -t d1: a value past a signed byte", "od", ANY,
     "printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' | od -t d1 | sed '2s/  81/ 128/'",
     "Error: hexdump line 2 breaks the strict layout at character 10."},
    {"od -t u2: a leading zero", "od", ORDER_LITTLE,
     "head -c 32 /dev/zero | od -v -t u2 | sed '2s/     0/    00/'",
     "Error: hexdump line 2 breaks the strict layout at character 13."},
    {"od -t u1: a cell of blanks alone", "od", ANY,
     "printf 'ABCDEFGHIJKLMNOPQRS' | od -t u1 | sed '2s/ 81/   /'",
     "Error: hexdump line 2 breaks the strict layout at character 9."},
    {"od -t u4: a cell cut short", "od", ORDER_LITTLE,
     "printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345' | od -A x -t u4 | sed '2s/.$//'",
     "Error: hexdump line 2 breaks the strict layout at character 50."},
    // An array in source code: its values, its commas, its length, one array.
    {"c: a comma lost between values", "c", ANY, "xxd -i $MIXED | sed '3s/0x\\(..\\), 0x/0x\\1 0x/'",
     "Error: hexdump line 3 lacks a comma before the value at character 8."},
    {"c: a row's comma lost", "auto", ANY, "xxd -i $MIXED | sed '3s/,$//'",
     "Error: hexdump line 3 lacks the comma after its last value, and values follow it."},
    {"c: a value over a byte", "c", ANY, "xxd -i $MIXED | sed '3s/0x../0x1ff/'",
     "Error: hexdump line 3 has 0x1ff at character 3, more than a byte holds."},
    {"c: a digit lost", "c", ANY, "xxd -i $MIXED | sed '3s/0x\\(.\\)./0x\\1/'",
     "Error: hexdump line 3 has a hex digit without its pair at character 5: a digit was lost or "
     "added."},
    {"c: a row lost", "c", ANY, "xxd -i $MIXED | sed 4d",
     "Error: hexdump line 2100 says the array holds 25167 bytes, but it holds 25155: a line was "
     "lost or added."},
    {"c: a second array", "auto", ANY, "xxd -i $THREE; echo 'unsigned char x[] = { 0x01 };'",
     "Error: hexdump line 5 holds a second array: convert one at a time."},
    {"c: the array's end lost", "c", ANY, "xxd -i $MIXED | sed '$d' | sed '$d'",
     "Error: the array that hexdump line 1 opens never closes: the paste may have been cut."},
    {"c: a row longer than the first", "c", ANY, "xxd -i $MIXED | sed '3s/$/ 0x00,/'",
     "Error: hexdump line 3 holds more than the 12 bytes of a row~"},
    // Byte strings: an escape of no language, a literal cut at its line's
    // end, C's greedy \x over a byte, a second string, bytes before the run.
    {"c: an unknown escape", "c", ANY, "printf 'x = b\\047\\\\x00\\\\q\\047\\n'",
     "Error: hexdump line 1 breaks the strict layout at character 11."},
    {"c: a byte string cut", "auto", ANY, "printf 'x = (b\\047\\\\x00\\\\x01\\n     b\\047\\\\x02\\047)\\n'",
     "Error: hexdump line 1 breaks the strict layout at character 16."},
    {"c: C's \\x over a byte", "c", ANY, "printf 'char s[] = \"\\\\x4d\\\\x5a9\";\\n'",
     "Error: hexdump line 1 has \\x5a9 at character 17, more than a byte holds."},
    {"c: a second byte string", "c", ANY, "printf 'x = b\\047\\\\x00\\047, b\\047\\\\x01\\047\\n'",
     "Error: hexdump line 1 holds a second array: convert one at a time."},
    {"c: a line too long to read, as a long buffer's repr is", "c", ANY,
     "printf 'x = 1\\n'; head -c 40000 /dev/zero | tr '\\0' 'a'; echo",
     "Error: hexdump line 2 has 40000 characters, more than a row of any layout."},
    {"c: a byte string before the run", "c", ANY,
     "printf 'f(1, b\\047\\\\x00\\047)\\nx = b\\047\\\\x01\\047\\n'",
     "Error: hexdump line 1 holds the dump's data but is no whole row: a wrapped or edited line?"},
    // tcpdump's packet: its rows' offsets, and the text against the bytes.
    {"tcpdump: a row lost", "tcpdump", ANY, "tcpdump -n -r $PCAP -X | sed 5d",
     "Error: hexdump line 5 has offset 0040 where 0030 was due: a line is missing, doubled or out "
     "of order."},
    {"tcpdump: a text changed", "auto", ANY, "tcpdump -n -r $PCAP -XX | sed '3s/.$/@/'",
     "Error: hexdump line 3 shows '@' at character 67~"},
    {"tcpdump: a row unindented", "tcpdump", ANY, "tcpdump -n -r $PCAP -x | sed '4s/^\\t//'",
     "Error: hexdump line 4 lacks the '\\t' that the dump's lines start with~"},
    {"auto's words untold", "auto", ANY, "$CAPTURE kernel group=4 little < $DOTS | sed '1d;$d'",
     "Error: the words from hexdump line 1 on may be xxd's groups, in memory order, or the words "
     "of U-Boot's md or the kernel's print_hex_dump, in an order their text doesn't tell: give "
     "-l xxd, or --endian."},
};

// Runs each case through the shell and then twice through check_dump(). A dump that is accepted
// fails its case, and so does one refused with another message than the table's, since the result
// and the message are checked apart.
TEST(DamagedDumps, EachRuleRefusesItsDamageNamingTheLine)
{
    // std::system returns 0 only if both tools are found. The skip leaves the test at once, so no
    // case runs without them, not even those that need neither.
    if (std::system("command -v xxd >/dev/null && command -v hexdump >/dev/null") != 0)
        GTEST_SKIP() << "xxd or hexdump not found";
    const bool has_tcpdump = std::system("command -v tcpdump >/dev/null") == 0;
    for (const damage_case &c : CASES) {
        // Only the start of the command is looked at, so a case that needs tcpdump has to begin
        // with it. Were it further on, say behind a pipe, the case would run without the tool and
        // fail instead of being skipped.
        if (!has_tcpdump && std::string_view(c.command).starts_with("tcpdump ")) {
            std::printf("tcpdump not found: the case \"%s\" is skipped\n", c.name);
            continue;
        }
        // A copy, so that the order set on the next line holds for this case alone and doesn't
        // carry over to later cases of the same layout. The result is dereferenced without a test:
        // the layout's name in a case has to be one that find_layout() knows.
        dump_layout layout = *find_layout(c.layout);
        layout.order = c.order;
        const std::string dump = dump_of(c.command);
        // An empty dump means that the command itself failed, and its stderr is gone, so the
        // message gives the command to run by hand. ASSERT leaves the whole test here, and the
        // cases after this one don't run, unlike the EXPECTs below, which go on to the next case.
        ASSERT_FALSE(dump.empty()) << c.name << ": " << c.command;
        // Read in one piece, and in reads of 997 bytes, whose ends cut rows.
        for (const std::vector<size_t> &reads : {std::vector<size_t>{}, std::vector<size_t>{997}}) {
            const checked_dump checked = check_dump(dump, &layout, reads);
            EXPECT_EQ(checked.result, BAD_LINES_FOUND) << c.name << " (seed " << SEED << ")";
            // The message has to be the table's as well, since a damaged dump may also be refused
            // for a reason other than the rule its case is about. On a failure only the first 600
            // characters are shown, because a dump of many lines can give many messages.
            EXPECT_TRUE(messages_hold(checked.messages, c.message))
                << c.name << " (seed " << SEED << "): the messages are\n"
                << checked.messages.substr(0, 600);
        }
    }
}

} // namespace
