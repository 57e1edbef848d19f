// Fuzz target: the stored form of compressed phoneme keys.
#include "anim/compressed/CompressedPhonemeKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/DCArray.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/CompressedStreamKeysBytes.h"
#include "tests/anim/PhonemeVertexKeysBytes.h"

// Whatever the bytes: a failed read keeps no keys; a read one samples forwards and backwards and hands
// out as many keys as it says it has.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    stream_keys::Loaded<CompressedPhonemeKeys> loaded(std::vector<uint8_t>(data, data + size), 512);
    if (!loaded.mbRead) {
        // A failed read ends here, so the sampling and GetKeys below only ever see keys that were
        // read in full.
        if (loaded.mValue.GetKeyCount() != 0)
            FuzzFail("a failed read kept keys");
        return 0;
    }
    if (loaded.mContext.mBufferUsed > loaded.mContext.mBufferSize)
        FuzzFail("the streams took more than the value buffer");
    const float contribution = 0.5f;
    // Times rise to 4, fall back to 0.1 and then jump between far ends, so sampling cannot rely on
    // time moving forward.
    for (const float time : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f, 0.1f, 1e6f, -1e6f}) {
        ComputedValue<PhonemeKey> record;
        loaded.mValue.ComputeValue(&record, nullptr, time, &contribution);
    }
    DCArray<float> times;
    DCArray<int32_t> modes;
    DCArray<PhonemeKey> keys;
    // The returned number and the length of the key array are checked separately, as either could
    // be wrong alone. The times and modes are only collected.
    if (loaded.mValue.GetKeys(&times, &modes, &keys) != int32_t(loaded.mValue.GetKeyCount()) ||
        keys.GetSize() != int32_t(loaded.mValue.GetKeyCount()))
        FuzzFail("the keys handed out differ from the count");
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using namespace lipvertex_bytes;
    PhonemeBlock b;
    // Widths of 3 and 4 bits hold values up to 7 and 15; the second key uses both limits.
    b.mWidths[0] = 3;
    b.mWidths[1] = 4;
    b.mRange = 0.5f;
    b.mKeys = {{0, {1, 2, 0, 0}}, {5, {7, 15, 0, 0}}, {12, {0, 3, 0, 0}}};
    // This block leaves its widths at their defaults, and its one key gives no values.
    PhonemeBlock z;
    z.mRange = 1.0f;
    z.mKeys = {{11, {}}};
    // Three keys in b and one in z need four times; the next seed has b alone, with three.
    out.push_back(CompressedStreamForm(PhonemeStream({b, z}), FrameTimes(4)));
    out.push_back(CompressedStreamForm(PhonemeStream({b}), EncodeCompressedKeyTimes({0.0f, 0.25f, 2.0f})));
    out.push_back(CompressedStreamForm({}, {}));
}
