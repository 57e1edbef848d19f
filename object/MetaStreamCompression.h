// Raw deflate (window bits -15, level 9) and bounded raw inflate for compressed streams.
#pragma once
#include <cstdint>
#include <vector>

// Appends the compressed bytes to `out`; false when zlib fails.
bool DeflateRaw(const uint8_t* src, uint64_t length, std::vector<uint8_t>& out);
// Appends exactly `expected` inflated bytes to `out`. False (out restored) unless the data is one complete
// deflate stream of exactly that length. The buffer grows with the output, so a false length in a header
// cannot make it allocate more than the data really holds.
bool InflateRaw(const uint8_t* src, uint64_t length, uint64_t expected, std::vector<uint8_t>& out);
