// SPDX-License-Identifier: MIT
#include "io/image_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Builds one binary image from dumps that each have a start address. begin_image_dump ends the
// dump before, records the new one and points the block writer either at its place in the output
// or at the end of a scratch file; the dump's bytes then go through that writer. place_image ends
// the last dump, checks addresses and gaps, shifts what was written in place if the base is lower,
// and copies in the staged dumps once their overlaps match. While dumps are being written, the
// descriptors' own positions carry state between the calls.
constexpr size_t IMAGE_BUFFER_BYTES = 256 * 1024;
// Lent to the block writer from start_image_output on, so two images can't be written at the same
// time.
unsigned char staging_buffer[IMAGE_BUFFER_BYTES];
unsigned char placing_buffer[IMAGE_BUFFER_BYTES];
unsigned char placed_buffer[IMAGE_BUFFER_BYTES];

// Moves fd's position, by which end_image_dump measures a dump, so it may run only once the last
// dump has been ended. A file that ends before size bytes is an error here, EIO, not a short
// result.
bool read_at(const file_calls *calls, int fd, uint64_t at, unsigned char *data, size_t size,
             int *error)
{
    size_t got = 0;
    if (calls->seek(fd, static_cast<off_t>(at), SEEK_SET) < 0) {
        *error = errno;
        return false;
    }
    *error = read_fully(calls, fd, data, size, &got);
    if (*error == 0 && got != size)
        *error = EIO;
    return *error == 0;
}

bool write_at(const file_calls *calls, int fd, uint64_t at, const unsigned char *data, size_t size,
              int *error)
{
    size_t written = 0;
    if (calls->seek(fd, static_cast<off_t>(at), SEEK_SET) < 0) {
        *error = errno;
        return false;
    }
    *error = write_fully(calls, fd, data, size, &written);
    return *error == 0;
}

// The first address from which dump's bytes, staged, differ from those the
// image holds from first to last (inclusive); false when none does.
bool first_difference(const image_output &image, const image_dump &dump, uint64_t base, int fd,
                      uint64_t first, uint64_t last, uint64_t *differing, int *error)
{
    for (uint64_t at = first; at <= last;) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(last - at + 1, IMAGE_BUFFER_BYTES));
        // A failed read returns false as well, so the caller must look at *error before it takes
        // false for equal bytes.
        if (!read_at(image.calls, image.staging, dump.staged_at + (at - dump.address),
                     placing_buffer, part, error) ||
            !read_at(image.calls, fd, at - base, placed_buffer, part, error))
            return false;
        for (size_t k = 0; k < part; k++) {
            if (placing_buffer[k] != placed_buffer[k]) {
                *differing = at + k;
                return true;
            }
        }
        // Where last is UINT64_MAX, at wraps to 0 after the final part, and at <= last would hold
        // again without the break.
        at += part;
        if (at == 0)
            break;
    }
    return false;
}

} // namespace

void start_image_output(image_output *image, const file_calls *calls, const char *staging_folder,
                        int out, bool base_given, uint64_t base)
{
    image->calls = calls;
    image->staging_folder = staging_folder;
    image->out = out;
    image->base_given = base_given;
    image->base = base;
    image->staging_from_here = false;
    image->error_staging = false;
    // Stands when a base is given; without one, a first dump written in place replaces it with its
    // own address.
    image->first_address = base;
    image->reach = 0;
    image->staging = -1;
    image->dumps = nullptr;
    image->count = 0;
    image->capacity = 0;
    image->error = 0;
    block_writer_init(&image->writer, calls, -1, staging_buffer, sizeof staging_buffer,
                      WRITER_GIVES_UP, 1);
}

namespace {

// The bytes of the dump before, now that its last has been written.
bool end_image_dump(image_output *image)
{
    // The flush comes before the seek below because bytes still in the writer's buffer haven't
    // moved the descriptor's position.
    if (!flush_blocks(&image->writer)) {
        image->error = image->writer.first_error;
        image->error_staging = image->writer.fd != image->out;
        return false;
    }
    if (image->count == 0)
        return true;
    image_dump &last = image->dumps[image->count - 1];
    const off_t at = image->calls->seek(last.direct ? image->out : image->staging, 0, SEEK_CUR);
    if (at < 0) {
        image->error = errno;
        return false;
    }
    // A first dump at 0x1000 without a given base starts at position 0; after 32 bytes the
    // position is 32, so bytes is 32 and reach 0x1020.
    last.bytes = static_cast<uint64_t>(at) - last.staged_at;
    if (last.direct)
        image->reach = last.address + last.bytes;
    return true;
}

// Where the dump's bytes go: in place, while each dump starts past the
// last one's end, not too far past it, and not below the base; else staged.
bool goes_in_place(const image_output &image, const dump_summary &dump)
{
    // One staged dump sends the later ones to staging too, so the dumps in place are the first
    // ones in the list.
    if (image.staging_from_here || !dump.offsets)
        return false;
    if (image.count == 0)
        return !image.base_given || dump.first_offset >= image.base;
    // The order of the tests matters: with an address below reach the subtraction would wrap. A
    // dump at exactly reach continues the last one without a gap.
    return dump.first_offset >= image.reach && dump.first_offset - image.reach <= MOST_IMAGE_GAPS;
}

} // namespace

