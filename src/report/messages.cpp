// SPDX-License-Identifier: MIT
#include "report/messages.h"

#include <cinttypes>
#include <cstring>

#include "report/run_stream.h"

namespace {

// Ends the messages about a wrong command line. It writes to stderr straight, as the functions
// that call it do, so the hint stays next to the error it belongs to, whatever run_out() is.
void print_try_help()
{
    std::fputs("Try 'unhexdump --help' for more information.\n", stderr);
}

// Flushed, so that a failed write shows here and not at the exit.
bool print_to_standard_output(const char *text)
{
    // stdout may be buffered, so fputs can succeed while the text is still in memory; the flush
    // tells whether it could be written. After a failed fputs the flush is skipped and the result
    // is false.
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

// Printed with fputs and so no format string: a percent sign added here needs no doubling, but a
// backslash to be shown does, as in \\x90. The columns named for the fixed layout fit together:
// sixteen pairs three characters apart from 7 put the last at 7 + 15 * 3 = 52, so it fills 52-53;
// two blanks and 16 characters of text then end the line at 71, and the line feed makes 72.
constexpr char USAGE[] =
    "Usage: unhexdump [-q] [-s] [-f] NAME.hexdump...\n"
    "       unhexdump [-q] [-s] [-f] -o OUTPUT NAME\n"
    "       unhexdump [-q] [-s] [-f] [-o OUTPUT] -\n"
    "       unhexdump -t [-q] [-s] NAME... | -\n"
    "       unhexdump -l LAYOUT [--endian=ORDER] [--dump=N | --split | --image\n"
    "                 [--base=ADDR]] [--map] [--crc32=HEX] [--sha256=HEX] [--append]\n"
    "                 [OPTION]... NAME... | -\n"
    "       unhexdump -h | --help | --version\n"
    "Turn hexdump text back into the bytes it shows.\n"
    "\n"
    "NAME.hexdump holds lines of 72 bytes (71 characters and a line feed, or\n"
    "72 characters for a last line without one), each carrying 16 bytes as\n"
    "hexadecimal pairs in characters 7-8, 10-11, ... 52-53. Every\n"
    "line's length is checked first; only when all lines pass are the bytes\n"
    "appended to the output file, whose name is NAME.hexdump cut before its\n"
    "first \".hexdump\", with \".bin\" added: data.hexdump gives data.bin.\n"
    "The output is appended to, never truncated, unless -f replaces it.\n"
    "Several names are converted one after the other. \"-\" reads the dump\n"
    "from standard input and, without -o, writes the bytes to standard output,\n"
    "where nothing is written before every line has passed; the messages then\n"
    "go to standard error. With -o, the input's name may be any. Standard\n"
    "input, and a name without \".hexdump\" given -o, are read as -l auto\n"
    "reads them, and so is every name with -l: such a run refuses an existing\n"
    "output unless --append or -f is given.\n"
    "\n"
    "  -o, --output=OUTPUT  write the bytes to OUTPUT (\"-\": standard output)\n"
    "                       in place of the name made from NAME.hexdump\n"
    "  -s, --strict         also check each line's layout: a 4-digit offset,\n"
    "                       \": \", 16 pairs of two digits between blanks, two\n"
    "                       blanks and 16 characters of text that agree with\n"
    "                       the pairs; offsets 0x10 apart, so that a line\n"
    "                       lost, doubled or swapped between two others fails,\n"
    "                       and so does a changed digit of a byte that the\n"
    "                       text shows as itself, not as '.'\n"
    "  -l, --layout=LAYOUT  read LAYOUT: fixed (NAME.hexdump's, as above), xxd\n"
    "                       (xxd, -e, -b), hd (hexdump -C), hexdump\n"
    "                       (hexdump, -x, -o, -d, -b, -c),\n"
    "                       od (od, -c, -t o1 to o8, x1 to x8, d1 to u8,\n"
    "                       z or not),\n"
    "                       plain (hex alone: xxd -p, od -An -tx1), c (an\n"
    "                       array of hex values, as xxd -i prints it, or\n"
    "                       byte strings: b'MZ\\x90', \"\\x4d\\x5a\"),\n"
    "                       tcpdump (a packet of tcpdump -x, -xx, -X, -XX),\n"
    "                       wireshark (a packet as Wireshark, tshark -x or\n"
    "                       scapy's hexdump() print it), windbg (db to dq), gdb\n"
    "                       (gdb's x/, lldb's memory read), uboot (md in a\n"
    "                       console's capture), kernel\n"
    "                       (print_hex_dump in a log) or auto (the first\n"
    "                       row's, and the default for - and for a name\n"
    "                       given -o); every layout but fixed is checked\n"
    "                       strictly, character by character, and any NAME\n"
    "                       makes NAME less its extension, with \".bin\"\n"
    "      --endian=ORDER   with -l: words (md.l, xxd -e, od -t x4) are\n"
    "                       little- or big-endian; by default their text tells\n"
    "      --dump=N         with a layout of rows: convert the Nth of the\n"
    "                       dumps the input holds one after another (from 1),\n"
    "                       which without it are listed and refused\n"
    "      --split          with a layout of rows: each dump into a file of its\n"
    "                       own, NAME.1.bin, NAME.2.bin ... (-o OUT.EXT:\n"
    "                       OUT.1.EXT ...), all made once every line passed,\n"
    "                       or none; --append appends to those that exist\n"
    "      --image          with a layout of rows: one file, each dump's bytes at\n"
    "                       its address less the lowest, gaps of zeros between,\n"
    "                       overlaps that must agree\n"
    "      --base=ADDR      with --image: place the bytes at their address less\n"
    "                       ADDR (0: as xxd -r would)\n"
    "      --map            with a layout of rows: after OK., on standard\n"
    "                       error, a line for each dump (its lines, layout,\n"
    "                       addresses, bytes and CRC-32), each board checksum\n"
    "                       verified, and the output's CRC-32 and SHA-256\n"
    "      --crc32=HEX, --sha256=HEX\n"
    "                       with a layout of rows: the output's checksum must\n"
    "                       be HEX, or nothing is written; a console's U-Boot\n"
    "                       crc32 and hash lines (crc32 for A ... B ==> HEX)\n"
    "                       are verified against the dumps without asking\n"
    "  -t, --test           check only, any NAME: write no output\n"
    "  -f, --force          replace an existing output, all or nothing\n"
    "      --append         with a layout, append to an existing output\n"
    "  -q, --quiet          print only what went wrong\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "  --                   end the options: every argument after it is a name\n"
    "\n"
    "Messages go to standard output, except when standard output carries the\n"
    "bytes or is itself at fault: it may not be the input or the output file.\n"
    "\n"
    "Examples:\n"
    "  unhexdump data.hexdump               data.hexdump into data.bin\n"
    "  unhexdump - < x.txt > x.bin          a filter of any layout, as xxd -r is\n"
    "  some-command | unhexdump -o x.bin -  a dump from a pipe into x.bin\n"
    "  unhexdump -s -t console.log          check a saved dump strictly\n"
    "  unhexdump -f -o fw.img capture.txt   replace fw.img with the bytes\n"
    "  unhexdump -l auto capture.txt        any layout it finds: capture.bin\n"
    "\n"
    "Exit status: 0 when every line's bytes reached the output of every name\n"
    "(with -t, when every line passed), 1 when a run was refused, any line\n"
    "failed or an input changed.\n";

} // namespace

// The functions below take neither a stream nor a quiet flag; they ask run_out() and
// run_is_quiet(). A run is therefore set up here before its first message.
void start_run_messages(FILE *stream, bool quiet, const char *header_name)
{
    start_run_stream(stream, quiet, header_name);
}

// Starts a line that later calls finish: print_layout_found and print_checksums_verified may add
// to it, and print_check_passed ends it with "OK.". A quiet run returns before leave_line_open, so
// it has no line to finish.
void print_progress()
{
    if (run_is_quiet())
        return;
    std::fputs("Performing hexdump file format initial check ... ", run_out());
    // Flushed so that a terminal or a log shows it while a large file is checked.
    std::fflush(run_out());
    leave_line_open();
}

// Sets the pattern for the check errors below: end_open_line first, then the sentence without a
// line feed, then leave_line_open. A message that skips one of these steps would run into its
// neighbour or leave a blank line.
void print_bad_line(int64_t line_number, int64_t characters, size_t line_characters)
{
    // The progress text may still stand unfinished on the line, so it is dealt with before the
    // error is printed. Otherwise the error would follow "initial check ... " directly.
    end_open_line();
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " has %" PRId64 " characters instead of %zu.",
                 line_number, characters, line_characters);
    // The sentence above has no line feed. This call records that, so that whatever comes next,
    // such as print_aborted, starts by ending the line.
    leave_line_open();
}

