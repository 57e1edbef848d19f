// CRC-32 (reflected, polynomial 0xEDB88320, zlib's value), its case-folded form and the word hash.
#pragma once
#include <cstddef>
#include <cstdint>

// Chained: the first call passes 0, later calls the previous result. Null data gives 0.
uint32_t CRC32(uint32_t crc, const void* data, size_t length);

// The same, each byte first passed through the ASCII case-folding table ('A'..'Z' to 'a'..'z').
uint32_t CRC32Folded(uint32_t crc, const void* data, size_t length);

// Word hash over the CRC-32 table: hash = (hash << 8) ^ T[(hash + w) >> 24] ^ w, no inversion.
uint32_t HashWords(uint32_t hash, const uint32_t* words, size_t count);

// The 256-entry CRC-32 table (entry 1 is 0x77073096).
const uint32_t* GetCRC32Table();

// 'A'..'Z' map to 'a'..'z', every other byte to itself.
const unsigned char* GetCaseFoldTable();

// The same fold on eight bytes at once (each byte of the word independently).
inline uint64_t FoldCase8(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low7 = x & (0x7F * kOnes);
    const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;   // top bit set where byte >= 'A'
    const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes; // top bit set where byte > 'Z'
    const uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
    return x | (upper >> 2);
}
