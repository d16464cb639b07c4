// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// A dump of the input, as a list of its dumps names it: the lines of its
// rows, its first offset or address, its bytes and its form.
struct dump_summary {
    int64_t first_line;
    int64_t last_line;
    bool offsets;          // its rows show offsets or addresses
    uint64_t first_offset;
    uint64_t bytes;
    const char *layout;    // -l's name of its layout
    size_t unit;           // the bytes of its groups or cells
    const char *order;     // its words' order, "little-endian" or "big-endian", or null
};

// A dump's line of the list, "dump 1: lines 2-5, uboot md.b, 0x80000000-
// 0x8000003f, 64 bytes", into text (size bytes), without a line end.
void format_dump_summary(const dump_summary &dump, int64_t number, char *text, size_t size);

// Every text the tool prints stands in messages.cpp, each format a literal
// at its printf: no other file of src/ prints but run_stream.cpp, which
// keeps the stream's state and puts the header and an open line's end
// between the texts, so that grepping this one file finds any text.
//
// A run's messages go to the stream chosen for it by start_run_messages:
// standard output, or standard error when standard output carries the bytes.
// A quiet run leaves out the progress text, "OK." and the success line.
// Given a header name (a command of several names), the run's first message
// on standard output comes after "==> NAME <==", and after an empty line
// when an earlier run printed there.
// The refusals about standard output and standard error, the standard-output
// write errors and the command line's refusals go to standard error always.

// What messages call standard output when it is the output.
constexpr const char STANDARD_OUTPUT_NAME[] = "standard output";

void start_run_messages(FILE *stream, bool quiet, const char *header_name = nullptr);

// The check pass. Each of its messages about a line starts a line of its
// own and ends without a line feed, which the next message or the abort
// message adds; a read error ends the open line and its own.
void print_progress();
// characters: the line's, its line feed not counted; line_characters: a
// well-formed line's.
void print_bad_line(int64_t line_number, int64_t characters, size_t line_characters);
// The strict check's: a well-formed line that breaks the layout at a
// character, shows another offset than the one due, or shows a text
// character (at text_character) that its pair (at pair_character) contradicts.
// reason, where given, says what a paste did to the line.
void print_layout_broken(int64_t line_number, int character, const char *reason = nullptr);
// A dump whose last line is a row cut inside its hex.
void print_paste_cut();
void print_offset_wrong(int64_t line_number, const char *offset, int width, const char *due);
void print_text_wrong(int64_t line_number, unsigned char shown, int text_character,
                      int pair_character, const unsigned char *pair, int pair_length = 2);
// The other layouts' faults of the dump as a whole.
void print_squeeze_out_of_place(int64_t line_number);
void print_short_row(int64_t line_number, size_t bytes, size_t row_bytes);
// Hex alone: a digit without its pair at character, or more bytes than a row.
void print_lone_digit(int64_t line_number, int character);
void print_long_row(int64_t line_number, size_t row_bytes);
void print_word_groups(int64_t line_number);
// Bytes of 3 digits from line on that read as octal (od -t o1), or as
// characters (od -c: digits, and octal for others), and as decimal (od -t u1).
void print_octal_or_decimal_bytes(int64_t line_number, bool characters = false);
// An array's values in source code: a value of more than a byte (its text
// of length characters), two values with no comma between them, a row
// followed by another without a comma after it, a second array, an array
// that never closes, and a length said that isn't its bytes'.
void print_value_over_byte(int64_t line_number, int character, const char *value, size_t length);
void print_comma_missing(int64_t line_number, int character);
void print_row_comma_missing(int64_t line_number);
void print_second_array(int64_t line_number);
void print_array_unclosed(int64_t line_number);
void print_array_length_wrong(int64_t line_number, uint64_t said, uint64_t bytes);
// A capture of count dumps one after another, which the layout calls
// dumps ("packets"), the first row's line of each of the first named.
void print_several_dumps(const struct dump_summary *dumps, int64_t count, int64_t listed);
// The checksums of a run: a board's line against the bytes read (from dump
// dump), the output's against an option's, a line not verified (after the
// dump it names, in a stream read once; or no dump held its range whole),
// the lines past the room for them, and the count verified, in the progress
// text.
void print_board_checksum_wrong(int64_t line_number, const char *kind, uint64_t first,
                                uint64_t last, const char *shown, const char *read, int64_t dump);
void print_output_checksum_wrong(const char *kind, const char *read, const char *given);
void print_board_checksum_unverified(int64_t line_number, const char *kind, uint64_t first,
                                     uint64_t last, bool stream_read_once);
