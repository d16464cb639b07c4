// SPDX-License-Identifier: MIT
#include "messages.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

void print_file_error(const char *doing, int error, const char *name)
{
    std::printf("Error %d %s file %s: %s\n", error, doing, name, std::strerror(error));
}

void print_output_file_error(const char *doing, int error)
{
    std::printf("Error %d %s output file: %s\n", error, doing, std::strerror(error));
}

void print_write_error(int error)
{
    std::printf("WRITE ERROR %d: %s\n", error, std::strerror(error));
}

void print_non_hex_warning(int64_t line_number, int pairs)
{
    std::printf("Warning: hexdump line %" PRId64 " has %d non-hexadecimal pairs, written as 00\n",
                line_number, pairs);
}

void print_input_changed(const char *input_name)
{
    std::printf("Error: hexdump file %s changed while it was converted\n", input_name);
}

void print_incomplete(const char *output_name)
{
    std::printf("Hexdump to binary conversion failed: file %s is incomplete.\n", output_name);
}

void print_created(const char *output_name)
{
    std::printf("File %s successfully created.\n", output_name);
}

void print_not_created(const char *output_name)
{
    std::printf("Hexdump to binary conversion failed: no file %s was created.\n", output_name);
}

void print_standard_output_error(int error)
{
    std::fprintf(stderr, "Error %d writing standard output: %s\n", error, std::strerror(error));
}
