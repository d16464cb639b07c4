// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <cstdint>
#include <cstring>

#include "report/messages.h"
#include "io/name_rule.h"
#include "kernels/hex_digits.h"

namespace {

bool is(const char *argument, const char *word)
{
    return std::strcmp(argument, word) == 0;
}

bool starts_with(const char *argument, const char *prefix)
{
    return std::strncmp(argument, prefix, std::strlen(prefix)) == 0;
}

// A command line refused after its message.
command_line refused(command_line line)
{
    line.action = command_line::REFUSED;
    return line;
}

// Whether a command line with these names and this output is refused as
// soon as it has them, after the message.
bool names_refused(const command_line &line, bool standard_input_named)
{
    if (line.output != nullptr && line.name_count > 1) {
        print_output_takes_one_name();
        return true;
    }
    if (standard_input_named && line.name_count > 1) {
        print_standard_input_alone();
        return true;
    }
    return false;
}

// Takes one letter of a short option, or of a bundle of them, other than o
// and h. Returns false for a letter that is no option.
bool take_letter(char letter, command_line *line)
{
    switch (letter) {
    case 'q':
        line->quiet = true;
        return true;
    case 's':
        line->strict = true;
        return true;
    case 't':
        line->test_only = true;
        return true;
    case 'f':
        line->force = true;
        return true;
    default:
        return false;
    }
}

// The argument after argv[*n], the value of option, taken: null, after the
// message, when there is none or it is empty, since an empty name would only
// fail at the open, after the input was read.
const char *next_value(int argc, char **argv, int *n, const char *option)
{
    if (*n + 1 == argc || argv[*n + 1][0] == '\0') {
        print_option_needs_value(option);
        return nullptr;
    }
    return argv[++*n];
}

// Takes -l's value, the name of a layout. Returns false after the message
// for a name that is none.
bool take_layout(const char *name, const char *option, command_line *line)
{
    const dump_layout *layout = find_layout(name);
    if (layout == nullptr) {
        char names[LAYOUT_NAMES_SIZE];
        list_layout_names(false, names, sizeof names);
        print_unknown_layout(option, name, names);
        return false;
    }
    line->layout = layout;
    return true;
}

// Takes --endian's value. Returns false after the message for one that
// is neither little nor big.
bool take_byte_order(const char *name, command_line *line)
{
    if (is(name, "little") || is(name, "big")) {
        line->order = is(name, "little") ? ORDER_LITTLE : ORDER_BIG;
        return true;
    }
    print_unknown_byte_order(name);
    return false;
}

// Takes --dump's value, a dump's number from 1. Returns false after the
// message for any other.
bool take_dump_number(const char *value, command_line *line)
{
    int64_t number = 0;
    const char *digit = value;
    for (; *digit >= '0' && *digit <= '9' && number < INT64_MAX / 10; digit++)
        number = number * 10 + (*digit - '0');
    if (digit == value || *digit != '\0' || number == 0) {
        print_dump_number_wrong(value);
        return false;
    }
    line->selected_dump = number;
    return true;
}

// Takes --crc32's or --sha256's value. Returns false after the message for
// one that isn't a digest of its kind.
bool take_digest(const char *value, checksum_kind kind, expected_digest *digest)
{
    if (!read_digest_text(value, kind, digest->bytes)) {
        print_digest_wrong(checksum_name(kind), value, 2 * checksum_bytes(kind));
        return false;
    }
    digest->given = true;
    return true;
}

// Takes --base's value, an address in hex, with "0x" before it or not.
// Returns false after the message for any other.
bool take_base(const char *value, command_line *line)
{
    const char *digit = value[0] == '0' && (value[1] == 'x' || value[1] == 'X') ? value + 2 : value;
    uint64_t address = 0;
    size_t digits = 0;
    for (; *digit != '\0' && digits < 16; digit++, digits++) {
        const unsigned value = DIGIT_VALUE[static_cast<unsigned char>(*digit)];
        if (value == NOT_A_DIGIT)
            break;
        address = address << 4 | value;
    }
    if (digits == 0 || *digit != '\0') {
        print_base_wrong(value);
        return false;
    }
    line->base = address;
    line->base_given = true;
    return true;
}

// Whether every name is read as -l auto reads it, without -l.
bool reads_any_layout(const command_line &line)
{
    for (int n = 0; n < line.name_count; n++)
        if (!reads_any_layout_by_default(line.names[n], line.output != nullptr))
            return false;
    return line.name_count > 0;
}

} // namespace