// A null reason is allowed and leaves out the colon with it. The full stop is printed apart so
// that both forms end alike: "... at character 7." or "... at character 7: reason.".
void print_layout_broken(int64_t line_number, int character, const char *reason)
{
    end_open_line();
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " breaks the strict layout at character %d",
                 line_number, character);
    if (reason != nullptr)
        std::fprintf(run_out(), ": %s", reason);
    std::fputc('.', run_out());
    leave_line_open();
}

// Gives no line number, since the fault is where the input stops and not in a line that could be
// corrected.
void print_paste_cut()
{
    end_open_line();
    std::fputs("Error: the dump ends inside a row: the paste may have been cut.", run_out());
    leave_line_open();
}

// The offset may point into the middle of a line, with no null after it: width bounds what is
// printed, so 4 takes four characters. The width must not be negative, as printf then ignores it
// and reads on to a null. The due offset is an ordinary null-terminated string.
void print_offset_wrong(int64_t line_number, const char *offset, int width, const char *due)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has offset %.*s where %s was due: a line is "
                 "missing, doubled or out of order.",
                 line_number, width, offset, due);
    leave_line_open();
}

// One message serves both ways a '*' can be misplaced, by what comes before it and by what comes
// after it, so the caller needs to pass no more than the line.
void print_squeeze_out_of_place(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " is a '*' out of place: it must follow a full row "
                 "(of zeros, in xxd's layout) and come before a row or the end line.",
                 line_number);
    leave_line_open();
}

// The line named is the short row itself. A short row is an error because of its place, not its
// length: the same row at the end of the dump would pass.
void print_short_row(int64_t line_number, size_t bytes, size_t row_bytes)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds %zu bytes where a row holds %zu: only the "
                 "last row may be short.",
                 line_number, bytes, row_bytes);
    leave_line_open();
}

void print_lone_digit(int64_t line_number, int character)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has a hex digit without its pair at character "
                 "%d: a digit was lost or added.",
                 line_number, character);
    leave_line_open();
}

void print_long_row(int64_t line_number, size_t row_bytes)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds more than the %zu bytes of a row: "
                 "characters were added, or the rows before it lost some.",
                 line_number, row_bytes);
    leave_line_open();
}

// Without offsets nothing tells how a group was made: "4d5a" may be the bytes 4d 5a in order, or a
// 16-bit word that a little-endian machine holds as 5a 4d. Groups of one byte have a single
// reading, hence the advice.
void print_word_groups(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds hex without offsets in groups of more "
                 "than a byte, which may be words in either byte order: dump the bytes one by "
                 "one (xxd -p, od -An -tx1).",
                 line_number);
    leave_line_open();
}

