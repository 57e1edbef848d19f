// CRC-32: tables derived from the polynomial at compile time, eight bytes per loop step.
#include "foundation/CRC32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {
// Computes chained CRC-32 values, plain or case-folded, from tables built at compile time. One
// template serves both forms: it takes eight-byte blocks first, then the remaining bytes singly,
// and both paths continue the same running value. The word hash borrows the first table but mixes
// differently. Block loads treat the lowest byte of a word as the first in memory, so a big-endian
// build must stop here.
static_assert(std::endian::native == std::endian::little, "word loads assume a little-endian host");

constexpr uint32_t kPolynomial = 0xEDB88320u;

using Table = std::array<uint32_t, 256>;

// kSlices[0] is the byte-at-a-time table; kSlices[k] advances a byte through k more zero bytes, so
// that eight bytes combine with eight independent lookups.
constexpr std::array<Table, 8> MakeSlices() {
    std::array<Table, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        // For i = 128, seven plain shifts reach 1 and the eighth step leaves the polynomial
        // itself, so t[0][128] is 0xEDB88320.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][i] = c;
    }
    // Slices are built in ascending order because each one is derived from the slice before it.
    for (int s = 1; s < 8; ++s)
        for (uint32_t i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr std::array<Table, 8> kSlices = MakeSlices();
static_assert(kSlices[0][1] == 0x77073096u);

constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> f{};
    for (int i = 0; i < 256; ++i)
        f[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + 32 : i);
    return f;
}

constexpr std::array<unsigned char, 256> kFold = MakeFold();

template <bool kFoldCase> uint32_t Update(uint32_t crc, const void* data, size_t length) {
    // Null discards the running value even in mid-chain, whereas zero length with valid data
    // returns crc unchanged because the two inversions cancel.
    if (!data)
        return 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t v = ~crc;
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8); // little-endian host: first byte lowest
        if constexpr (kFoldCase)
            word = FoldCase8(word);
        // Only the first four bytes meet the running value. The earliest byte has seven more
        // behind it in the block, hence slice 7; the last has none, hence slice 0.
        const uint32_t a = static_cast<uint32_t>(word) ^ v;
        const uint32_t b = static_cast<uint32_t>(word >> 32);
        v = kSlices[7][a & 0xFF] ^ kSlices[6][(a >> 8) & 0xFF] ^ kSlices[5][(a >> 16) & 0xFF] ^
            kSlices[4][a >> 24] ^ kSlices[3][b & 0xFF] ^ kSlices[2][(b >> 8) & 0xFF] ^
            kSlices[1][(b >> 16) & 0xFF] ^ kSlices[0][b >> 24];
        p += 8;
        length -= 8;
    }
    for (; length; --length, ++p) {
        // The table must fold exactly as FoldCase8 does, or a letter's contribution would depend
        // on whether it fell in a block or in the tail.
        const unsigned char b = kFoldCase ? kFold[*p] : *p;
        v = (v >> 8) ^ kSlices[0][(v ^ b) & 0xFF];
    }
    return ~v;
}
} // namespace

uint32_t CRC32(uint32_t crc, const void* data, size_t length) {
    return Update<false>(crc, data, length);
}

uint32_t CRC32Folded(uint32_t crc, const void* data, size_t length) {
    return Update<true>(crc, data, length);
}

uint32_t HashWords(uint32_t hash, const uint32_t* words, size_t count) {
    // Unlike the CRC functions, null leaves the running hash as it was.
    if (!words)
        return hash;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        // The index is the top byte of the wrapping 32-bit sum. From hash 0, the word 1 selects
        // entry 0, which is zero, so the result is 1.
        hash = (hash << 8) ^ kSlices[0][(hash + w) >> 24] ^ w;
    }
    return hash;
}

const uint32_t* GetCRC32Table() {
    return kSlices[0].data();
}

const unsigned char* GetCaseFoldTable() {
    return kFold.data();
}
