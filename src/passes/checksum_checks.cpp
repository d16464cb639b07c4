// SPDX-License-Identifier: MIT
#include "passes/checksum_checks.h"

#include <cstdlib>
#include <cstring>

#include "passes/convert_pass.h"
#include "report/messages.h"

// Verifies a dump's reading against the board's own checksum lines and the digests given as
// options, and prints the map of what was recovered. The kinds of digest to take are chosen before
// a reading; the comparisons use what it left behind. Board line k and watched range k belong
// together by index. When the check's reading missed a range that an earlier dump may hold, a
// second reading that writes nothing takes it, and its result is passed as taken, while the
// output's digests still come from checked.
unsigned dump_checksums_asked(const checksum_requests &requests)
{
    return requests.map ? checksum_bit(CHECKSUM_CRC32) : 0;
}

// The map shows both digests of the output, so it asks for both by itself; without it, only the
// kind whose option was given is taken. With --crc32 alone the result is just the CRC-32 bit.
unsigned output_checksums_asked(const checksum_requests &requests)
{
    unsigned kinds = 0;
    if (requests.map || requests.crc32.given)
        kinds |= checksum_bit(CHECKSUM_CRC32);
    if (requests.map || requests.sha256.given)
        kinds |= checksum_bit(CHECKSUM_SHA256);
    return kinds;
}

bool board_ranges_need_second_reading(const dump_reading &reading)
{
    if (!checksums_built())
        return false;
    // One line is enough to ask for the second reading. An undone range whose line isn't
    // after_dumps doesn't count, as reading again couldn't take it.
    for (size_t k = 0; k < reading.board.count; k++)
        if (reading.board.lines[k].after_dumps && !reading.rows.ranges[k].done)
            return true;
    return false;
}

void watch_board_ranges(const dump_reading &checked, dump_reading *reading)
{
    // Follows the board's order because the comparisons later look for line k's range at
    // ranges[k].
    for (size_t k = 0; k < checked.board.count; k++) {
        const board_checksum_line &sum = checked.board.lines[k].sum;
        static_cast<void>(watch_range(&reading->rows, sum.kind, sum.first, sum.last));
    }
}

namespace {

// The output's digest of kind against the one an option gives.
bool output_digest_holds(const row_reading &rows, checksum_kind kind, const expected_digest &given)
{
    // An option that wasn't given holds without its digest being looked at, which matters because
    // that kind may never have been taken.
    if (!given.given ||
        std::memcmp(rows.output_digests.digest[kind], given.bytes, checksum_bytes(kind)) == 0)
        return true;
    // Two characters for each byte and the ending null: a SHA-256 digest of 32 bytes needs 65.
    char read[2 * MOST_CHECKSUM_BYTES + 1];
    char asked[2 * MOST_CHECKSUM_BYTES + 1];
    format_digest(rows.output_digests, kind, read);
    format_digest_bytes(given.bytes, kind, asked);
    print_output_checksum_wrong(checksum_name(kind), read, asked);
    return false;
}

} // namespace

bool checksums_hold(const dump_reading &checked, const dump_reading &taken,
                    const checksum_requests &requests, int64_t *verified)
{
    // A mismatch only clears this and the checks go on, so one run reports every mismatch.
    bool held = true;
    *verified = 0;
    const board_checksums &board = checked.board;
    for (size_t k = 0; k < board.count && checksums_built(); k++) {
        const board_checksums::line &line = board.lines[k];
        const watched_range &range = taken.rows.ranges[k];
        const char *name = checksum_name(line.sum.kind);
        // A range not taken whole has no digest to compare. It is neither verified nor a mismatch
        // here; print_checksum_notes reports it.
        if (!range.done)
            continue;
        const size_t bytes = checksum_bytes(line.sum.kind);
        if (std::memcmp(range.result.digest[line.sum.kind], line.sum.digest, bytes) == 0) {
            (*verified)++;
            continue;
        }
        char shown[2 * MOST_CHECKSUM_BYTES + 1];
        char read[2 * MOST_CHECKSUM_BYTES + 1];
        format_digest_bytes(line.sum.digest, line.sum.kind, shown);
        format_digest(range.result, line.sum.kind, read);
        print_board_checksum_wrong(line.number, name, line.sum.first, line.sum.last, shown, read,
                                   range.dump);
        held = false;
    }
    // The call stands left of && so that it still runs, and prints its own mismatch, when held is
    // already false.
    held = output_digest_holds(checked.rows, CHECKSUM_CRC32, requests.crc32) && held;
    held = output_digest_holds(checked.rows, CHECKSUM_SHA256, requests.sha256) && held;
    return held;
}

void print_checksum_notes(const dump_reading &checked, const dump_reading &taken,
                          bool second_reading_impossible)
{
    const board_checksums &board = checked.board;
    if (!checksums_built()) {
        // Counts the kept lines and those past the room together: 3 kept and 2 unwatched are
        // reported as 5.
        if (board.count + static_cast<size_t>(board.unwatched) > 0)
            print_checksums_unbuilt_note(static_cast<int64_t>(board.count) + board.unwatched);
        return;
    }
    for (size_t k = 0; k < board.count; k++) {
        const board_checksums::line &line = board.lines[k];
        if (!taken.rows.ranges[k].done)
            print_board_checksum_unverified(line.number, checksum_name(line.sum.kind),
                                            line.sum.first, line.sum.last,
                                            line.after_dumps && second_reading_impossible);
    }
    if (board.unwatched > 0)
        print_board_checksums_unwatched(board.unwatched, board.first_unwatched,
                                        board_checksums::MOST);
}

