// Test helpers for the compressed key streams: packed time streams built field by field or from a list of
// times, length-prefixed blocks, and meta streams holding given bytes. Shared with the fuzz target.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/compressed/PackedKeyEncoder.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/BitBuffer.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace stream_bytes {

// Appends fields least significant bit first.
using BitWriter = PackedBitWriter;

struct TimeHeader {
    uint32_t mStepBitsWidth = 5; // 0-7
    uint32_t mLengthWidth = 8;   // 1-8
    uint32_t mRangeBits = 0;     // 0-15
    uint32_t mRangeIndex = 7;    // 7: a raw float per block
};

inline void PutHeader(BitWriter& w, const TimeHeader& h) {
    w.Put(h.mStepBitsWidth, 3);
    w.Put(h.mLengthWidth - 1, 3);
    w.Put(h.mRangeBits, 4);
    w.Put(h.mRangeIndex, 3);
}

// A block header; the range (a raw float or a field) only when stepBits is not 0.
inline void PutBlock(BitWriter& w, const TimeHeader& h, bool relative, uint32_t stepBits, uint32_t length,
                     float rawRange = 0.0f, uint32_t rangeField = 0) {
    w.Put(relative ? 1 : 0, 1);
    w.Put(stepBits, h.mStepBitsWidth);
    w.Put(length, h.mLengthWidth);
    if (stepBits != 0) {
        if (h.mRangeIndex >= kTimeRangeRaw)
            w.PutFloat(rawRange);
        else
            w.Put(rangeField, h.mRangeBits);
    }
}

// Absolute blocks of at most 255 keys with 20-bit steps over a raw range: decoded times lie within about
// 1e-5 of the given ascending times (the first at least -1/30 + 0).
inline std::vector<uint8_t> EncodeTimes(const std::vector<float>& times) {
    return EncodeCompressedKeyTimes(times);
}

// The length-prefixed block around bytes.
inline std::vector<uint8_t> WithLength(const std::vector<uint8_t>& bytes) {
    return CompressedStreamBlockBytes(bytes);
}

// The file of a meta stream whose body is the given bytes, as our writer makes it.
inline std::vector<uint8_t> StreamFile(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("stream.bin", &file),
                    MetaStream::eMetaStream_Write);
    s.WriteData(body.data(), body.size());
    s.Close();
    return file;
}

// The file our writer makes of what `write` (called with a writing animation context) puts into it.
template <class Write> std::vector<uint8_t> WrittenFile(Write&& write) {
    std::vector<uint8_t> file;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("stream.bin", &file),
                    MetaStream::eMetaStream_Write);
    AnimationSerializeContext context;
    context.mpStream = &s;
    write(context);
    s.Close();
    return file;
}

// A reading meta stream over a file's bytes.
inline bool OpenRead(MetaStream& s, const std::vector<uint8_t>& file) {
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("stream.bin", file),
                           MetaStream::eMetaStream_Read);
}

} // namespace stream_bytes
