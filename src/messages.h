// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The messages that more than one step of the run prints. All go to
// standard output, but those of refuse_standard_output (file_identity.h) and
// print_standard_output_error, which go to standard error.

// "Error N opening file NAME: TEXT" and its kin, for what was being done.
void print_file_error(const char *doing, int error, const char *name);
// "Error N creating output file: TEXT" and its kin.
void print_output_file_error(const char *doing, int error);
void print_write_error(int error);
void print_non_hex_warning(int64_t line_number, int pairs);
void print_input_changed(const char *input_name);
void print_incomplete(const char *output_name);
void print_created(const char *output_name);
void print_not_created(const char *output_name);
// "Error N writing standard output: TEXT", on standard error.
void print_standard_output_error(int error);