void format_dump_summary(const dump_summary &dump, int64_t number, char *text, size_t size)
{
    // U-Boot's md names its units by letter, as its commands do.
    const char *md_unit = dump.unit == 1 ? "b" : dump.unit == 2 ? "w" : dump.unit == 4 ? "l" : "q";
    // The letter above is worked out for any layout but used for this one alone. A unit other than
    // 1, 2 or 4 comes out as q.
    const bool uboot = std::strcmp(dump.layout, "uboot") == 0;
    // Holds the layout, its unit and its byte order. A longer text is cut at 63 characters, which
    // the check before the order is added allows for.
    char form[64];
    // U-Boot is tested first so that md.b is named too, although its unit is 1. For the other
    // layouts a unit of 1 goes without saying and the name stands alone, while 4 gives "xxd groups
    // of 4 bytes".
    int used = uboot ? std::snprintf(form, sizeof form, "uboot md.%s", md_unit)
               : dump.unit > 1 ? std::snprintf(form, sizeof form, "%s groups of %zu bytes", dump.layout, dump.unit)
                               : std::snprintf(form, sizeof form, "%s", dump.layout);
    // snprintf returns the length the text would have had, or a negative number on failure. Either
    // could put form + used outside the array and make the subtraction wrap, so the order is added
    // only when the first part fitted. At 63 there is room left for the null alone.
    if (dump.order != nullptr && used >= 0 && static_cast<size_t>(used) < sizeof form)
        std::snprintf(form + used, sizeof form - static_cast<size_t>(used), " %s", dump.order);
    // The range is inclusive: 16 bytes from 0x10 read as 0x10-0x1f. A dump without bytes has no
    // last address, and bytes - 1 would wrap to the largest 64-bit number, so it shows its start
    // alone. The longest range takes 37 characters.
    char span[64];
    if (!dump.offsets)
        std::snprintf(span, sizeof span, "no offsets");
    else if (dump.bytes == 0)
        std::snprintf(span, sizeof span, "at 0x%" PRIx64, dump.first_offset);
    else
        std::snprintf(span, sizeof span, "0x%" PRIx64 "-0x%" PRIx64, dump.first_offset,
                      dump.first_offset + (dump.bytes - 1));
    // Large enough for two line numbers of 19 digits: "lines ", both numbers and the dash make 45
    // characters, and the null one more.
    char lines[48];
    if (dump.first_line == dump.last_line)
        std::snprintf(lines, sizeof lines, "line %" PRId64, dump.first_line);
    else
        std::snprintf(lines, sizeof lines, "lines %" PRId64 "-%" PRId64, dump.first_line,
                      dump.last_line);
    // With all parts at their longest the line has about 200 characters, so the 256 bytes that
    // both callers give hold it. A smaller buffer would cut the text but still end it with a null.
    std::snprintf(text, size, "dump %" PRId64 ": %s, %s, %s, %" PRIu64 " byte%s", number, lines,
                  form, span, dump.bytes, dump.bytes == 1 ? "" : "s");
}

// count is how many dumps the input holds, listed how many summaries the array holds, and the
// array is read up to listed. With 12 dumps and 8 summaries, eight are shown and then "and 4
// more".
void print_several_dumps(const dump_summary *dumps, int64_t count, int64_t listed)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the input holds %" PRId64 " dumps, one after another, which one output "
                 "would join: give --dump=N to convert the Nth alone.",
                 count);
    // The array counts from 0 and --dump from 1, so n + 1 is shown. The number a user reads here
    // is the one to give to --dump.
    for (int64_t n = 0; n < listed; n++) {
        char line[256];
        format_dump_summary(dumps[n], n + 1, line, sizeof line);
        // The line feed comes before the entry, not after it, so the last entry is left open as
        // leave_line_open below expects.
        std::fprintf(run_out(), "\n  %s", line);
    }
    if (listed < count)
        std::fprintf(run_out(), "\n  and %" PRId64 " more", count - listed);
    leave_line_open();
}

// shown is the checksum the capture gives and read the one worked out from the dump's bytes; the
// sentence names the dump between them, so the printf arguments do not follow the parameters'
// order. The addresses are padded to eight digits, as 00000080, and wider ones are printed whole.
void print_board_checksum_wrong(int64_t line_number, const char *kind, uint64_t first,
                                uint64_t last, const char *shown, const char *read, int64_t dump)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " gives the %s of %08" PRIx64 " ... %08" PRIx64
                 " as %s, but dump %" PRId64 "'s bytes there give %s: they differ from the "
                 "board's memory.",
                 line_number, kind, first, last, shown, dump, read);
    leave_line_open();
}

// kind is printed both as the checksum's name and behind "--" as the option, so it must be spelled
// as the option is: crc32 or sha256.
void print_output_checksum_wrong(const char *kind, const char *read, const char *given)
{
    end_open_line();
    std::fprintf(run_out(), "Error: the output's %s is %s, but --%s gives %s: its bytes differ.",
                 kind, read, kind, given);
    leave_line_open();
}

// A note and no error: it goes to stderr with its own line feed and leaves the open line alone.
// The flag chooses the reason given, since a stream can't be gone back over when the checksum line
// comes after its dump, while a file can.
void print_board_checksum_unverified(int64_t line_number, const char *kind, uint64_t first,
                                     uint64_t last, bool stream_read_once)
{
    // Both formats take the same four arguments with the same types in the same order. A change to
    // one of them has to be made in the other.
    std::fprintf(stderr,
                 stream_read_once
                     ? "Note: the %s on line %" PRId64 " (%08" PRIx64 " ... %08" PRIx64
                       ") was not verified: it follows the dump it may name, and a stream is "
                       "read once; give the capture as a file\n"
                     : "Note: the %s on line %" PRId64 " (%08" PRIx64 " ... %08" PRIx64
                       ") was not verified: no dump holds its range whole\n",
                 kind, line_number, first, last);
}

// count is the number of checksum lines left out, not of all lines seen, and first_line is the
// first of those left out. The last argument is the limit that was reached.
void print_board_checksums_unwatched(int64_t count, int64_t first_line, size_t most)
{
    std::fprintf(stderr,
                 "Note: %" PRId64 " checksum line%s from line %" PRId64
                 " on %s not verified: a run verifies the first %zu\n",
                 count, count == 1 ? "" : "s", first_line, count == 1 ? "was" : "were", most);
}

// These checksums were found in the capture, so a build that can't work them out says so and goes
// on. One asked for by option is refused instead, through print_checksums_not_built.
void print_checksums_unbuilt_note(int64_t count)
{
    std::fprintf(stderr,
                 "Note: %" PRId64 " checksum line%s of the board %s not verified: this build "
                 "has no checksums (it was built without zlib and Nettle)\n",
                 count, count == 1 ? "" : "s", count == 1 ? "was" : "were");
}

// Adds to the open progress line, which then reads "checksums: 2 verified: OK.". Once an error has
// ended that line there is nothing to add to, and a count of 0 is not worth a word.
void print_checksums_verified(int64_t count)
{
    if (run_is_quiet() || !line_is_open() || count == 0)
        return;
    std::fprintf(run_out(), "checksums: %" PRId64 " verified: ", count);
}

// The map goes to stderr, so it never mixes with bytes on standard output. The CRC comes as text,
// and a dump that was read but left out of the output is still listed, marked "not written".
void print_map_dump(const dump_summary &dump, int64_t number, const char *crc32, bool written)
{
    char line[256];
    format_dump_summary(dump, number, line, sizeof line);
    std::fprintf(stderr, "%s, crc32 %s%s\n", line, crc32, written ? "" : ", not written");
}

void print_map_more_dumps(int64_t count)
{
    std::fprintf(stderr, "and %" PRId64 " more dumps\n", count);
}