// Not getopt: it would take a file named -x.hexdump for options.
command_line read_command_line(int argc, char **argv)
{
    command_line line = {command_line::CONVERT, false, false, false, false, false, nullptr,
                         nullptr, argv + 1, 0};
    bool options_ended = false;
    bool standard_input_named = false;
    for (int n = 1; n < argc; n++) {
        const char *argument = argv[n];
        const char *output = nullptr;
        if (options_ended || argument[0] != '-' || is_standard_stream(argument) ||
            has_input_suffix(argument)) {
            // Names gather at the front: the slot is one already read.
            line.names[line.name_count++] = argv[n];
            standard_input_named = standard_input_named || is_standard_stream(argument);
        } else if (is(argument, "--")) {
            options_ended = true;
        } else if (is(argument, "--quiet")) {
            line.quiet = true;
        } else if (is(argument, "--strict")) {
            line.strict = true;
        } else if (is(argument, "--test")) {
            line.test_only = true;
        } else if (is(argument, "--force")) {
            line.force = true;
        } else if (is(argument, "--append")) {
            line.append = true;
        } else if (is(argument, "--help")) {
            line.action = command_line::SHOW_HELP;
            return line;
        } else if (is(argument, "--version")) {
            line.action = command_line::SHOW_VERSION;
            return line;
        } else if (is(argument, "--output")) {
            if ((output = next_value(argc, argv, &n, argument)) == nullptr)
                return refused(line);
        } else if (starts_with(argument, "--output=")) {
            output = argument + std::strlen("--output=");
            if (*output == '\0') {
                print_option_needs_value("--output");
                return refused(line);
            }
        } else if (is(argument, "--layout") || starts_with(argument, "--layout=")) {
            const char *name = argument[8] == '=' ? argument + 9 : next_value(argc, argv, &n, argument);
            if (name == nullptr || !take_layout(name, "--layout", &line))
                return refused(line);
        } else if (is(argument, "--endian") || starts_with(argument, "--endian=")) {
            const char *name = argument[8] == '=' ? argument + 9 : next_value(argc, argv, &n, argument);
            if (name == nullptr || !take_byte_order(name, &line))
                return refused(line);
        } else if (is(argument, "--dump") || starts_with(argument, "--dump=")) {
            const char *value = argument[6] == '=' ? argument + 7 : next_value(argc, argv, &n, argument);
            if (value == nullptr || !take_dump_number(value, &line))
                return refused(line);
        } else if (is(argument, "--map")) {
            line.map = true;
        } else if (is(argument, "--split")) {
            line.split = true;
        } else if (is(argument, "--image")) {
            line.image = true;
        } else if (is(argument, "--base") || starts_with(argument, "--base=")) {
            const char *value = argument[6] == '=' ? argument + 7 : next_value(argc, argv, &n, argument);
            if (value == nullptr || !take_base(value, &line))
                return refused(line);
        } else if (is(argument, "--crc32") || starts_with(argument, "--crc32=")) {
            const char *value = argument[7] == '=' ? argument + 8 : next_value(argc, argv, &n, argument);
            if (value == nullptr || !take_digest(value, CHECKSUM_CRC32, &line.crc32))
                return refused(line);
        } else if (is(argument, "--sha256") || starts_with(argument, "--sha256=")) {
            const char *value = argument[8] == '=' ? argument + 9 : next_value(argc, argv, &n, argument);
            if (value == nullptr || !take_digest(value, CHECKSUM_SHA256, &line.sha256))
                return refused(line);
        } else if (argument[1] != '-') {
            // Short options, one or bundled (-qs): o and l take the rest of
            // the argument as their value when anything follows, else the next.
            // Any unknown letter refuses the whole argument.
            command_line taken = line;
            bool help = false;
            const char *letter = argument + 1;
            for (; *letter != '\0' && *letter != 'o' && *letter != 'l'; letter++) {
                if (*letter == 'h') {
                    help = true;
                } else if (!take_letter(*letter, &taken)) {
                    print_unknown_option(argument);
                    return refused(line);
                }
            }
            if (help) {
                line.action = command_line::SHOW_HELP;
                return line;
            }
            line = taken;
            if (*letter == 'l') {
                const char *name = letter[1] != '\0' ? letter + 1 : next_value(argc, argv, &n, "-l");
                if (name == nullptr || !take_layout(name, "-l", &line))
                    return refused(line);
            } else if (*letter == 'o' && letter[1] != '\0') {
                output = letter + 1;
            } else if (*letter == 'o' && (output = next_value(argc, argv, &n, "-o")) == nullptr) {
                return refused(line);
            }
        } else {
            print_unknown_option(argument);
            return refused(line);
        }
        if (output != nullptr) {
            if (line.output != nullptr) {
                print_output_given_twice();
                return refused(line);
            }
            line.output = output;
        }
        if (names_refused(line, standard_input_named))
            return refused(line);
        if (line.test_only && line.output != nullptr) {
            print_test_with_output();
            return refused(line);
        }
    }
    // Only words have a byte order: the fixed layout and hexdump -C's show bytes.
    if (line.order != ORDER_UNKNOWN &&
        (line.layout != nullptr ? !takes_byte_order(*line.layout) : !reads_any_layout(line))) {
        print_endian_without_layout();
        return refused(line);
    }
    // The fixed layout's file is one dump, whose bytes only the rows' reading
    // takes checksums of.
    const bool rows = line.layout != nullptr ? line.layout->reads_rows : reads_any_layout(line);
    if (line.selected_dump != 0 && !rows) {
        print_dump_without_layout();
        return refused(line);
    }
    const char *summed = line.map ? "--map" : line.crc32.given ? "--crc32" : line.sha256.given ? "--sha256" : nullptr;
    if (summed != nullptr && !checksums_built()) {
        print_checksums_not_built(summed);
        return refused(line);
    }
    if (summed != nullptr && !rows) {
        print_option_without_layout(summed);
        return refused(line);
    }
    if (line.base_given && !line.image) {
        print_base_without_image();
        return refused(line);
    }
    if (line.image) {
        const char *other = line.split                 ? "--split"
                            : line.selected_dump != 0 ? "--dump"
                            : line.crc32.given        ? "--crc32"
                            : line.sha256.given       ? "--sha256"
                                                      : nullptr;
        if (other != nullptr) {
            print_image_refused(other);
            return refused(line);
        }
        if (!rows) {
            print_option_without_layout("--image");
            return refused(line);
        }
    }
    if (line.split) {
        const char *other = line.selected_dump != 0 ? "--dump"
                            : line.crc32.given     ? "--crc32"
                            : line.sha256.given    ? "--sha256"
                                                   : nullptr;
        if (other != nullptr) {
            print_split_refused(other);
            return refused(line);
        }
        if (!rows) {
            print_option_without_layout("--split");
            return refused(line);
        }
        if (sends_bytes_to_standard_output(line)) {
            print_split_to_standard_output();
            return refused(line);
        }
    }
    if (line.append && line.force) {
        print_append_with_force();
        return refused(line);
    }
    return line;
}
