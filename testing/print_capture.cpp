// SPDX-License-Identifier: MIT
// Prints the bytes of standard input as a U-Boot console prints md's rows,
// as the kernel's print_hex_dump prints them into a log, or as gdb's x/
// prints them from a symbol buf that holds them, for fixtures: neither a
// board nor a kernel runs in a test, and gdb is too slow for a benchmark's
// dump (the tests hold this model to gdb itself). Usage:
//   print_capture uboot [unit=1|2|4|8] [gap=2|4] [unpadded] [chunk=BYTES]
//                       [address=HEX] [little] [crlf]
//   print_capture kernel [row=16|32] [group=1|2|4|8] [prefix=offset|address|none]
//                        [caller=TEXT] [notext]
//                        [wrap=none|dmesg|human|syslog|journal|raw|decoded|iso|delta|
//                              relative|precise|full]
//                        [address=HEX] [hashed] [little] [noise=ROWS]
//   print_capture gdb [unit=1|2|4|8] [address=HEX] [little]
// Words are in big-endian order unless little is given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The command line fills one of these in main, and the row builders, wrapper and print_line only
// read it. Values are taken as given, so unit and row must not be zero: both serve as divisors or
// loop steps.
struct settings {
    bool kernel = false;
    size_t unit = 1; // U-Boot's unit, the kernel's group
    size_t row = 16;
    int gap = 2;
    bool unpadded = false;
    // Zero means a single md command for the whole input.
    size_t chunk = 0;
    uint64_t address = 0;
    bool little = false;
    bool crlf = false;
    // A value that is neither "offset" nor "address" prints no prefix, which is how "none" works.
    std::string prefix_type = "offset";
    std::string caller;
    bool text = true;
    std::string wrap = "none";
    size_t noise = 0;
    bool hashed = false; // addresses as a kernel since 4.15 prints %p
};