// The range is inclusive, and the dump's number counts as in the lines of print_map_dump, so the
// two can be read together.
void print_map_checksum(int64_t line_number, const char *kind, uint64_t first, uint64_t last,
                        int64_t dump)
{
    std::fprintf(stderr,
                 "checksum: line %" PRId64 ", %s of 0x%" PRIx64 "-0x%" PRIx64
                 ", verified in dump %" PRId64 "\n",
                 line_number, kind, first, last, dump);
}

// Both checksums come as finished text, so their width and letter case are the caller's choice.
void print_map_output(uint64_t bytes, const char *crc32, const char *sha256)
{
    std::fprintf(stderr, "output: %" PRIu64 " byte%s, crc32 %s, sha256 %s\n", bytes,
                 bytes == 1 ? "" : "s", crc32, sha256);
}

void print_map_files(int64_t files, uint64_t bytes)
{
    std::fprintf(stderr, "output: %" PRId64 " file%s, %" PRIu64 " byte%s\n", files,
                 files == 1 ? "" : "s", bytes, bytes == 1 ? "" : "s");
}

// asked is the number given to --dump and count how many dumps were found: asking for 3 of an
// input with one ends in "it holds 1 dump.".
void print_dump_not_found(int64_t asked, int64_t count)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: --dump=%" PRId64 " asks for a dump the input lacks: it holds %" PRId64
                 " dump%s.",
                 asked, count, count == 1 ? "" : "s");
    leave_line_open();
}


// The value is a piece of the input line and needs no null after it. Its length is cast because
// printf takes a precision as an int. A value such as 0x1ff is 511, above the 255 a byte can hold.
void print_value_over_byte(int64_t line_number, int character, const char *value, size_t length)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has %.*s at character %d, more than a byte "
                 "holds.",
                 line_number, static_cast<int>(length), value, character);
    leave_line_open();
}

// Points at the value before which the comma is missing, for values on the same line. A comma
// missing at a line's end is print_row_comma_missing's.
void print_comma_missing(int64_t line_number, int character)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " lacks a comma before the value at character %d.",
                 line_number, character);
    leave_line_open();
}

// The last value of an array needs no comma, so a line without one is wrong only once more values
// are found. The line named is the earlier one, where the comma belongs, and not the one with
// those values.
void print_row_comma_missing(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " lacks the comma after its last value, and "
                 "values follow it.",
                 line_number);
    leave_line_open();
}

void print_second_array(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds a second array: convert one at a time.",
                 line_number);
    leave_line_open();
}

// Names the line where the array opens: the end is what is missing, so no line there can be
// pointed at.
void print_array_unclosed(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the array that hexdump line %" PRId64 " opens never closes: the paste "
                 "may have been cut.",
                 line_number);
    leave_line_open();
}

// said is the length the line states and bytes the number of values read. The line named is the
// one with the statement, as the line that was lost can't be known.
void print_array_length_wrong(int64_t line_number, uint64_t said, uint64_t bytes)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " says the array holds %" PRIu64 " bytes, but it "
                 "holds %" PRIu64 ": a line was lost or added.",
                 line_number, said, bytes);
    leave_line_open();
}

// The same digits give different bytes: 101 is 0x41 read as octal but 0x65 read as decimal. The
// flag tells whether the reading that competes with decimal is od's characters or its plain octal.
void print_octal_or_decimal_bytes(int64_t line_number, bool characters)
{
    end_open_line();
    if (characters)
        std::fprintf(run_out(),
                     "Error: the bytes from hexdump line %" PRId64 " on read as characters (od -c) "
                     "and as decimal (od -t u1), which give other bytes: dump them again with od "
                     "-t x1.",
                     line_number);
    else
        std::fprintf(run_out(),
                     "Error: the bytes from hexdump line %" PRId64 " on read as octal (od -t o1) "
                     "and as decimal (od -t u1), which give other bytes: dump them again with od "
                     "-t x1.",
                     line_number);
    leave_line_open();
}

// Both names are used as values for -l, so they must be spelled as the option takes them. Their
// order has no meaning.
void print_layouts_ambiguous(int64_t line_number, const char *one, const char *other)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " reads as a dump of -l %s and of -l %s, which "
                 "give other bytes: name its layout with -l.",
                 line_number, one, other);
    leave_line_open();
}

// The end line gives the offset after the last byte, so a dump of 20 bytes in hexdump's layout
// ends with 0000014. Without it, a lost last row leaves no trace.
void print_end_line_missing(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the dump ends after line %" PRId64 " without its end line, the offset "
                 "alone: it may have lost its end.",
                 line_number);
    leave_line_open();
}

void print_line_after_end(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " comes after the dump's end line.",
                 line_number);
    leave_line_open();
}

// An end line of 0000020 means 16 bytes in octal and 20 in decimal. Hex addresses were not among
// the readings left, so dumping with od -A x settles it.
void print_end_base_ambiguous(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " is an end line that reads as octal and as "
                 "decimal, which would end the dump at other bytes: dump the bytes again "
                 "with od -A x.",
                 line_number);
    leave_line_open();
}

// The offset after a '*' decides how many rows it stands for: 0000100 is 256 in hex, 64 in octal
// and 100 in decimal. When hexdump's hex competes with od, a layout name can choose between them;
// octal and decimal are both od's, so no name helps and a new dump is needed.
void print_offset_base_ambiguous(int64_t line_number, bool hexdump_too)
{
    end_open_line();
    if (hexdump_too)
        std::fprintf(run_out(),
                     "Error: hexdump line %" PRId64 " has an offset that reads as hexdump's hex "
                     "and as od's octal or decimal, and the rows that the '*' before it hides "
                     "differ between them: give -l hexdump, or -l od.",
                     line_number);
    else
        std::fprintf(run_out(),
                     "Error: hexdump line %" PRId64 " has an offset that reads as octal and as "
                     "decimal, and the rows that the '*' before it hides differ between the two: "
                     "dump the bytes again with od -v or od -A x.",
                     line_number);
    leave_line_open();
}

// AUTO_LAYOUT_NAMES is joined to the format by the compiler, so it has to be a string literal and
// must not contain a percent sign, which printf would read as a conversion.
void print_no_layout(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " is a row of no layout that -l auto knows "
                 "(" AUTO_LAYOUT_NAMES ").",
                 line_number);
    leave_line_open();
}

