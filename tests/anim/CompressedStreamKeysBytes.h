// Test helpers for the compressed vector, rotation and transform streams: stored forms made by our
// writer from keys, and a stream value loaded from a stored form with a value buffer of its own. Shared
// with the fuzz target.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/PackedKeyEncoder.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace stream_keys {

// The stored form of `keys` (N floats a key) at `times` with `modes`.
template <int N>
std::vector<uint8_t> Form(const PackedKeyLayout& layout, const std::vector<float>& keys,
                          const std::vector<float>& times, const std::vector<int32_t>& modes) {
    return CompressedStreamForm(
        EncodePackedKeys<N>(layout, keys.data(), modes.data(), uint32_t(times.size())),
        EncodeCompressedKeyTimes(times));
}

// A meta stream file whose body is the bytes.
inline std::vector<uint8_t> File(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("keys.bin", &file), MetaStream::eMetaStream_Write);
    s.WriteData(body.data(), body.size());
    s.Close();
    return file;
}

// A value read from a stored form, with the stream and the buffer it read into.
template <class V> struct Loaded {
    explicit Loaded(const std::vector<uint8_t>& body, uint32_t bufferSize = 4096) : mBuffer(bufferSize) {
        mStream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("keys.bin", File(body)),
                              MetaStream::eMetaStream_Read);
        mContext.mpStream = &mStream;
        mContext.mpBuffer = bufferSize ? mBuffer.data() : nullptr;
        mContext.mBufferSize = bufferSize;
        mbRead = mValue.Serialize(mContext, 0) == eMetaOp_Succeed;
    }
    std::vector<uint8_t> mBuffer;
    MetaStream mStream;
    AnimationSerializeContext mContext;
    V mValue;
    bool mbRead = false;
};

} // namespace stream_keys
