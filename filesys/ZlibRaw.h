// Raw deflate (no zlib header, window bits -15, level 9) and checked raw inflate: archive tables and
// chunks, compressed meta streams. zlib's memory comes from the global heap.
#pragma once
#include <cstdint>
#include <vector>

// The most bytes raw inflate can give per packed byte (deflate's longest matches, about 1032 to 1): a size
// declared beyond what its packed bytes could give is damage.
constexpr uint64_t kRawInflateMaxRatio = 1032;
// The most bytes raw inflate can give from `packed` bytes.
constexpr uint64_t MostRawInflatedBytes(uint64_t packed) {
    return packed * kRawInflateMaxRatio + kRawInflateMaxRatio;
}

// Appends the compressed bytes to `out`; false when zlib fails.
bool DeflateRaw(const uint8_t* src, uint64_t length, std::vector<uint8_t>& out);
// The most bytes DeflateRawInto can produce for `length` input bytes (0 when the input is too large).
uint64_t DeflateRawBound(uint64_t length);
// Compresses into a caller's buffer; false when zlib fails or the output does not fit.
bool DeflateRawInto(const uint8_t* src, uint64_t length, uint8_t* out, uint64_t capacity, uint64_t& produced);
// Appends exactly `expected` inflated bytes to `out`. False (out restored) unless the data is one complete
// deflate stream of exactly that length. The buffer grows with the output, so a false length in a header
// cannot make it allocate more than the data really holds.
bool InflateRaw(const uint8_t* src, uint64_t length, uint64_t expected, std::vector<uint8_t>& out);
// Inflates into a caller's buffer of `expected` bytes. False unless the data is one complete deflate
// stream that gives exactly that many bytes (the buffer may then hold anything).
bool InflateRawInto(const uint8_t* src, uint64_t length, uint8_t* out, uint64_t expected);