// The flag describes this line, and the lines before it are taken to end the other way: true
// prints "CR LF where the lines before it end in LF".
void print_line_ends_mixed(int64_t line_number, bool ends_in_cr_lf)
{
    end_open_line();
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " ends in %s where the lines before it end in %s.",
                 line_number, ends_in_cr_lf ? "CR LF" : "LF", ends_in_cr_lf ? "LF" : "CR LF");
    leave_line_open();
}

// Like print_offset_wrong, with one more cause: the kernel prints pointers hashed under %p, so
// addresses of neighbouring rows no longer differ by a row's size. The doubled percent sign prints
// as one.
void print_address_not_due(int64_t line_number, const char *address, int width, const char *due)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has address %.*s where %s was due: a line is "
                 "missing, doubled or out of order, or the kernel hashed the addresses (%%p); "
                 "print the dump with DUMP_PREFIX_OFFSET.",
                 line_number, width, address, due);
    leave_line_open();
}

// A single line is named once; more are given as a range with their count. The count is the
// caller's and is not worked out from the two line numbers.
void print_lines_between_rows(int64_t first_line, int64_t last_line, int64_t lines)
{
    end_open_line();
    if (lines == 1)
        std::fprintf(run_out(),
                     "Error: hexdump line %" PRId64 " stands between two rows of the dump, but "
                     "is no row.",
                     first_line);
    else
        std::fprintf(run_out(),
                     "Error: hexdump lines %" PRId64 " to %" PRId64 " hold %" PRId64 " lines "
                     "between two rows of the dump that are no rows.",
                     first_line, last_line, lines);
    leave_line_open();
}

// The quote is printed up to length and needs no null after it. The single quotes around it are in
// the texts before and after the loop, so that blanks at its end can be seen.
void print_quote_missing(int64_t line_number, const char *quote, size_t length)
{
    end_open_line();
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " lacks the '", line_number);
    // Goes character by character because a tab printed as itself would look like blanks. A tab
    // followed by "> " is shown as '\t> '.
    for (size_t k = 0; k < length; k++) {
        if (quote[k] == '\t')
            std::fputs("\\t", run_out());
        else
            std::fputc(quote[k], run_out());
    }
    std::fputs("' that the dump's lines start with: a quoted or indented dump is quoted or "
               "indented alike on every line.",
               run_out());
    leave_line_open();
}

// Both numbers are bytes, not the units md counts in: md.l with a count of 40, which U-Boot reads
// as hex, asks for 0x40 * 4 = 256.
void print_md_count_not_met(int64_t md_line, uint64_t asked, uint64_t held)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the md command on hexdump line %" PRId64 " asked for %" PRIu64
                 " bytes, but the rows after it hold %" PRIu64 ": a row was lost or added.",
                 md_line, asked, held);
    leave_line_open();
}

// shown is the address on the row and asked the one in the command. The line of the command is
// printed between them, so the printf arguments are in another order than the parameters.
void print_md_address_not_met(int64_t line_number, int64_t md_line, uint64_t shown,
                              uint64_t asked)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has address %08" PRIx64
                 ", but the md command on line %" PRId64 " asked for %08" PRIx64
                 ": the chunk's first rows were lost.",
                 line_number, shown, md_line, asked);
    leave_line_open();
}

void print_data_outside_row(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds the dump's data but is no whole row: a "
                 "wrapped or edited line?",
                 line_number);
    leave_line_open();
}

// The token is a piece of the line, bounded by its length. A prefix of print_hex_dump stays the
// same from row to row, so a number that grows with the rows is taken for an offset the layout
// doesn't have.
void print_prefix_holds_offset(int64_t line_number, const char *token, size_t length)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has its row behind '%.*s', an offset that "
                 "changes from row to row: no prefix of print_hex_dump, but another tool's "
                 "layout.",
                 line_number, static_cast<int>(length), token);
    leave_line_open();
}

// With offsets, print_hex_dump counts from the start of its buffer. A first row at 00000020
// therefore means that 32 bytes before it, two rows of 16, are missing.
void print_offsets_start_late(int64_t line_number, const char *offset, int width)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has offset %.*s, but print_hex_dump's offsets "
                 "start at 00000000: the dump's first rows were lost.",
                 line_number, width, offset);
    leave_line_open();
}

// Rows are known by the first row's prefix. Skipping this line as another message would drop its
// bytes without a word, so it is an error.
void print_row_behind_other_prefix(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " holds the dump's next row behind another "
                 "prefix than its first row's: a timestamp or prefix that changes from line to "
                 "line would lose the rows after it.",
                 line_number);
    leave_line_open();
}

void print_no_rows(int64_t line_count)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: none of the %" PRId64 " lines is a row of the dump's layout.",
                 line_count);
    leave_line_open();
}

void print_companion_wrong(int64_t line_number, int character)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " shows other bytes than the row of characters "
                 "above it, from character %d on.",
                 line_number, character);
    leave_line_open();
}

// The word 04030201 stands for the bytes 01 02 03 04 when it is little-endian and 04 03 02 01 when
// it is big-endian. Nothing in the text decides, so the option must.
void print_byte_order_unknown(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the words from hexdump line %" PRId64 " on are in a byte order that "
                 "their text doesn't tell: give --endian=little or --endian=big.",
                 line_number);
    leave_line_open();
}

// Here even the tool is in doubt. As xxd's groups, 04030201 is the bytes in the order printed; as
// a word of md or the kernel it also depends on the byte order. So either a layout or a byte order
// can settle it.
void print_words_ambiguous(int64_t line_number)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the words from hexdump line %" PRId64 " on may be xxd's groups, in "
                 "memory order, or the words of U-Boot's md or the kernel's print_hex_dump, in "
                 "an order their text doesn't tell: give -l xxd, or --endian.",
                 line_number);
    leave_line_open();
}

// The size is not tested here: the caller decides what is large, and print_log_notes speaks of 16
// MiB, so a changed limit has to be changed in both.
void hold_large_squeeze_note(int64_t line_number, uint64_t bytes)
{
    held_notes &notes = run_notes();
    // The increment comes after the comparison, so the first call alone finds 0 and stores its
    // line and bytes. Later ones are just counted, and print_log_notes reports them as "more".
    if (notes.large_squeezes++ == 0) {
        notes.large_squeeze_line = line_number;
        notes.large_squeeze_bytes = bytes;
    }
}

// Held and not printed at once, since the progress line may still be open. print_log_notes prints
// it after "OK." and clears it.
void hold_no_end_line_note()
{
    run_notes().dump_without_end_line = true;
}