// The fixed range keeps the locale out of it: 0x41 shows as A, while 0x0A and 0xC3 show as dots.
char text_of(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

// A word of unit bytes from memory, in the order asked for.
std::string word(const unsigned char *bytes, size_t unit, bool little)
{
    std::string digits;
    char pair[3];
    for (size_t k = 0; k < unit; k++) {
        // With unit 4 and little set, the bytes 01 02 03 04 are read from index 3 down and give
        // 04030201; otherwise they give 01020304.
        std::snprintf(pair, sizeof pair, "%02x", bytes[little ? unit - 1 - k : k]);
        digits += pair;
    }
    return digits;
}

// Shows bytes in memory order whatever order the words take, so the text column can reveal the
// words' byte order.
std::string text(const unsigned char *bytes, size_t count)
{
    std::string shown;
    for (size_t k = 0; k < count; k++)
        shown += text_of(bytes[k]);
    return shown;
}

// U-Boot's print_buffer: the address, each unit after a blank, a short
// row's missing units as blanks, the gap and the text.
std::string uboot_row(const settings &s, uint64_t address, const unsigned char *bytes, size_t count)
{
    char head[32];
    // Eight digits are a minimum: an address above ffffffff makes the column wider instead of
    // being cut.
    std::snprintf(head, sizeof head, "%08llx:", static_cast<unsigned long long>(address));
    std::string line = head;
    // Each pass reads a whole unit, so count must be a multiple of unit.
    for (size_t k = 0; k < count; k += s.unit) {
        line += ' ';
        line += word(bytes + k, s.unit, s.little);
    }
    // A missing unit takes its digits and the blank before them. With unit 4, a row of 4 bytes
    // lacks 3 units of 9 characters, so 27 blanks follow; a full row gets none.
    if (!s.unpadded)
        line += std::string((16 - count) / s.unit * (2 * s.unit + 1), ' ');
    return line + std::string(static_cast<size_t>(s.gap), ' ') + text(bytes, count);
}

// The kernel's hex_dump_to_buffer: groups of a size that divides the
// length, else of 1, the text at the column of a full row of such groups.
std::string kernel_row(const settings &s, const unsigned char *bytes, size_t count)
{
    // Decided for each row, so a last row can differ from those above it: with group 2, a row of 3
    // bytes is printed as single bytes, and little then changes nothing.
    const size_t group = count % s.unit == 0 ? s.unit : 1;
    std::string line;
    for (size_t k = 0; k < count; k += group) {
        if (k > 0)
            line += ' ';
        line += word(bytes + k, group, s.little);
    }
    if (!s.text)
        return line;
    // Row 16 with group 1 gives column 49, two past the 47 characters of a full row. A row never
    // holds more than s.row bytes, so the line stays short of the column and the subtraction can't
    // wrap.
    const size_t column = s.row * 2 + s.row / group + 1;
    line += std::string(column - line.size(), ' ');
    return line + text(bytes, count);
}

std::string wrapper(const settings &s, size_t row)
{
    char stamp[80];
    // Rows advance the time by a microsecond, and every thousandth by a second: row 1234 is
    // stamped 2.234801. The sum stays below 235567, so the fraction keeps six digits.
    const unsigned long seconds = 1 + row / 1000;
    const unsigned long micros = 234567 + row % 1000;
    // The syslog, journal, raw and decoded prefixes are only a start: they run on to the last
    // branch, which appends the bracketed time. The other styles but human return their own stamp
    // at once.
    std::string out;
    if (s.wrap == "syslog")
        out = "Jan  2 03:04:05 host kernel: ";
    else if (s.wrap == "journal")
        out = "2021-06-01T08:13:11.077924-04:00 kernel: ";
    // dmesg -r, -x, --time-format=iso, -d and -e; journalctl -o
    // short-precise and short-full: each time advances from line to line.
    if (s.wrap == "raw")
        out = "<7>";
    else if (s.wrap == "decoded")
        out = "kern  :debug : ";
    if (s.wrap == "iso") {
        std::snprintf(stamp, sizeof stamp, "2021-06-01T08:13:%02lu,%06lu+00:00 ", row / 1000 % 60,
                      micros);
        return stamp;
    }
    if (s.wrap == "precise") {
        std::snprintf(stamp, sizeof stamp, "Jun 01 08:13:%02lu.%06lu host kernel: ",
                      row / 1000 % 60, micros);
        return stamp;
    }
    // This stamp has no fraction, so each row takes a whole second, and row 60 shows 00 again.
    if (s.wrap == "full") {
        std::snprintf(stamp, sizeof stamp, "Tue 2021-06-01 08:13:%02lu UTC host kernel: ",
                      row % 60);
        return stamp;
    }
    // Row 5 gives 1.234572 and, between the angle brackets, 0.000005.
    if (s.wrap == "delta") {
        std::snprintf(stamp, sizeof stamp, "[%5lu.%06lu <%5lu.%06lu>] ", seconds, micros, 0ul,
                      row % 1000);
        return stamp;
    }
    if (s.wrap == "relative") {
        // Row 0 carries the date and later rows only a difference. main asks for row 0 twice, for
        // the probing line and for the first row, so both show the date.
        if (row == 0)
            return "[Jun 1 08:13] ";
        std::snprintf(stamp, sizeof stamp, "[  +0.%06lu] ", row % 1000);
        return stamp;
    }
    if (s.wrap == "human") {
        // dmesg -T's.
        std::snprintf(stamp, sizeof stamp, "[Mon Jun  1 08:%02lu:%02lu 2021] ", row / 60 % 60,
                      row % 60);
        out += stamp;
    } else if (s.wrap != "none") {
        // Unknown wrap names end up here too, as plain dmesg does.
        std::snprintf(stamp, sizeof stamp, "[%5lu.%06lu] ", seconds, micros);
        out += stamp;
    }
    return out;
}

void print_line(const settings &s, const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputs(s.crlf ? "\r\n" : "\n", stdout);
}

} // namespace

