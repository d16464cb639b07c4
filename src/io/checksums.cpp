// SPDX-License-Identifier: MIT
#include "io/checksums.h"

#include <cstdio>
#include <cstring>

#include "kernels/hex_digits.h"

#if UNHEXDUMP_CHECKSUMS
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <zlib.h>

// Runs the chosen checksums over bytes that arrive in pieces, and turns digests into hex text and
// back. A caller starts a running_checksums, adds bytes in order, then finishes it into a
// checksum_digests; a mask of kinds, one bit each, picks which library calls are made at each
// step. CRC-32 is kept as a plain number, the others as Nettle contexts laid over raw byte arrays,
// which these assertions keep from overflowing. Built without the libraries, the same calls
// compile but compute nothing.
static_assert(sizeof(sha1_ctx) <= sizeof(running_checksums::state[0]));
static_assert(sizeof(sha256_ctx) <= sizeof(running_checksums::state[0]));
static_assert(sizeof(md5_ctx) <= sizeof(running_checksums::state[0]));
#endif

namespace {

// Both tables are indexed by checksum_kind, so their order must follow the enum's.
constexpr const char *NAMES[CHECKSUM_KINDS] = {"crc32", "sha1", "sha256", "md5"};
constexpr size_t BYTES[CHECKSUM_KINDS] = {4, 20, 32, 16};

#if UNHEXDUMP_CHECKSUMS
template <typename T>
T *state_of(running_checksums *sums, checksum_kind kind)
{
    return reinterpret_cast<T *>(sums->state[kind]);
}
#endif

} // namespace

bool checksums_built()
{
    return UNHEXDUMP_CHECKSUMS != 0;
}

const char *checksum_name(checksum_kind kind)
{
    return NAMES[kind];
}

size_t checksum_bytes(checksum_kind kind)
{
    return BYTES[kind];
}

void start_checksums(running_checksums *sums, unsigned kinds)
{
    // With no libraries the mask becomes 0, so the digests finished later claim no kind.
    sums->kinds = checksums_built() ? kinds : 0;
    sums->crc = 0;
#if UNHEXDUMP_CHECKSUMS
    if ((kinds & checksum_bit(CHECKSUM_CRC32)) != 0)
        sums->crc = crc32(0L, Z_NULL, 0);
    if ((kinds & checksum_bit(CHECKSUM_SHA1)) != 0)
        sha1_init(state_of<sha1_ctx>(sums, CHECKSUM_SHA1));
    if ((kinds & checksum_bit(CHECKSUM_SHA256)) != 0)
        sha256_init(state_of<sha256_ctx>(sums, CHECKSUM_SHA256));
    if ((kinds & checksum_bit(CHECKSUM_MD5)) != 0)
        md5_init(state_of<md5_ctx>(sums, CHECKSUM_MD5));
#endif
}

void add_to_checksums(running_checksums *sums, const unsigned char *bytes, size_t count)
{
#if UNHEXDUMP_CHECKSUMS
    const unsigned kinds = sums->kinds;
    if ((kinds & checksum_bit(CHECKSUM_CRC32)) != 0) {
        // zlib takes at most a uInt at a time.
        for (size_t done = 0; done < count;) {
            // Parts of at most 1 GiB fit a uInt: 2.5 GiB goes in as 1, 1 and 0.5 GiB, each call
            // carrying on from the last crc.
            const size_t part = count - done < 1u << 30 ? count - done : 1u << 30;
            sums->crc = crc32(static_cast<uLong>(sums->crc), bytes + done, static_cast<uInt>(part));
            done += part;
        }
    }
    if ((kinds & checksum_bit(CHECKSUM_SHA1)) != 0)
        sha1_update(state_of<sha1_ctx>(sums, CHECKSUM_SHA1), count, bytes);
    if ((kinds & checksum_bit(CHECKSUM_SHA256)) != 0)
        sha256_update(state_of<sha256_ctx>(sums, CHECKSUM_SHA256), count, bytes);
    if ((kinds & checksum_bit(CHECKSUM_MD5)) != 0)
        md5_update(state_of<md5_ctx>(sums, CHECKSUM_MD5), count, bytes);
#else
    static_cast<void>(sums);
    static_cast<void>(bytes);
    static_cast<void>(count);
#endif
}