// Replaces both values and adds nothing to earlier ones, so it takes the totals of the whole
// check. Zero and false hold no note.
void hold_log_notes(int64_t skipped_lines, bool without_offsets)
{
    run_notes().skipped_log_lines = skipped_lines;
    run_notes().dump_without_offsets = without_offsets;
}

// Unlike print_bad_line it names no right length, because the layout isn't settled or has rows of
// several lengths.
void print_line_too_long(int64_t line_number, int64_t characters)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " has %" PRId64 " characters, more than a row of "
                 "any layout.",
                 line_number, characters);
    leave_line_open();
}

// Positions are given for both sides because they lie far apart: in the fixed layout the first
// byte's pair is at character 7 and its text at 56, as in "shows 'A' at character 56, but the pair
// at character 7 is 42". A length other than 2 is called a byte, as it is no pair of hex digits.
void print_text_wrong(int64_t line_number, unsigned char shown, int text_character,
                      int pair_character, const unsigned char *pair, int pair_length)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: hexdump line %" PRId64 " shows '%c' at character %d, but the %s at "
                 "character %d is %.*s.",
                 line_number, shown, text_character, pair_length == 2 ? "pair" : "byte",
                 pair_character, pair_length, reinterpret_cast<const char *>(pair));
    leave_line_open();
}

// Continues the open progress line, as in "layout uboot, words little-endian, as WinDbg's targets
// are: ". A null layout leaves the first part out. host_order is read for WORDS_AS_THIS_MACHINES
// alone, so it may be null with the other values.
void print_layout_found(const char *layout, words_order_taken order, const char *host_order)
{
    if (run_is_quiet() || !line_is_open())
        return;
    // Words taken as read add nothing, so the layout ends with a colon. For the other orders a
    // comma leads on to the part printed below, which ends with the colon itself.
    if (layout != nullptr)
        std::fprintf(run_out(), order == WORDS_AS_READ ? "layout %s: " : "layout %s, ", layout);
    if (order == WORDS_AS_THIS_MACHINES)
        std::fprintf(run_out(), "words %s, as this machine's: ", host_order);
    else if (order == WORDS_AS_TARGETS)
        std::fprintf(run_out(), "words little-endian, as WinDbg's targets are: ");
}

// print_read_error doesn't end an open line. During the check one may be open, so it is ended here
// first.
void print_check_read_error(int error, const char *input_name)
{
    end_open_line();
    print_read_error(error, input_name);
}

// Keeps the pointer and not a copy, so the name has to stay valid until print_aborted has used it.
// A string literal does.
void hold_first_line_hint(const char *layout_name)
{
    run_notes().first_line_layout = layout_name;
}

// The verdict after a failed check. The advice about line ends is the caller's to ask for, and the
// hint appears when hold_first_line_hint has left a layout.
void print_aborted(bool line_end_advice)
{
    end_open_line();
    std::fputs("Hexdump to binary conversion aborted: errors encountered.\n", run_out());
    if (line_end_advice)
        std::fputs("Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)\n",
                   run_out());
    const char *layout = run_notes().first_line_layout;
    if (layout != nullptr) {
        // The hint goes to stderr, which isn't buffered, while the verdict may still wait in the
        // run stream's buffer. Without the flush the hint could appear above it.
        std::fflush(run_out());
        std::fprintf(stderr, "Hint: line 1 is an %s row: give -l %s or -l auto\n", layout, layout);
    }
    // Cleared so that the next name of the command doesn't repeat a hint that belongs to this one.
    run_notes().first_line_layout = nullptr;
}

// Prints what the hold_ functions gathered, on stderr and in a quiet run as well, since a lost
// line that can't be seen matters there too. print_check_passed calls it once the progress line is
// done with.
void print_log_notes()
{
    held_notes &notes = run_notes();
    const int64_t skipped_log_lines = notes.skipped_log_lines;
    const int64_t large_squeezes = notes.large_squeezes;
    if (skipped_log_lines == 0 && !notes.dump_without_offsets && !notes.dump_without_end_line &&
        large_squeezes == 0)
        return;
    // Under several names, a note follows its own name's header.
    std::fflush(run_out());
    if (skipped_log_lines > 0)
        std::fprintf(stderr, "Note: %" PRId64 " line%s of other messages %s skipped\n",
                     skipped_log_lines, skipped_log_lines == 1 ? "" : "s",
                     skipped_log_lines == 1 ? "was" : "were");
    if (notes.dump_without_end_line)
        std::fputs("Warning: a dump without its end line, as Go's hex.Dump prints it: a lost last "
                   "line can't be seen\n",
                   stderr);
    if (notes.dump_without_offsets)
        std::fputs("Warning: a dump without offsets: a lost line can't be seen\n", stderr);
    // The first large '*' is described in full and the others are counted: with three of them this
    // gives the first one's line and bytes, and then "2 more".
    if (large_squeezes > 0)
        std::fprintf(stderr, "Note: line %" PRId64 "'s * stands for %" PRIu64 " bytes\n",
                     notes.large_squeeze_line, notes.large_squeeze_bytes);
    if (large_squeezes > 1)
        std::fprintf(stderr, "Note: %" PRId64 " more * lines stand for more than 16 MiB each\n",
                     large_squeezes - 1);
    // notes is a reference to the run's own state, so this empties that state and not a copy.
    // Without it the next input's notes would start from these counts and flags.
    notes = {};
}

// A quiet run skips "OK." but still gets the notes. In both cases they come last, after the
// verdict they qualify.
void print_check_passed()
{
    // The open line is forgotten, not ended: "OK." belongs on it and brings the line feed.
    // end_open_line here would put the verdict on a line of its own.
    forget_open_line();
    if (run_is_quiet()) {
        print_log_notes();
        return;
    }
    std::fputs("OK.\n", run_out());
    // Flushed so that a log shows the check passed while the output is made.
    std::fflush(run_out());
    print_log_notes();
}

// The error number is an argument because other library calls may change errno before the message
// is printed. The line ends itself and no open line is ended first, so this is for moments when
// none is open.
void print_open_error(int error, const char *input_name)
{
    std::fprintf(run_out(), "Error %d opening file %s: %s\n", error, input_name,
                 std::strerror(error));
}

void print_read_error(int error, const char *input_name)
{
    std::fprintf(run_out(), "Error %d reading file %s: %s\n", error, input_name,
                 std::strerror(error));
}

