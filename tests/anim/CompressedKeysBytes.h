// Test helpers for generic compressed keys: the stored form made by our writer, and a value loaded from it
// through a reading stream and a value buffer of its own. Shared with the fuzz target.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/values/AnimatedValueFamily.h"
#include "anim/values/CompressedKeysImpl.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace keys_bytes {

// The stored form of the keys, as a meta stream file.
template <class T>
std::vector<uint8_t> KeysFile(const std::vector<T>& values, const std::vector<float>& times,
                              const std::vector<int32_t>& modes) {
    std::vector<uint8_t> file;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("keys.bin", &file), MetaStream::eMetaStream_Write);
    // A plain array: a vector of bools holds no array of them.
    std::unique_ptr<T[]> plain(new T[values.size() + 1]);
    for (size_t i = 0; i < values.size(); ++i)
        plain[i] = values[i];
    WriteCompressedKeysForm<T>(s, plain.get(), times.data(), modes.data(), uint16_t(values.size()));
    s.Close();
    return file;
}

// A value read from a file, with the stream and the value buffer it read into.
template <class T> struct LoadedKeys {
    explicit LoadedKeys(const std::vector<uint8_t>& file, uint32_t bufferSize = 4096, bool withBuffer = true)
        : mBuffer(bufferSize) {
        mbOpened = mStream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("keys.bin", file),
                                         MetaStream::eMetaStream_Read);
        mContext.mpStream = &mStream;
        mContext.mpBuffer = withBuffer ? mBuffer.data() : nullptr;
        mContext.mBufferSize = withBuffer ? bufferSize : 0;
        mbRead = mbOpened && mKeys.Serialize(mContext, 0) == eMetaOp_Succeed;
    }
    std::vector<uint8_t> mBuffer;
    MetaStream mStream;
    AnimationSerializeContext mContext;
    CompressedKeys<T> mKeys;
    bool mbOpened = false;
    bool mbRead = false;
};

} // namespace keys_bytes