void print_board_checksums_unwatched(int64_t count, int64_t first_line, size_t most);
void print_checksums_verified(int64_t count);
// The board's lines, count of them, in a build without checksums.
void print_checksums_unbuilt_note(int64_t count);
// The map's lines, on standard error: a dump (not written, with --dump
// of another), a board's checksum verified, and the output.
void print_map_dump(const dump_summary &dump, int64_t number, const char *crc32, bool written);
void print_map_more_dumps(int64_t count);
void print_map_checksum(int64_t line_number, const char *kind, uint64_t first, uint64_t last,
                        int64_t dump);
void print_map_output(uint64_t bytes, const char *crc32, const char *sha256);
// --split's last line of the map: its files and their bytes.
void print_map_files(int64_t files, uint64_t bytes);
// --dump=N's N, past the count of dumps the input holds.
void print_dump_not_found(int64_t asked, int64_t count);
// -l auto's first line, which reads as two layouts that give other bytes.
void print_layouts_ambiguous(int64_t line_number, const char *one, const char *other);
void print_end_line_missing(int64_t line_number);
void print_line_after_end(int64_t line_number);
// (hexdump_too: the offset reads as hexdump's seven hex digits too, under -l auto.)
void print_offset_base_ambiguous(int64_t line_number, bool hexdump_too = false);
// od's end line after padded words reads as octal and as decimal, which
// would end the dump at other bytes.
void print_end_base_ambiguous(int64_t line_number);
// The layouts -l auto finds, as the table of layouts lists them, which a
// test holds this to.
#define AUTO_LAYOUT_NAMES "fixed, xxd, hd, hexdump, od, plain, c, tcpdump, wireshark, windbg, gdb, uboot, kernel"
void print_no_layout(int64_t line_number);
void print_line_ends_mixed(int64_t line_number, bool ends_in_cr_lf);
void print_line_too_long(int64_t line_number, int64_t characters);
// A kernel log's address that isn't the one due, which hashing would explain.
void print_address_not_due(int64_t line_number, const char *address, int width, const char *due);
// A capture's lines that are no rows, and aren't U-Boot's prompts, with
// rows before and after them.
void print_lines_between_rows(int64_t first_line, int64_t last_line, int64_t lines);
void print_no_rows(int64_t line_count);
// A line among a dump's rows, or right after them, that holds its data.
void print_data_outside_row(int64_t line_number);
// U-Boot's md command at line md_line asked for other rows than follow it.
void print_md_count_not_met(int64_t md_line, uint64_t asked, uint64_t held);
void print_md_address_not_met(int64_t line_number, int64_t md_line, uint64_t shown,
                              uint64_t asked);
// A line of a quoted or indented dump without its quote or indentation.
void print_quote_missing(int64_t line_number, const char *quote, size_t length);
// Rows behind a caller's prefix that ends in an offset: another layout's.
void print_prefix_holds_offset(int64_t line_number, const char *token, size_t length);
// print_hex_dump's offsets start at 0: a dump that starts later lost its
// first rows.
void print_offsets_start_late(int64_t line_number, const char *offset, int width);
// A kernel log's line of another message that holds the row due next.
void print_row_behind_other_prefix(int64_t line_number);
void print_byte_order_unknown(int64_t line_number);
// od -cx's line of words under a row of characters, which shows other bytes
// than the row, or breaks its layout, at character.
void print_companion_wrong(int64_t line_number, int character);
// -l auto's xxd groups whose order no text told, which another layout's words may be.
void print_words_ambiguous(int64_t line_number);
// A kernel log's notes: its lines of other messages skipped, and a dump
// without offsets. Held until its check passes, then printed on standard
// error after "OK." (quiet or not); dropped when a run starts.
// A dump of hexdump -C's rows without its end line and without '*', as Go's
// hex.Dump prints them: a warning after "OK.".
void hold_no_end_line_note();
void hold_log_notes(int64_t skipped_lines, bool without_offsets);
// A '*' that stands for more than 16 MiB, whose offset after it nothing
// else checks: held as the log's notes are, the first named and the rest
// counted.
void hold_large_squeeze_note(int64_t line_number, uint64_t bytes);
void print_log_notes();
void print_check_read_error(int error, const char *input_name);
// -l auto's layout, in the progress text before "OK.", and where no row
// told its words' order, the one they were read in: this machine's
// (hexdump's), host_order, or little-endian, as the layout's targets are
// (WinDbg's).
enum words_order_taken { WORDS_AS_READ, WORDS_AS_THIS_MACHINES, WORDS_AS_TARGETS };
void print_layout_found(const char *layout, words_order_taken order = WORDS_AS_READ,
                        const char *host_order = nullptr);
// The advice on line ends is the fixed layout's, which takes LF only.
void print_aborted(bool line_end_advice = true);
// The layout of -l that the first line is a row of, or null: after the
// abort, a hint on standard error names it.
void hold_first_line_hint(const char *layout_name);
void print_check_passed();

