// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstring>

#include "messages.h"
#include "name_rule.h"

namespace {

bool is(const char *argument, const char *word)
{
    return std::strcmp(argument, word) == 0;
}

bool starts_with(const char *argument, const char *prefix)
{
    return std::strncmp(argument, prefix, std::strlen(prefix)) == 0;
}

command_line refused(command_line line, const char *format, const char *argument)
{
    print_command_line_error(format, argument);
    line.action = command_line::REFUSED;
    return line;
}

// The problem that a command line with these names and this output has as
// soon as it has them, or null.
const char *names_problem(const command_line &line, bool standard_input_named)
{
    if (line.output != nullptr && line.name_count > 1)
        return "unhexdump: -o takes one input name\n";
    if (standard_input_named && line.name_count > 1)
        return "unhexdump: - must be the only input name\n";
    return nullptr;
}

} // namespace

// Not getopt: it would take a file named -x.hexdump for options.
command_line read_command_line(int argc, char **argv)
{
    command_line line = {command_line::CONVERT, false, nullptr, argv + 1, 0};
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
        } else if (is(argument, "-q") || is(argument, "--quiet")) {
            line.quiet = true;
        } else if (is(argument, "-h") || is(argument, "--help")) {
            line.action = command_line::SHOW_HELP;
            return line;
        } else if (is(argument, "--version")) {
            line.action = command_line::SHOW_VERSION;
            return line;
        } else if (is(argument, "-o") || is(argument, "--output")) {
            // An empty name would only fail at the open, after the input was read.
            if (n + 1 == argc || argv[n + 1][0] == '\0')
                return refused(line, "unhexdump: option %s needs a value\n", argument);
            output = argv[++n];
        } else if (starts_with(argument, "--output=")) {
            output = argument + std::strlen("--output=");
            if (*output == '\0')
                return refused(line, "unhexdump: option %s needs a value\n", "--output");
        } else if (starts_with(argument, "-o")) {
            output = argument + 2;
        } else {
            return refused(line, "unhexdump: unknown option %s\n", argument);
        }
        if (output != nullptr) {
            if (line.output != nullptr)
                return refused(line, "%s", "unhexdump: -o given twice\n");
            line.output = output;
        }
        if (const char *problem = names_problem(line, standard_input_named))
            return refused(line, "%s", problem);
    }
    return line;
}