bool begin_image_dump(image_output *image, const dump_summary &dump)
{
    if (image->error != 0 || writer_gave_up(&image->writer))
        return false;
    // Must run before the new dump's place is chosen, since it sets the reach that goes_in_place
    // compares with, and before writer.fd changes, since the buffered bytes belong to the old
    // file.
    if (!end_image_dump(image))
        return false;
    if (image->count == image->capacity) {
        const size_t capacity = image->capacity == 0 ? 16 : 2 * image->capacity;
        // Held apart from image->dumps because a failed realloc leaves the old array allocated,
        // for release_image_output to free.
        auto *grown = static_cast<image_dump *>(std::realloc(image->dumps, capacity * sizeof(image_dump)));
        if (grown == nullptr) {
            image->error = ENOMEM;
            image->writer.first_error = ENOMEM;
            return false;
        }
        image->dumps = grown;
        image->capacity = capacity;
    }
    const bool direct = goes_in_place(*image, dump);
    if (direct && image->count == 0 && !image->base_given)
        image->first_address = dump.first_offset;
    int fd = image->out;
    off_t at = 0;
    if (direct) {
        at = image->calls->seek(fd, static_cast<off_t>(dump.first_offset - image->first_address), SEEK_SET);
    } else {
        image->staging_from_here = true;
        if (image->staging < 0)
            image->staging = image->calls->open_scratch(image->staging_folder);
        fd = image->staging;
        // The scratch file is opened once, and its current position is the end of the dumps staged
        // so far, so this dump follows them.
        at = fd < 0 ? -1 : image->calls->seek(fd, 0, SEEK_CUR);
    }
    if (at < 0) {
        image->error_staging = !direct;
        image->error = errno;
        image->writer.first_error = errno;
        return false;
    }
    image->writer.fd = fd;
    image->dumps[image->count++] = {dump.first_offset, direct, static_cast<uint64_t>(at), 0,
                                    dump.offsets, dump.first_line};
    return true;
}

// order gets indexes into image.dumps, counted from 0, and needs room for image.count of them.
// Dumps at 0x20, 0x10 and 0x10 give 1, 2, 0: equal addresses keep their input order.
void image_dumps_by_address(const image_output &image, size_t *order)
{
    for (size_t k = 0; k < image.count; k++)
        order[k] = k;
    // (std::sort allocates nothing, which std::stable_sort would.)
    std::sort(order, order + image.count, [&](size_t a, size_t b) {
        return image.dumps[a].address < image.dumps[b].address ||
               (image.dumps[a].address == image.dumps[b].address && a < b);
    });
}