int main(int argc, char **argv)
{
    settings s;
    if (argc < 2)
        return 2;
    s.kernel = std::strcmp(argv[1], "kernel") == 0;
    const bool gdb = std::strcmp(argv[1], "gdb") == 0;
    if (gdb)
        s.address = 0x401000;
    for (int n = 2; n < argc; n++) {
        const std::string arg = argv[n];
        const size_t equals = arg.find('=');
        const std::string key = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (key == "unit" || key == "group")
            s.unit = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "row")
            s.row = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "gap")
            s.gap = std::atoi(value.c_str());
        else if (key == "unpadded")
            s.unpadded = true;
        else if (key == "chunk")
            s.chunk = std::strtoul(value.c_str(), nullptr, 10);
        else if (key == "address")
            s.address = std::strtoull(value.c_str(), nullptr, 16);
        else if (key == "little")
            s.little = true;
        else if (key == "crlf")
            s.crlf = true;
        else if (key == "prefix")
            s.prefix_type = value;
        else if (key == "caller")
            s.caller = value;
        else if (key == "notext")
            s.text = false;
        else if (key == "wrap")
            s.wrap = value;
        else if (key == "hashed")
            s.hashed = true;
        else if (key == "noise")
            s.noise = std::strtoul(value.c_str(), nullptr, 10);
        else
            return 2;
    }
    std::vector<unsigned char> bytes;
    int c;
    while ((c = std::getchar()) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));

    if (gdb) {
        // 8 values a row for b and h, 4 for w, 2 for g; the label counts
        // from buf's start.
        const size_t row = s.unit <= 2 ? 8 * s.unit : 16;
        char line[64];
        std::snprintf(line, sizeof line, "(gdb) x/%zux%c &buf", bytes.size() / s.unit,
                      "bhwg"[s.unit == 1 ? 0 : s.unit == 2 ? 1 : s.unit == 4 ? 2 : 3]);
        print_line(s, line);
        for (size_t k = 0; k + s.unit <= bytes.size(); k += row) {
            if (k == 0)
                std::snprintf(line, sizeof line, "0x%llx <buf>:", static_cast<unsigned long long>(s.address));
            else
                std::snprintf(line, sizeof line, "0x%llx <buf+%zu>:",
                              static_cast<unsigned long long>(s.address + k), k);
            std::string text = line;
            for (size_t v = k; v < k + row && v + s.unit <= bytes.size(); v += s.unit)
                text += "\t0x" + word(bytes.data() + v, s.unit, s.little);
            print_line(s, text);
        }
        print_line(s, "(gdb) ");
        return std::ferror(stdout) ? 1 : 0;
    }
    if (!s.kernel) {
        print_line(s, "U-Boot 2023.04 (Apr 01 2023 - 00:00:00 +0000)");
        const size_t chunk = s.chunk == 0 ? bytes.size() : s.chunk;
        for (size_t start = 0; start < bytes.size() || start == 0; start += chunk) {
            const size_t end = start + chunk < bytes.size() ? start + chunk : bytes.size();
            char command[64];
            std::snprintf(command, sizeof command, "=> md.%c %llx %zx",
                          "bwlq"[s.unit == 1 ? 0 : s.unit == 2 ? 1 : s.unit == 4 ? 2 : 3],
                          static_cast<unsigned long long>(s.address + start),
                          (end - start) / s.unit);
            print_line(s, command);
            for (size_t k = start; k < end; k += 16) {
                const size_t count = end - k < 16 ? end - k : 16;
                print_line(s, uboot_row(s, s.address + k, bytes.data() + k, count));
            }
            if (bytes.empty())
                break;
        }
        print_line(s, "=> ");
        return std::ferror(stdout) ? 1 : 0;
    }

    print_line(s, wrapper(s, 0) + "mydrv 0000:00:1f.0: probing");
    for (size_t k = 0, row = 0; k < bytes.size(); k += s.row, row++) {
        if (s.noise > 0 && row > 0 && row % s.noise == 0)
            print_line(s, wrapper(s, row) + "usb 1-1: new high-speed USB device number 2");
        const size_t count = bytes.size() - k < s.row ? bytes.size() - k : s.row;
        std::string line = wrapper(s, row) + s.caller;
        char head[40];
        if (s.prefix_type == "offset") {
            std::snprintf(head, sizeof head, "%.8zx: ", k);
            line += head;
        } else if (s.prefix_type == "address") {
            const uint64_t address =
                s.hashed ? 0x00000000a1b2c3d4ull ^ (k * 0x9E3779B1ull & 0xFFFFFFFFull) : s.address + k;
            std::snprintf(head, sizeof head, "%016llx: ", static_cast<unsigned long long>(address));
            line += head;
        }
        print_line(s, line + kernel_row(s, bytes.data() + k, count));
    }
    print_line(s, wrapper(s, bytes.size()) + "mydrv 0000:00:1f.0: probe done");
    return std::ferror(stdout) ? 1 : 0;
}