void print_rewind_error(int error, const char *input_name)
{
    std::fprintf(run_out(), "Error %d rewinding file %s: %s\n", error, input_name,
                 std::strerror(error));
}

// The input's name must not be null, as it is compared with "-", which is printed in words. The
// error concerns the folder, where the copy of the input is held.
void print_holding_error(int error, const char *input_name, const char *folder)
{
    std::fprintf(run_out(), "Error %d holding %s in %s: %s\n", error,
                 std::strcmp(input_name, "-") == 0 ? "standard input" : input_name, folder,
                 std::strerror(error));
}

void print_fifo_without_writer(const char *input_name)
{
    std::fprintf(run_out(), "Error: FIFO %s has no writer\n", input_name);
}

void print_name_without_suffix()
{
    std::fputs("Hexdump textfile name must end in .hexdump\n", run_out());
}

// A null name is allowed and gets a sentence of its own, because passing null to %s is undefined.
void print_create_error(int error, const char *output_name)
{
    if (output_name == nullptr)
        std::fprintf(run_out(), "Error %d creating output file: %s\n", error, std::strerror(error));
    else
        std::fprintf(run_out(), "Error %d creating output file %s: %s\n", error, output_name,
                     std::strerror(error));
}

// May come while a line is open, so it ends that line first. Its own text ends with a line feed,
// so nothing is left open after it.
void print_split_failed(int error, const char *output_name)
{
    end_open_line();
    std::fprintf(run_out(), "Error %d writing output file %s: %s\nNo output file was made.\n",
                 error, output_name, std::strerror(error));
}

void print_image_staging_failed(int error)
{
    end_open_line();
    std::fprintf(run_out(), "Error %d holding the dumps' bytes in %s: %s\n", error,
                 "TMPDIR", std::strerror(error));
}

void print_image_write_failed(int error)
{
    end_open_line();
    std::fprintf(run_out(), "Error %d writing the image: %s\n", error, std::strerror(error));
}

void print_image_without_addresses(int64_t dump, int64_t first_line)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: dump %" PRId64 ", from hexdump line %" PRId64
                 ", has no offsets or addresses, which --image places the dumps by.\n",
                 dump, first_line);
}

void print_image_past_addresses(int64_t dump)
{
    end_open_line();
    std::fprintf(run_out(), "Error: dump %" PRId64 " runs past the last address.\n", dump);
}

// An image's byte is placed at its address less the base. Addresses are unsigned, so 0x100 with a
// base of 0x200 would have no place before the image's start.
void print_image_below_base(int64_t dump, uint64_t address, uint64_t base)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: dump %" PRId64 " starts at 0x%" PRIx64 ", below --base=0x%" PRIx64 ".\n",
                 dump, address, base);
}

// Overlapping dumps are allowed as long as they agree. The address given is one where their bytes
// differ, and the numbers are the dumps' places in the input.
void print_image_overlap_differs(int64_t earlier, int64_t later, uint64_t address)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: dumps %" PRId64 " and %" PRId64 " hold other bytes at 0x%" PRIx64
                 ", where both stand: one image can't hold both.\n",
                 earlier, later, address);
}

// gaps counts the zeros alone and not the image's whole size. Two dumps of 16 bytes at 0 and
// 0x80000000 span 0x0-0x8000000f, with 0x80000000 - 16 = 2147483632 bytes between them. The limit
// is tested by the caller; the text has to agree with it.
void print_image_gaps_too_large(uint64_t first, uint64_t last, uint64_t gaps)
{
    end_open_line();
    std::fprintf(run_out(),
                 "Error: the image of 0x%" PRIx64 "-0x%" PRIx64 " would hold %" PRIu64
                 " bytes of zeros between its dumps, more than 1 GiB: give --base=ADDR to "
                 "make it so, or --split.\n",
                 first, last, gaps);
}

// Both ends belong to the gap, hence the added one: 0x10-0x1f is 16 bytes. last must not be below
// first, or the unsigned difference would wrap.
void print_map_gap(uint64_t first, uint64_t last)
{
    std::fprintf(stderr, "gap: 0x%" PRIx64 "-0x%" PRIx64 ", %" PRIu64 " bytes of zeros\n", first,
                 last, last - first + 1);
}

void print_split_output_exists(const char *output_name)
{
    std::fprintf(run_out(), "Error: %s exists: give -f to replace it\n", output_name);
}

// Follows the message that says what went wrong. A count of 0 is worded as 1 is, since "None of
// the 0" would mislead.
void print_split_nothing_made(size_t count)
{
    if (count <= 1)
        std::fputs("No output file was made.\n", run_out());
    else
        std::fprintf(run_out(), "None of the %zu output files was made.\n", count);
}

void print_output_exists(const char *output_name)
{
    std::fprintf(run_out(), "Error: %s exists: give -f to replace it, or --append\n", output_name);
}

void print_input_gives_no_name(const char *input_name)
{
    std::fprintf(run_out(), "Error: %s is no regular file, so it gives no output name: give -o OUTPUT\n",
                 input_name);
}

void print_close_error(int error)
{
    std::fprintf(run_out(), "Error %d closing output file: %s\n", error, std::strerror(error));
}