bool place_image(image_output *image, uint64_t *size)
{
    *size = 0;
    const int fd = image->out;
    if (image->error == 0)
        static_cast<void>(end_image_dump(image));
    if (image->error != 0) {
        if (image->error_staging)
            print_image_staging_failed(image->error);
        else
            print_image_write_failed(image->error);
        return false;
    }
    // Each dump's place, and the lowest.
    uint64_t lowest = UINT64_MAX;
    for (size_t k = 0; k < image->count; k++) {
        image_dump &dump = image->dumps[k];
        if (!dump.offsets) {
            print_image_without_addresses(static_cast<int64_t>(k + 1), dump.first_line);
            return false;
        }
        // The last byte must still have an address: a dump of 16 bytes may start at UINT64_MAX -
        // 15 but no higher.
        if (dump.bytes > 0 && dump.address > UINT64_MAX - (dump.bytes - 1)) {
            print_image_past_addresses(static_cast<int64_t>(k + 1));
            return false;
        }
        lowest = std::min(lowest, dump.address);
    }
    // Without dumps, lowest is still UINT64_MAX and can't serve as a base; the image is empty and
    // out isn't touched.
    if (image->count == 0)
        return true;
    const uint64_t base = image->base_given ? image->base : lowest;
    uint64_t highest_end = 0; // one past the last byte, less the base
    for (size_t k = 0; k < image->count; k++) {
        const image_dump &dump = image->dumps[k];
        if (dump.address < base) {
            print_image_below_base(static_cast<int64_t>(k + 1), dump.address, base);
            return false;
        }
        highest_end = std::max(highest_end, dump.address - base + dump.bytes);
    }
    // The gaps: the image less the bytes of the dumps, overlaps counted once.
    size_t *order = static_cast<size_t *>(std::malloc(image->count * sizeof *order));
    if (order == nullptr) {
        print_image_staging_failed(ENOMEM);
        return false;
    }
    image_dumps_by_address(*image, order);
    uint64_t covered = 0, reach = base;
    // Walks upward by address and adds just what lies past reach. From base 0x100, 32 bytes at
    // 0x100 add 32, 32 at 0x110 add 16, and 16 at 0x140 add 16: covered is 64 of a highest_end of
    // 80, so gaps is 16.
    for (size_t n = 0; n < image->count; n++) {
        const image_dump &dump = image->dumps[order[n]];
        const uint64_t from = std::max(dump.address, reach);
        const uint64_t to = dump.address + dump.bytes;
        if (to > from)
            covered += to - from;
        reach = std::max(reach, to);
    }
    std::free(order);
    const uint64_t gaps = highest_end - covered;
    if (!image->base_given && gaps > MOST_IMAGE_GAPS) {
        print_image_gaps_too_large(lowest, lowest + highest_end - 1, gaps);
        return false;
    }
    int error = 0;
    // The dumps in place were reckoned from the first's address: where a
    // staged one lies lower, they move up by as much, the last bytes first.
    if (base < image->first_address && image->count > 0 && image->dumps[0].direct) {
        const uint64_t shift = image->first_address - base;
        const uint64_t extent = image->reach - image->first_address;
        // The old and new ranges overlap when shift is less than extent. To move 600 KiB up by 4,
        // the blocks go from 344 to 348, from 88 to 92, and the last 88 KiB from 0 to 4; starting
        // at the front would overwrite bytes not yet read.
        for (uint64_t left = extent; left > 0;) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(left, IMAGE_BUFFER_BYTES));
            left -= part;
            if (!read_at(image->calls, fd, left, placing_buffer, part, &error) ||
                !write_at(image->calls, fd, left + shift, placing_buffer, part, &error)) {
                print_image_write_failed(error);
                return false;
            }
        }
        // What was written there before the move is no dump's: a gap again.
        static_cast<void>(std::memset(placing_buffer, 0, IMAGE_BUFFER_BYTES));
        // The moved bytes now begin at shift, so the stale ones are the first shift bytes, or the
        // whole extent where the move was longer than that.
        for (uint64_t done = 0; done < std::min(shift, extent);) {
            const size_t part =
                static_cast<size_t>(std::min<uint64_t>(std::min(shift, extent) - done, IMAGE_BUFFER_BYTES));
            if (!write_at(image->calls, fd, done, placing_buffer, part, &error)) {
                print_image_write_failed(error);
                return false;
            }
            done += part;
        }
    }
    // Goes in input order, so that when dump k is compared, the bytes of each earlier dump are
    // already in the image.
    for (size_t k = 0; k < image->count; k++) {
        const image_dump &dump = image->dumps[k];
        if (dump.bytes == 0 || dump.direct)
            continue;
        const uint64_t last = dump.address + (dump.bytes - 1);
        // Where an earlier dump holds some of the same addresses, the image
        // holds its bytes there, which must be this one's too.
        for (size_t j = 0; j < k; j++) {
            const image_dump &earlier = image->dumps[j];
            if (earlier.bytes == 0)
                continue;
            const uint64_t earlier_last = earlier.address + (earlier.bytes - 1);
            // Only addresses both dumps hold are compared, so a gap's zeros never count as a
            // difference. 0x100 to 0x11F and 0x110 to 0x12F share 0x110 to 0x11F; dumps that
            // merely touch give first > shared_last.
            const uint64_t first = std::max(dump.address, earlier.address);
            const uint64_t shared_last = std::min(last, earlier_last);
            if (first > shared_last)
                continue;
            uint64_t differing = 0;
            if (first_difference(*image, dump, base, fd, first, shared_last, &differing, &error)) {
                print_image_overlap_differs(static_cast<int64_t>(j + 1), static_cast<int64_t>(k + 1),
                                            differing);
                return false;
            }
            if (error != 0) {
                print_image_staging_failed(error);
                return false;
            }
        }
        for (uint64_t done = 0; done < dump.bytes;) {
            const size_t part =
                static_cast<size_t>(std::min<uint64_t>(dump.bytes - done, IMAGE_BUFFER_BYTES));
            if (!read_at(image->calls, image->staging, dump.staged_at + done, placing_buffer, part,
                         &error)) {
                print_image_staging_failed(error);
                return false;
            }
            if (!write_at(image->calls, fd, dump.address - base + done, placing_buffer, part, &error)) {
                print_image_write_failed(error);
                return false;
            }
            done += part;
        }
    }
    // The gap at the end, if any, is none; those between read as zeros.
    if (image->calls->truncate(fd, static_cast<off_t>(highest_end)) != 0) {
        print_image_write_failed(errno);
        return false;
    }
    *size = highest_end;
    return true;
}

// Leaves out open, since it was handed in by the caller. The reset fields make a second call close
// and free nothing.
void release_image_output(image_output *image)
{
    if (image->staging >= 0)
        image->calls->close(image->staging);
    image->staging = -1;
    std::free(image->dumps);
    image->dumps = nullptr;
    image->count = 0;
    image->capacity = 0;
}
