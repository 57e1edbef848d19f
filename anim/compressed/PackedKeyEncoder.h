// Our writers' side of the compressed key streams: packed time streams and packed value streams of
// vectors, rotations and transforms, made with the quantisers. The runtime never calls these.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/compressed/PackedKeyDecoder.h"

// Appends fields least significant bit first.
class PackedBitWriter {
public:
    void Put(uint32_t value, uint32_t w);
    void PutFloat(float f);
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint8_t> mBytes;
    uint32_t mBit = 0;
};

// Ascending key times as a packed time stream: absolute blocks of at most 255 keys with 20-bit steps over
// a raw range; decoded times lie within about 1e-5 of the given ones (the first at least -1/30).
std::vector<uint8_t> EncodeCompressedKeyTimes(const std::vector<float>& times);
// `count` keys of `components` floats each (rotations x, y, z, w first where the layout says so) with
// their TangentModes, as a packed value stream: blocks of keys of one mode (at most 255), each with a
// raw range and 16-bit fields (0 bits for a component that does not change in the block). Each key is
// encoded against the previous key as decoded, so errors do not add up.
template <int N>
std::vector<uint8_t> EncodePackedKeys(const PackedKeyLayout& layout, const float* keys, const int32_t* modes,
                                      uint32_t count);
// The stored form of a stream value: the value stream, then the time stream, each length-prefixed.
std::vector<uint8_t> CompressedStreamForm(const std::vector<uint8_t>& values,
                                          const std::vector<uint8_t>& times);
// The length-prefixed block around a stream's bytes.
std::vector<uint8_t> CompressedStreamBlockBytes(const std::vector<uint8_t>& bytes);