void finish_checksums(running_checksums *sums, checksum_digests *digests)
{
    // Clears kinds not asked for, and the tail of digests shorter than 32 bytes.
    std::memset(digests, 0, sizeof *digests);
    digests->kinds = sums->kinds;
#if UNHEXDUMP_CHECKSUMS
    // Nettle's digest calls also reset their contexts, so a second finish would not give the same
    // digests.
    const unsigned kinds = sums->kinds;
    if ((kinds & checksum_bit(CHECKSUM_CRC32)) != 0)
        set_crc32(digests, static_cast<uint32_t>(sums->crc));
    if ((kinds & checksum_bit(CHECKSUM_SHA1)) != 0)
        sha1_digest(state_of<sha1_ctx>(sums, CHECKSUM_SHA1), SHA1_DIGEST_SIZE,
                    digests->digest[CHECKSUM_SHA1]);
    if ((kinds & checksum_bit(CHECKSUM_SHA256)) != 0)
        sha256_digest(state_of<sha256_ctx>(sums, CHECKSUM_SHA256), SHA256_DIGEST_SIZE,
                      digests->digest[CHECKSUM_SHA256]);
    if ((kinds & checksum_bit(CHECKSUM_MD5)) != 0)
        md5_digest(state_of<md5_ctx>(sums, CHECKSUM_MD5), MD5_DIGEST_SIZE,
                   digests->digest[CHECKSUM_MD5]);
#endif
}

uint32_t joined_crc32(uint32_t first, uint32_t second, uint64_t second_bytes)
{
#if UNHEXDUMP_CHECKSUMS
    return static_cast<uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(second_bytes)));
#else
    static_cast<void>(first);
    static_cast<void>(second_bytes);
    return second;
#endif
}

uint32_t crc32_value(const checksum_digests &digests)
{
    uint32_t crc = 0;
    for (int k = 0; k < 4; k++)
        crc = crc << 8 | digests.digest[CHECKSUM_CRC32][k];
    return crc;
}

void set_crc32(checksum_digests *digests, uint32_t crc)
{
    // Shifts of 24, 16, 8 and 0 put the top byte first whatever the machine's byte order:
    // 0x12345678 is stored as 12 34 56 78.
    for (int k = 0; k < 4; k++)
        digests->digest[CHECKSUM_CRC32][k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
    digests->kinds |= checksum_bit(CHECKSUM_CRC32);
}

void format_digest_bytes(const unsigned char *digest, checksum_kind kind, char *text)
{
    // Each snprintf writes two digits and a terminator, which the next pair overwrites.
    for (size_t k = 0; k < BYTES[kind]; k++)
        std::snprintf(text + 2 * k, 3, "%02x", digest[k]);
    text[2 * BYTES[kind]] = '\0';
}

void format_digest(const checksum_digests &digests, checksum_kind kind, char *text)
{
    format_digest_bytes(digests.digest[kind], kind, text);
}

bool read_digest_text(const char *text, checksum_kind kind, unsigned char *bytes)
{
    // The prefix is dropped before the length check, so "0x123456", though 8 characters long,
    // leaves 6 and is refused.
    if (kind == CHECKSUM_CRC32 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const size_t size = BYTES[kind];
    if (std::strlen(text) != 2 * size)
        return false;
    for (size_t k = 0; k < 2 * size; k++) {
        const unsigned value = DIGIT_VALUE[static_cast<unsigned char>(text[k])];
        if (value == NOT_A_DIGIT)
            return false;
        // The first digit of a pair assigns the whole byte, so bytes needs no clearing: "a5" gives
        // 0xa0, then 0xa5. A bad digit further on leaves the earlier bytes written.
        if (k % 2 == 0)
            bytes[k / 2] = static_cast<unsigned char>(value << 4);
        else
            bytes[k / 2] = static_cast<unsigned char>(bytes[k / 2] | value);
    }
    return true;
}