void print_file_write_error(int error, const char *output_name)
{
    std::fprintf(run_out(), "Error %d writing file %s: %s\n", error, output_name,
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

// give_held_bytes flushes the blocks of the lines before and then calls this, so a warning comes
// ahead of its own line's block. The pairs are counted in that one line, and each stands for a
// byte of 00.
void print_non_hex_warning(int64_t line_number, int pairs)
{
    std::fprintf(run_out(),
                 "Warning: hexdump line %" PRId64 " has %d non-hexadecimal pairs, written as 00\n",
                 line_number, pairs);
}

// print_bad_line's counterpart for the second pass: the line passed the check and has another
// length now. No progress line is open by then, so the text ends its own line.
void print_changed_line_length(int64_t line_number, int64_t length, size_t line_bytes)
{
    std::fprintf(run_out(), "Error: hexdump line %" PRId64 " has %" PRId64 " characters instead of %zu\n",
                 line_number, length, line_bytes);
}

// lines_read is below lines_checked here: convert_hexdump_file reports INPUT_SHRANK when its count
// stops short, as at 90 of 100 lines.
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

// One of three closing lines for a failed conversion, chosen by what became of the output: it
// holds part of the bytes, it was never made, or it still has its former contents.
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

void print_left_as_it_was(const char *output_name)
{
    std::fprintf(run_out(), "Hexdump to binary conversion failed: file %s was left as it was.\n",
                 output_name);
}

void print_replace_error(int error, const char *output_name)
{
    std::fprintf(run_out(), "Error %d replacing file %s: %s\n", error, output_name,
                 std::strerror(error));
}

void print_replaces_only_regular(const char *output_name)
{
    std::fprintf(run_out(), "Error: -f replaces only a regular file: %s\n", output_name);
}

// News of success, so a quiet run doesn't print it. The errors around it are printed either way.
void print_created(const char *output_name)
{
    if (!run_is_quiet())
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

// Goes to stderr and not to run_out(): standard output is one of the command's own files here, and
// a message written there would end up in it.
void print_standard_output_is(standard_output_clash clash, const char *name)
{
    if (clash == STANDARD_OUTPUT_IS_INPUT)
        std::fprintf(stderr, "Error: standard output is the input file %s\n", name);
    else
        std::fprintf(stderr, "Error: standard output is the output file %s\n", name);
}

// Standard output is what failed, so the message can't be sent there.
void print_standard_output_error(int error)
{
    std::fprintf(stderr, "Error %d writing standard output: %s\n", error, std::strerror(error));
}

// Bytes that have gone to standard output can't be taken back, so their number is given: a reader
// of the output has to know that it ends inside a block.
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

void print_decoder_missing(const char *path)
{
    std::fprintf(stderr, "unhexdump: the decoder path %s, which UNHEXDUMP_DECODER or the build asks for, is not one this processor has\n", path);
}

// Sets the pattern for the option errors down to print_test_with_output: the program's name, the
// fault and the hint about --help, all on stderr. They return to the caller, which decides the
// exit status.
void print_unknown_option(const char *argument)
{
    std::fprintf(stderr, "unhexdump: unknown option %s\n", argument);
    print_try_help();
}

void print_option_needs_value(const char *option)
{
    std::fprintf(stderr, "unhexdump: option %s needs a value\n", option);
    print_try_help();
}

// option is printed as passed, so the message can repeat the spelling the user typed, -l or
// --layout. The list of layouts comes from the caller.
void print_unknown_layout(const char *option, const char *name, const char *layout_names)
{
    std::fprintf(stderr, "unhexdump: %s %s: no such layout; the layouts are %s\n", option, name,
                 layout_names);
    print_try_help();
}

void print_endian_without_layout()
{
    std::fputs("unhexdump: --endian needs -l auto, uboot, kernel, xxd, hexdump or od\n", stderr);
    print_try_help();
}

// The value is shown as text and not as a number, because it may be no number at all, or one too
// large to hold.
void print_dump_number_wrong(const char *value)
{
    std::fprintf(stderr, "unhexdump: --dump=%s: no such dump; dumps count from 1\n", value);
    print_try_help();
}

// kind is the option's name without its dashes and also the digest's name. digits is the length in
// hex, two for each byte: 8 for a CRC-32 and 64 for a SHA-256.
void print_digest_wrong(const char *kind, const char *value, size_t digits)
{
    std::fprintf(stderr, "unhexdump: --%s=%s: no %s digest; give its %zu hex digits\n", kind, value,
                 kind, digits);
    print_try_help();
}

void print_checksums_not_built(const char *option)
{
    std::fprintf(stderr, "unhexdump: %s needs checksums, which this build lacks: it was built "
                         "without zlib and Nettle\n",
                 option);
    print_try_help();
}

void print_option_without_layout(const char *option)
{
    std::fprintf(stderr, "unhexdump: %s needs a layout of rows: give -l\n", option);
    print_try_help();
}

// Addresses are read as hex, so the message says so: a value with other characters has no meaning
// here, even if it was meant as decimal.
void print_base_wrong(const char *value)
{
    std::fprintf(stderr, "unhexdump: --base=%s: no address; give it in hex\n", value);
    print_try_help();
}

void print_base_without_image()
{
    std::fputs("unhexdump: --base places --image's bytes: give --image too\n", stderr);
    print_try_help();
}

void print_image_refused(const char *other)
{
    std::fprintf(stderr, "unhexdump: --image and %s can't be given together\n", other);
    print_try_help();
}

void print_split_refused(const char *other)
{
    std::fprintf(stderr, "unhexdump: --split and %s can't be given together\n", other);
    print_try_help();
}

void print_split_to_standard_output()
{
    std::fputs("unhexdump: --split writes a file for each dump: give -o NAME, or a named input\n",
               stderr);
    print_try_help();
}

void print_dump_without_layout()
{
    std::fputs("unhexdump: --dump needs a layout of rows: the fixed layout's file is one dump\n",
               stderr);
    print_try_help();
}

void print_unknown_byte_order(const char *name)
{
    std::fprintf(stderr, "unhexdump: --endian=%s: no such byte order; it is little or big\n",
                 name);
    print_try_help();
}

void print_output_given_twice()
{
    std::fputs("unhexdump: -o given twice\n", stderr);
    print_try_help();
}

void print_output_takes_one_name()
{
    std::fputs("unhexdump: -o takes one input name\n", stderr);
    print_try_help();
}

void print_standard_input_alone()
{
    std::fputs("unhexdump: - must be the only input name\n", stderr);
    print_try_help();
}

void print_append_with_force()
{
    std::fputs("unhexdump: -f and --append can't be given together\n", stderr);
    print_try_help();
}

void print_test_with_output()
{
    std::fputs("unhexdump: -t and -o can't be given together\n", stderr);
    print_try_help();
}

// The result tells whether the text got out, so that help sent to a full disk or a closed pipe
// needn't count as a success.
bool print_usage()
{
    return print_to_standard_output(USAGE);
}

bool print_version(const char *version)
{
    // printf alone may just fill a buffer; as in print_to_standard_output, the flush brings a
    // failed write to light.
    return std::printf("unhexdump %s\n", version) >= 0 && std::fflush(stdout) == 0;
}

void print_descriptor_unsafe(int fd, int error, bool output_closed, bool error_closed)
{
    // stderr comes first, then stdout, and with both closed nothing is said. A closed descriptor's
    // number can be taken by the next file opened, so writing to it might put the message into
    // that file.
    FILE *sink = !error_closed ? stderr : !output_closed ? stdout : nullptr;
    if (sink != nullptr)
        std::fprintf(sink, "unhexdump: descriptor %d is closed and /dev/null can't be opened: %s\n",
                     fd, std::strerror(error));
}