// The input: "Error N opening file NAME: TEXT" and its kin.
void print_open_error(int error, const char *input_name);
void print_read_error(int error, const char *input_name);
void print_rewind_error(int error, const char *input_name);
// input_name "-" is standard input.
void print_holding_error(int error, const char *input_name, const char *folder);
void print_fifo_without_writer(const char *input_name);
void print_name_without_suffix();

// The output.
// Names the file, or, for a null name, not: a NAME.hexdump without -l
// keeps its message as it always was.
void print_create_error(int error, const char *output_name);
// Under -l, an existing output is neither appended to nor replaced unasked.
void print_output_exists(const char *output_name);
void print_append_with_force();
// Under -l, an input that is no regular file gives no output name.
void print_input_gives_no_name(const char *input_name);
void print_close_error(int error);
void print_file_write_error(int error, const char *output_name);
void print_output_is_input(const char *output_name);
void print_write_error(int error);
void print_non_hex_warning(int64_t line_number, int pairs);
// length and line_bytes: the line's and a well-formed one's, the line feed counted.
void print_changed_line_length(int64_t line_number, int64_t length, size_t line_bytes);
void print_input_shrank(const char *input_name, int64_t lines_read, int64_t lines_checked);
void print_input_changed(const char *input_name);
void print_incomplete(const char *output_name);
void print_not_created(const char *output_name);
void print_created(const char *output_name);
void print_left_as_it_was(const char *output_name);
// --split's files: a write or an open that failed, and none made; or none
// of count made after a refusal.
void print_split_failed(int error, const char *output_name);
void print_split_nothing_made(size_t count);
// --image's faults, each ending the run with nothing made: the staging of
// the bytes in TMPDIR or the writing of the image failed; dump number
// has no addresses, or runs past the last one, or starts below --base; two
// dumps differ where they overlap, first at address; the gaps between the
// dumps, the image's first to last address, would be too large.
void print_image_staging_failed(int error);
void print_image_write_failed(int error);
void print_image_without_addresses(int64_t dump, int64_t first_line);
void print_image_past_addresses(int64_t dump);
void print_image_below_base(int64_t dump, uint64_t address, uint64_t base);
void print_image_overlap_differs(int64_t earlier, int64_t later, uint64_t address);
void print_image_gaps_too_large(uint64_t first, uint64_t last, uint64_t gaps);
// The map's line of a gap of zeros, from first to last.
void print_map_gap(uint64_t first, uint64_t last);
// A name of --split's that holds a file, without -f.
void print_split_output_exists(const char *output_name);
void print_replace_error(int error, const char *output_name);
void print_replaces_only_regular(const char *output_name);

// On the messages' stream, before any run, without a header.
void print_missing_argument();
void print_output_is_other_input(const char *output_name, const char *input_name);

// On standard error.
enum standard_output_clash { STANDARD_OUTPUT_IS_INPUT, STANDARD_OUTPUT_IS_OUTPUT };
void print_standard_output_is(standard_output_clash clash, const char *name);
void print_standard_output_error(int error);
void print_cut_block_kept(size_t bytes);
void print_comparing_error(int error);
void print_terminal_refused();
void print_decoder_missing(const char *path);
// The command line's refusals, each followed by the pointer to --help.
void print_unknown_option(const char *argument);
void print_option_needs_value(const char *option);
// layout_names: those of the table of layouts, as one text.
void print_unknown_layout(const char *option, const char *name, const char *layout_names);
void print_endian_without_layout();
// --dump's value, which is no dump's number.
void print_dump_number_wrong(const char *value);
// --crc32's or --sha256's value, which isn't a digest of its kind (kind
// "crc32" or "sha256", of digits hex digits).
void print_digest_wrong(const char *kind, const char *value, size_t digits);
// A checksum option in a build without checksums; an option of a layout
// of rows (--map, --crc32, --sha256, --split) without one.
void print_checksums_not_built(const char *option);
void print_option_without_layout(const char *option);
// --base's value, no address; --base without --image; --image with
// another option it can't go with.
void print_base_wrong(const char *value);
void print_base_without_image();
void print_image_refused(const char *other);
// --split with another option it can't go with, or into standard output.
void print_split_refused(const char *other);
void print_split_to_standard_output();
// --dump with the fixed layout, whose file holds one dump.
void print_dump_without_layout();
void print_unknown_byte_order(const char *name);
void print_output_given_twice();
void print_output_takes_one_name();
void print_standard_input_alone();
void print_test_with_output();

// On standard output: the text of --help and of --version. Each returns
// whether all of it was written, with errno set when not.
bool print_usage();
bool print_version(const char *version);

// Before anything else: on standard error, or on standard output when
// standard error is closed too, or nowhere when both are.
void print_descriptor_unsafe(int fd, int error, bool output_closed, bool error_closed);
