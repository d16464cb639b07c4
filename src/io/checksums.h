// SPDX-License-Identifier: MIT
// The checksums a board prints of its memory and a run may verify: CRC-32
// (zlib's, which is U-Boot's), SHA-1, SHA-256 and MD5 (Nettle's), run over
// bytes as they come. A build without those libraries computes none, and
// says so.
#pragma once

#include <cstddef>
#include <cstdint>

enum checksum_kind : unsigned char {
    CHECKSUM_CRC32,
    CHECKSUM_SHA1,
    CHECKSUM_SHA256,
    CHECKSUM_MD5,
    CHECKSUM_KINDS
};

constexpr unsigned checksum_bit(checksum_kind kind)
{
    return 1u << kind;
}

// Whether this build computes checksums.
bool checksums_built();

// The name U-Boot prints for a kind ("crc32", "sha1", "sha256", "md5"), and
// the bytes of its digest.
const char *checksum_name(checksum_kind kind);
size_t checksum_bytes(checksum_kind kind);
constexpr size_t MOST_CHECKSUM_BYTES = 32;

// The digests of the kinds asked for, each as U-Boot prints it, byte by
// byte: CRC-32's value most significant byte first.
struct checksum_digests {
    unsigned kinds;
    unsigned char digest[CHECKSUM_KINDS][MOST_CHECKSUM_BYTES];
};

// The checksums of kinds over the bytes added so far. The libraries' states
// are kept in place, apart from their headers.
struct running_checksums {
    unsigned kinds;
    uint64_t crc;
    alignas(16) unsigned char state[CHECKSUM_KINDS][352];
};

void start_checksums(running_checksums *sums, unsigned kinds);
void add_to_checksums(running_checksums *sums, const unsigned char *bytes, size_t count);
void finish_checksums(running_checksums *sums, checksum_digests *digests);

// The CRC-32 of a run of bytes and another of more bytes after it, joined
// (zlib's crc32_combine), into a digest's CRC-32: to the whole from its
// parts' values.
uint32_t joined_crc32(uint32_t first, uint32_t second, uint64_t second_bytes);
uint32_t crc32_value(const checksum_digests &digests);
void set_crc32(checksum_digests *digests, uint32_t crc);

// A digest as lower-case hex into text (2 * MOST_CHECKSUM_BYTES + 1 bytes).
void format_digest(const checksum_digests &digests, checksum_kind kind, char *text);
void format_digest_bytes(const unsigned char *digest, checksum_kind kind, char *text);

// A digest a user gives, as hex digits in either case, all of its bytes'
// (a CRC-32's 8, with "0x" before them or not): into bytes, or false.
bool read_digest_text(const char *text, checksum_kind kind, unsigned char *bytes);

// A digest the command line gives the output, or none.
struct expected_digest {
    bool given;
    unsigned char bytes[MOST_CHECKSUM_BYTES];
};