bool read_board_ranges_again(line_reader *reader, const dump_layout *layout,
                             const dump_reading &checked, dump_reading *reading,
                             int64_t lines_checked)
{
    static unsigned char discarded[4096];
    block_writer nowhere;
    block_writer_init(&nowhere, nullptr, -1, discarded, sizeof discarded, WRITER_DISCARDS, 1);
    layout_pass pass = second_pass_of(layout, reading);
    // Must come before the pass reads its first line, or a range in an early dump would be missed
    // again.
    watch_board_ranges(checked, reading);
    const second_pass_result result = convert_hexdump_file(reader, &pass, lines_checked, &nowhere);
    // Ranges count only if the input read as it did in the check and no block was lost on the way.
    return result.ending == READ_AS_CHECKED && !result.blocks_lost;
}

namespace {

// The gaps between the image's dumps, in the order of their addresses.
void print_image_gaps(const image_output &image)
{
    // One element more than needed, so that an image without dumps doesn't ask for zero bytes, for
    // which malloc may return null.
    size_t *order = static_cast<size_t *>(std::malloc((image.count + 1) * sizeof *order));
    // Without memory only the gap lines are left out; the rest of the map is still printed.
    if (order == nullptr)
        return;
    image_dumps_by_address(image, order);
    // The first address after all dumps seen so far. Dumps at 0x0 and 0x200 of 0x100 bytes each
    // give reach 0x100, then a gap from 0x100 to 0x1FF.
    uint64_t reach = 0;
    bool reached = false;
    for (size_t n = 0; n < image.count; n++) {
        const image_dump &dump = image.dumps[order[n]];
        if (reached && dump.address > reach)
            print_map_gap(reach, dump.address - 1);
        // Only ever moves forward: after a dump that ends at 0xFF, one inside it that ends at 0x1F
        // must not pull reach back and show a false gap.
        if (!reached || dump.address + dump.bytes > reach)
            reach = dump.address + dump.bytes;
        reached = true;
    }
    std::free(order);
}

// The image's checksums, of its file read from its start.
bool image_checksums(const image_output &image, int fd, uint64_t size, checksum_digests *digests)
{
    static unsigned char buffer[256 * 1024];
    running_checksums sums;
    start_checksums(&sums, checksum_bit(CHECKSUM_CRC32) | checksum_bit(CHECKSUM_SHA256));
    // The descriptor's position can be anywhere by now, and the digests must cover the file from
    // byte 0.
    if (image.calls->seek(fd, 0, SEEK_SET) != 0)
        return false;
    for (uint64_t done = 0; done < size;) {
        size_t got = 0;
        // The last part is cut to what remains: 600 KiB are read as 256, 256 and 88.
        const size_t part = size - done < sizeof buffer ? static_cast<size_t>(size - done) : sizeof buffer;
        // A file that ends before size bytes fails here too, so a digest of only part of the image
        // is never printed.
        if (read_fully(image.calls, fd, buffer, part, &got) != 0 || got != part)
            return false;
        add_to_checksums(&sums, buffer, got);
        done += got;
    }
    finish_checksums(&sums, digests);
    return true;
}

} // namespace

void print_dump_map(const dump_reading &checked, const dump_reading &taken,
                    const image_output *image, int image_fd, uint64_t image_size)
{
    const row_reading &rows = checked.rows;
    // Only the first RECORDED_DUMPS dumps have entries in dump_list and dump_digests; the rest are
    // just counted, in one line after the loop.
    const int64_t listed = rows.dumps < row_reading::RECORDED_DUMPS ? rows.dumps
                                                                     : row_reading::RECORDED_DUMPS;
    for (int64_t n = 0; n < listed; n++) {
        char crc[2 * MOST_CHECKSUM_BYTES + 1];
        format_digest(rows.dump_digests[n], CHECKSUM_CRC32, crc);
        // Dumps are numbered from 1, so a selected_dump of 0 is free to mean that all of them go
        // out.
        const bool out = rows.selected_dump == 0 || rows.selected_dump == n + 1;
        print_map_dump(rows.dump_list[n], n + 1, crc, out);
    }
    if (listed < rows.dumps)
        print_map_more_dumps(rows.dumps - listed);
    for (size_t k = 0; k < checked.board.count; k++) {
        const board_checksums::line &line = checked.board.lines[k];
        const watched_range &range = taken.rows.ranges[k];
        // Compared again because the map lists only lines that matched, and checksums_hold returns
        // just their number.
        if (range.done && std::memcmp(range.result.digest[line.sum.kind], line.sum.digest,
                                      checksum_bytes(line.sum.kind)) == 0)
            print_map_checksum(line.number, checksum_name(line.sum.kind), line.sum.first,
                               line.sum.last, range.dump);
    }
    char crc[2 * MOST_CHECKSUM_BYTES + 1];
    char sha[2 * MOST_CHECKSUM_BYTES + 1];
    if (image != nullptr) {
        print_image_gaps(*image);
        checksum_digests digests;
        // When the image can't be read back, the map ends without its output line.
        if (!image_checksums(*image, image_fd, image_size, &digests))
            return;
        format_digest(digests, CHECKSUM_CRC32, crc);
        format_digest(digests, CHECKSUM_SHA256, sha);
        print_map_output(image_size, crc, sha);
        return;
    }
    // --split's files each have their dump's line: no one output's sums.
    if (rows.splitting) {
        print_map_files(rows.dumps, written_bytes(rows));
        return;
    }
    format_digest(rows.output_digests, CHECKSUM_CRC32, crc);
    format_digest(rows.output_digests, CHECKSUM_SHA256, sha);
    print_map_output(written_bytes(rows), crc, sha);
}
