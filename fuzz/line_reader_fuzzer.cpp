// libFuzzer target: arbitrary bytes, cut into arbitrary reads, go through the
// line reader and the decoder, and every line and block is held against a
// plain model: the input split at each line feed, and each pair converted
// with sscanf("%2hhX").
//
// The first bytes of an input say how to cut the rest:
//   byte 0      reader buffer size: 1 + 3 * byte, or 128 KiB for 0xFF
//   byte 1      bits 0-3: how many read sizes follow (0: reads as large as asked)
//               bits 4-6: n, and every (n + 1)th read fails with EINTR (0: none)
//               bit 7:    whether a read fails with EIO at a position (two more bytes)
//   then        the read sizes, each 1 + byte, used in turn
//   then        if bit 7, the failing position, two bytes, little-endian
//   the rest    the text read
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoder.h"
#include "hexdump_format.h"
#include "line_reader.h"

namespace {

struct cut_source {
    const uint8_t *data;
    size_t size;
    size_t position;
    std::vector<size_t> read_sizes;
    size_t calls;
    unsigned interrupt_every;
    size_t fail_at; // SIZE_MAX: never
};

cut_source source;

ssize_t read_cut_source(int, void *buffer, size_t size)
{
    source.calls++;
    if (source.interrupt_every != 0 && source.calls % source.interrupt_every == 0) {
        errno = EINTR;
        return -1;
    }
    if (source.position == source.fail_at) {
        errno = EIO;
        return -1;
    }
    size_t n = source.size - source.position;
    if (size < n)
        n = size;
    if (!source.read_sizes.empty()) {
        const size_t cut = source.read_sizes[source.calls % source.read_sizes.size()];
        if (cut < n)
            n = cut;
    }
    if (source.fail_at != SIZE_MAX && source.fail_at - source.position < n)
        n = source.fail_at - source.position;
    std::memcpy(buffer, source.data + source.position, n);
    source.position += n;
    return static_cast<ssize_t>(n);
}

[[noreturn]] void finding(const char *what, size_t line_number)
{
    std::fprintf(stderr, "line %zu: %s\n", line_number, what);
    std::abort();
}

// The model of decode_hexdump_line: each pair as sscanf reads it, 0x00 and
// one more count for a pair that holds no number.
int model_decode(const unsigned char *line, unsigned char *block, bool *all_digit_pairs)
{
    int non_hex = 0;
    *all_digit_pairs = true;
    for (size_t k = 0; k < BYTES_PER_LINE; k++) {
        const unsigned char *pair = line + FIRST_PAIR_COLUMN + PAIR_STRIDE * k;
        const char text[3] = {static_cast<char>(pair[0]), static_cast<char>(pair[1]), 0};
        unsigned char value;
        if (std::sscanf(text, "%2hhX", &value) == 1) {
            block[k] = value;
        } else {
            block[k] = 0;
            non_hex++;
        }
        if (!std::isxdigit(pair[0]) || !std::isxdigit(pair[1]))
            *all_digit_pairs = false;
    }
    return non_hex;
}

void check_decoders(const unsigned char *line, size_t line_number)
{
    unsigned char expected[BYTES_PER_LINE];
    bool all_digit_pairs;
    const int expected_non_hex = model_decode(line, expected, &all_digit_pairs);

    unsigned char block[BYTES_PER_LINE];
    if (decode_hexdump_line(line, block) != expected_non_hex)
        finding("decode_hexdump_line counts other non-number pairs", line_number);
    if (std::memcmp(block, expected, sizeof block) != 0)
        finding("decode_hexdump_line gives another block", line_number);

    if (decode_digit_pairs_portable(line, block) != all_digit_pairs)
        finding("decode_digit_pairs_portable takes another line", line_number);
    if (all_digit_pairs && std::memcmp(block, expected, sizeof block) != 0)
        finding("decode_digit_pairs_portable gives another block", line_number);
#if UNHEXDUMP_HAVE_SSSE3
    if (cpu_has_ssse3()) {
        if (decode_digit_pairs_ssse3(line, block) != all_digit_pairs)
            finding("decode_digit_pairs_ssse3 takes another line", line_number);
        if (all_digit_pairs && std::memcmp(block, expected, sizeof block) != 0)
            finding("decode_digit_pairs_ssse3 gives another block", line_number);
    }
#endif
}

// Reads the whole source once and holds each line against the model.
void check_one_pass(line_reader *reader)
{
    const bool fails = source.fail_at <= source.size;
    const size_t readable = fails ? source.fail_at : source.size;
    size_t line_start = 0;
    size_t line_number = 0;
    input_line line;
    for (;;) {
        const read_result result = read_line(reader, &line);
        line_number++;
        const void *feed = std::memchr(source.data + line_start, '\n', readable - line_start);
        // A line the model has: one ended by a line feed before the failing
        // read, or a last line without one when no read fails.
        size_t expected_length = 0;
        if (feed != nullptr)
            expected_length = static_cast<const uint8_t *>(feed) - (source.data + line_start) + 1;
        else if (!fails)
            expected_length = source.size - line_start;

        if (expected_length == 0) {
            const read_result expected_end = fails ? READ_FAILED : INPUT_END;
            if (result != expected_end)
                finding("no line was expected here, nor this kind of end", line_number);
            if (fails && reader->error != EIO)
                finding("the failed read's error number is lost", line_number);
            return;
        }
        if (result != LINE_READ)
            finding("a line is missing", line_number);
        if (line.length != static_cast<int64_t>(expected_length))
            finding("the line has another length", line_number);
        if ((line.text != nullptr) != (expected_length <= HEXDUMP_LINE_BYTES))
            finding("the line's bytes are kept when they shouldn't be, or lost", line_number);
        if (line.text != nullptr &&
            std::memcmp(line.text, source.data + line_start, expected_length) != 0)
            finding("the line's bytes differ from the input's", line_number);
        if (expected_length == HEXDUMP_LINE_BYTES)
            check_decoders(line.text, line_number);
        line_start += expected_length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = data[0] == 0xFF ? 128 * 1024 : 1 + 3 * size_t{data[0]};
    const unsigned read_size_count = data[1] & 0x0F;
    const unsigned interrupt_code = (data[1] >> 4) & 0x07;
    const bool fails = (data[1] & 0x80) != 0;
    size_t at = 2;
    if (size < at + read_size_count + (fails ? 2 : 0))
        return 0;

    source = cut_source{};
    for (unsigned n = 0; n < read_size_count; n++)
        source.read_sizes.push_back(1 + size_t{data[at++]});
    source.interrupt_every = interrupt_code == 0 ? 0 : interrupt_code + 1;
    source.fail_at = SIZE_MAX;
    if (fails) {
        source.fail_at = data[at] | size_t{data[at + 1]} << 8;
        at += 2;
    }
    source.data = data + at;
    source.size = size - at;

    // Exactly the buffer's size, so that AddressSanitizer sees any read past it.
    std::vector<unsigned char> buffer(capacity);
    line_reader reader;
    line_reader_init(&reader, 0, buffer.data(), capacity, read_cut_source);
    check_one_pass(&reader);

    // The conversion pass reads the input again after a rewind, and an end
    // stays an end.
    if (source.fail_at > source.size) {
        source.position = 0;
        line_reader_restart(&reader);
        check_one_pass(&reader);
        input_line line;
        if (read_line(&reader, &line) != INPUT_END)
            finding("a line after the end", 0);
    }
    return 0;
}
