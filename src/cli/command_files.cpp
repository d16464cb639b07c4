// SPDX-License-Identifier: MIT
#include "cli/command_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "io/file_identity.h"
#include "report/messages.h"
#include "io/name_rule.h"

namespace {

// A file as stat tells it from every other, and the name it belongs to.
struct file_key {
    bool known;
    dev_t device;
    ino_t inode;
    int name;
};

file_key key_of(bool known, const struct stat &info, int name)
{
    return known ? file_key{true, info.st_dev, info.st_ino, name} : file_key{false, 0, 0, name};
}

bool same_file(const file_key &a, const file_key &b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Known files first, by device, inode and name; unknown ones after.
int compare_keys(const void *left, const void *right)
{
    const file_key &a = *static_cast<const file_key *>(left);
    const file_key &b = *static_cast<const file_key *>(right);
    if (a.known != b.known)
        return a.known ? -1 : 1;
    if (a.device != b.device)
        return a.device < b.device ? -1 : 1;
    if (a.inode != b.inode)
        return a.inode < b.inode ? -1 : 1;
    return a.name < b.name ? -1 : a.name > b.name;
}

// The output name a run of the name writes to, made in buffer (PATH_MAX
// bytes) or given by -o; null for standard output, for a test, and for a
// name refused before it has one.
const char *output_name_of(const command_line &line, const char *name, char *buffer)
{
    if (line.test_only)
        return nullptr;
    if (line.output != nullptr)
        return is_standard_stream(line.output) ? nullptr : line.output;
    // With -l, any name makes one.
    const bool any_name = line.layout != nullptr;
    if (is_standard_stream(name) || (!any_name && !has_input_suffix(name)) ||
        !make_run_output_name(name, any_name, buffer, PATH_MAX))
        return nullptr;
    return buffer;
}

file_key input_key(const command_line &line, int n, const closed_at_start &closed,
                   const file_calls *calls)
{
    struct stat info = {};
    if (is_standard_stream(line.names[n]))
        return key_of(!closed.input && calls->fstat(STDIN_FILENO, &info) == 0, info, n);
    return key_of(calls->stat(line.names[n], &info) == 0, info, n);
}

file_key output_key(const command_line &line, int n, const standard_files &standard,
                    const file_calls *calls)
{
    char buffer[PATH_MAX];
    struct stat info = {};
    if (const char *output = output_name_of(line, line.names[n], buffer))
        return key_of(calls->stat(output, &info) == 0, info, n);
    if (sends_bytes_to_standard_output(line))
        return key_of(standard.output_comparable, standard.output, n);
    return key_of(false, info, n);
}

bool is_any_of(const file_key &file, const file_key *keys, size_t count)
{
    for (size_t n = 0; n < count; n++)
        if (same_file(file, keys[n]))
            return true;
    return false;
}

// The first name other than output's own whose input is output, in inputs
// sorted by compare_keys; or null.
const file_key *other_input(const file_key *inputs, size_t count, const file_key &output)
{
    if (!output.known)
        return nullptr;
    size_t low = 0, high = count;
    const file_key first_of_file = {true, output.device, output.inode, INT_MIN};
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (compare_keys(&inputs[middle], &first_of_file) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    for (; low < count && same_file(inputs[low], output); low++)
        if (inputs[low].name != output.name)
            return &inputs[low];
    return nullptr;
}

} // namespace

bool command_files_clash(const command_line &line, const closed_at_start &closed,
                         const file_calls *calls)
{
    const size_t count = static_cast<size_t>(line.name_count);
    file_key *keys = static_cast<file_key *>(std::calloc(2 * count + 1, sizeof *keys));
    if (keys == nullptr) {
        print_comparing_error(errno);
        return true;
    }
    file_key *inputs = keys;
    file_key *outputs = keys + count;
    const standard_files standard = look_at_standard_files(calls);
    const file_key error = key_of(standard.error_comparable, standard.error, -1);
    const file_key messages = sends_bytes_to_standard_output(line)
                                  ? error
                                  : key_of(standard.output_comparable, standard.output, -1);
    for (size_t n = 0; n < count; n++) {
        inputs[n] = input_key(line, static_cast<int>(n), closed, calls);
        outputs[n] = output_key(line, static_cast<int>(n), standard, calls);
    }

    // Every name's files against the messages' first, so that no refusal
    // below is printed into a file of the command.
    bool clash = false;
    for (size_t n = 0; n < count && !clash; n++) {
        const bool is_input = same_file(messages, inputs[n]);
        if (!is_input && !same_file(messages, outputs[n]))
            continue;
        clash = true;
        // On standard error, unless that is a file of the command too.
        if (is_any_of(error, keys, 2 * count))
            continue;
        char buffer[PATH_MAX];
        const char *output = output_name_of(line, line.names[n], buffer);
        print_standard_output_is(is_input ? STANDARD_OUTPUT_IS_INPUT : STANDARD_OUTPUT_IS_OUTPUT,
                                 is_input ? line.names[n]
                                 : output != nullptr ? output
                                                     : STANDARD_OUTPUT_NAME);
    }
    if (!clash) {
        std::qsort(inputs, count, sizeof *inputs, compare_keys);
        for (size_t n = 0; n < count && !clash; n++) {
            char buffer[PATH_MAX];
            const char *output = output_name_of(line, line.names[n], buffer);
            const file_key *input = other_input(inputs, count, outputs[n]);
            if (output != nullptr && input != nullptr) {
                print_output_is_other_input(output, line.names[input->name]);
                clash = true;
            }
        }
    }
    std::free(keys);
    return clash;
}
