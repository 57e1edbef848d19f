// Fuzz target: the stored form of the compressed vertex position and normal streams.
#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedStreamKeysBytes.h"
#include "tests/anim/PhonemeVertexKeysBytes.h"

namespace {

// Whatever the bytes: a failed read keeps no keys; a read one samples forwards and backwards, every
// result holding the vertex count.
template <class V> void ReadVertexKeysAs(const std::vector<uint8_t>& body) {
    stream_keys::Loaded<V> loaded(body, 1024);
    if (!loaded.mbRead) {
        if (loaded.mValue.GetKeyCount() != 0)
            FuzzFail("a failed read kept keys");
        return;
    }
    // The bound is checked before sampling, since the keys may be decoded from that buffer.
    if (loaded.mContext.mBufferUsed > loaded.mContext.mBufferSize)
        FuzzFail("the stream took more than the value buffer");
    const float contribution = 0.5f;
    for (const float time : {-1.0f, 0.0f, 0.03f, 0.3f, 1.0f, 0.1f, 1e6f, -1e6f}) {
        ComputedValue<typename V::Samples> record;
        loaded.mValue.ComputeValue(&record, nullptr, time, &contribution);
        // A stream without keys has nothing to take samples from, so the vertex count is demanded
        // only when there is at least one key.
        if (loaded.mValue.GetKeyCount() > 0 &&
            record.mValue.GetNumSamples() != loaded.mValue.GetVertexCount())
            FuzzFail("a result does not hold the vertex count");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    const std::vector<uint8_t> body(data, data + size);
    ReadVertexKeysAs<CompressedVertexPositionKeys>(body);
    ReadVertexKeysAs<CompressedVertexNormalKeys>(body);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using namespace lipvertex_bytes;
    // Four keys of five vertices, with one frame time for each key.
    out.push_back(VertexKeysForm(WavePositionStream(4, 5), 4, 5, FrameTimes(4)));
    VertexKeyWriter w;
    // Two keys of three vertices are written by hand. Each has six values of 2 bits, two for every
    // vertex: 0, 1, 2, 3, 0, 1 here, all within the 0 to 3 that 2 bits hold.
    w.KeyHeader(2, 2, 3);
    w.Run(1.5f, {2, 2}, 2, 3, 3);
    for (int i = 0; i < 6; ++i)
        w.Put(uint32_t(i % 4), 2);
    w.KeyHeader(3, 2, 3);
    // The third width is 0 and takes no bits, so this key still has six values, now falling: 3, 2,
    // 1, 0, 3, 2.
    w.Run(0.5f, {2, 2, 0}, 2, 3, 3);
    for (int i = 0; i < 6; ++i)
        w.Put(uint32_t(3 - i % 4), 2);
    out.push_back(VertexKeysForm(w.Bytes(), 2, 3, FrameTimes(2)));
    // No keys and no vertices: the case that the key count test in the sampling loop lets pass.
    out.push_back(VertexKeysForm({}, 0, 0, {}));
}
