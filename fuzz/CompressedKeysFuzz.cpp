// Fuzz target: the stored form of generic compressed keys read as numbers, vectors, transforms and texts.
#include "anim/values/AnimatedValueDescriptions.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedKeysBytes.h"

namespace {

// Whatever the bytes: a failed read keeps no keys, a read one takes no more than its buffer and samples
// at any time.
template <class T> void ReadKeysAs(const std::vector<uint8_t>& file) {
    keys_bytes::LoadedKeys<T> loaded(file, 256);
    if (!loaded.mbRead) {
        // Both are checked, since a zero count beside a leftover value pointer would still be a
        // half-kept read.
        if (loaded.mKeys.mKeyCount != 0 || loaded.mKeys.mpKeyValues)
            FuzzFail("a failed read kept keys");
        return;
    }
    if (loaded.mContext.mBufferUsed > loaded.mContext.mBufferSize)
        FuzzFail("the keys took more than the value buffer");
    const float contribution = 0.5f;
    // The seeds' keys start at 0 and end by 2, so for them -1 falls before the first key and 1e6
    // after the last, while 0 and 1 land exactly on keys.
    for (const float time : {-1.0f, 0.0f, 0.5f, 1.0f, 1e6f}) {
        // A new record for each time keeps one sample from mixing into the next.
        ComputedValue<T> record;
        loaded.mKeys.ComputeValue(&record, nullptr, time, &contribution);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    // All five readings share this copy through a const reference, so each starts from the same
    // bytes, whatever the one before it made of them. A reading that fails returns only from its
    // own call, and the others still run.
    const std::vector<uint8_t> file(data, data + size);
    ReadKeysAs<float>(file);
    ReadKeysAs<Vector3>(file);
    ReadKeysAs<Transform>(file);
    ReadKeysAs<String>(file);
    ReadKeysAs<bool>(file);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    using keys_bytes::KeysFile;
    // Values, times and tangent modes go in step, five of each here. The four modes used in these
    // seeds all appear, with the knot at both ends.
    out.push_back(
        KeysFile<float>({0.0f, 1.0f, 0.5f, 2.0f, 3.0f}, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f},
                        {eTangentKnot, eTangentSmooth, eTangentFlat, eTangentStepped, eTangentKnot}));
    out.push_back(KeysFile<Vector3>({Vector3(1.0f, 2.0f, 3.0f), Vector3()}, {0.0f, 1.0f},
                                    {eTangentSmooth, eTangentKnot}));
    out.push_back(KeysFile<Transform>(
        {Transform(), Transform(Quaternion(0.0f, 1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f))}, {0.0f, 1.0f},
        {eTangentFlat, eTangentSmooth}));
    out.push_back(
        KeysFile<String>({String("a"), String("bb")}, {0.0f, 1.0f}, {eTangentKnot, eTangentStepped}));
    // No keys at all: the smallest stored form, which exercises sampling with nothing to sample.
    out.push_back(KeysFile<float>({}, {}, {}));
}
