// Fuzz target: the stored form of the compressed vector, rotation and transform streams.
#include <cmath>

#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedStreamKeysBytes.h"

namespace {

// Whatever the bytes: a failed read keeps no keys; a read one samples forwards and backwards.
template <class V, class T> void ReadAs(const std::vector<uint8_t>& body) {
    stream_keys::Loaded<V> loaded(body, 512);
    if (!loaded.mbRead) {
        // The count must be zero whichever part of the read failed, since a caller would sample
        // whatever it announces.
        if (loaded.mValue.GetKeyCount() != 0)
            FuzzFail("a failed read kept keys");
        return;
    }
    if (loaded.mContext.mBufferUsed > loaded.mContext.mBufferSize)
        FuzzFail("the streams took more than the value buffer");
    const float contribution = 0.5f;
    // The step from 4 back to 0.1 and the last one from 1e6 to -1e6 make the value go back after
    // it has moved ahead.
    for (const float time : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f, 0.1f, 1e6f, -1e6f}) {
        ComputedValue<T> record;
        loaded.mValue.ComputeValue(&record, nullptr, time, &contribution);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    // The three types read the same bytes in turn, each into a value of its own, so a refusal by
    // one does not stop the others.
    const std::vector<uint8_t> body(data, data + size);
    ReadAs<CompressedVector3Keys2, Vector3>(body);
    ReadAs<CompressedQuaternionKeys2, Quaternion>(body);
    ReadAs<CompressedTransformKeys, Transform>(body);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using stream_keys::Form;
    const std::vector<float> times = {0.0f, 0.5f, 1.0f, 2.0f};
    const std::vector<int32_t> modes = {eTangentSmooth, eTangentKnot, eTangentFlat, eTangentStepped};
    // The numbers lie key after key, and the template argument says how many belong to one key: 12
    // numbers by threes make four keys, matching the four times and modes.
    out.push_back(Form<3>(kVector3KeysLayout, {0, 0, 0, 1, 2, 3, -1, 0.5f, 0, 4, 4, 4}, times, modes));
    out.push_back(Form<4>(kQuaternionKeysLayout, {0, 0, 0, 1, 0, 0.7071f, 0, 0.7071f, 1, 0, 0, 0, 0, 0, 0, 1},
                          times, modes));
    // Seven numbers make a key, four of rotation and then three of translation, so 28 make four.
    // The last key is 0, 0, 0, 1 followed by 5, 5, 5.
    out.push_back(Form<7>(
        kTransformKeysLayout,
        {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 2, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 5, 5}, times, modes));
    // An empty body with no times covers the form without keys.
    out.push_back(CompressedStreamForm({}, {}));
}
