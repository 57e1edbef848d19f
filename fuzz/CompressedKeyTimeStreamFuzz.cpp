// Fuzz target: the length-prefixed block of a compressed key time stream, read from a meta stream into a
// value buffer, then validated, decoded in full and sought forward and back.
#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedStreamBytes.h"

#include <vector>

namespace {

// Whatever the bytes: the load takes no more than the buffer holds, and decoding any number of keys stays
// inside the bits (the bit buffer refuses reads past its end, which the sanitizers would otherwise see).
void ReadTimeStream(const std::vector<uint8_t>& file, uint32_t bufferSize, int32_t count) {
    MetaStream s;
    if (!stream_bytes::OpenRead(s, file))
        return;
    std::vector<uint8_t> buffer(bufferSize);
    AnimationSerializeContext context;
    context.mpStream = &s;
    context.mpBuffer = buffer.data();
    context.mBufferSize = bufferSize;
    CompressedKeyTimeStream stream;
    const bool read = stream.Serialize(context);
    if (context.mBufferUsed > bufferSize)
        FuzzFail("the stream took more than the value buffer holds");
    if (read && stream.mBits.GetSize() > 8 * uint64_t(bufferSize))
        FuzzFail("the stream's bits pass its block");
    stream.Validate(count);
    std::vector<float> times(static_cast<size_t>(count));
    stream.DecodeAll(times.data(), count);
    float lo = 0.0f;
    float hi = 0.0f;
    for (const float t : {0.5f, 2.0f, -1.0f, 100.0f, 0.1f})
        if (const int32_t index = stream.Seek(t, count, lo, hi); index < 0 || (count > 0 && index >= count))
            FuzzFail("a seek answered a key that does not exist");
    s.Close();
}

} // namespace

// The first byte chooses the key count (0 to 255), the second the value buffer's size in 4-byte words;
// the rest is the stream's body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    if (size < 2)
        return 0;
    const std::vector<uint8_t> body(data + 2, data + size);
    ReadTimeStream(stream_bytes::StreamFile(body), 4u * data[1] + 8u, data[0]);
    return 0;
}

// Time streams our encoder makes, short and wide blocks.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (const int keys : {1, 12, 200}) {
        std::vector<float> times;
        for (int i = 0; i < keys; ++i)
            times.push_back(0.04f * float(i) + (i % 3 == 0 ? 0.015f : 0.0f));
        std::vector<uint8_t> input = {uint8_t(keys), 255};
        const std::vector<uint8_t> block = stream_bytes::WithLength(stream_bytes::EncodeTimes(times));
        input.insert(input.end(), block.begin(), block.end());
        out.push_back(std::move(input));
    }
}
