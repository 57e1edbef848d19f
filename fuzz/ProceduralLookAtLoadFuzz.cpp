// Fuzz target: bytes read as a procedural look-at (stored as an animation, as chore files embed it).
#include "anim/SkeletonPose.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"

#include <memory>

namespace {

void RegisterLookAtTypes() {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    GetMetaClassDescription<Procedural_LookAt>();
}

std::vector<uint8_t> WrittenLookAt(bool privateNode) {
    Procedural_LookAt lookAt;
    lookAt.SetUsePrivateNode(privateNode);
    lookAt.SetHostNode(String("head"));
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.look", &bytes),
                    MetaStream::eMetaStream_Write);
    s.SetWriteEnciphered(false);
    const bool written = PerformMetaSerialize(s, &lookAt, GetMetaClassDescription<Procedural_LookAt>());
    if (!s.Close() || !written)
        FuzzFail("the writer cannot make a seed look-at");
    return bytes;
}

} // namespace

// Whatever the bytes, the read ends with exactly one look-at value that points at its look-at and drives
// a node or a pose (a failed read leaves the fresh private-node value); the value then computes cleanly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterLookAtTypes();
    auto file = std::make_unique<MetaStreamMemoryFile>("fuzz.look", std::vector<uint8_t>(data, data + size));
    MetaStream s;
    if (!s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read))
        return 0;
    Procedural_LookAt lookAt;
    const bool read = PerformMetaSerialize(s, &lookAt, GetMetaClassDescription<Procedural_LookAt>());
    Procedural_LookAt_Value* const value = lookAt.GetLookAtValue();
    if (!value || value->mpLookAt != &lookAt)
        FuzzFail("the look-at lost its value");
    const int32_t kind = value->GetKind();
    if (kind != eValueKind_SkeletonNode && kind != eValueKind_SkeletonPose)
        FuzzFail("the look-at's value drives neither a node nor a pose");
    if (!read && kind != eValueKind_SkeletonNode)
        FuzzFail("a failed read kept the stored value");
    const float whole = 1.0f;
    if (kind == eValueKind_SkeletonNode) {
        ComputedValue<Transform> record;
        value->ComputeValue(&record, nullptr, 0.0f, &whole);
    } else {
        SkeletonPose pose;
        value->ComputeValue(&pose, nullptr, 0.0f, &whole);
    }
    return 0;
}

// Look-ats of both modes as our writer stores them, and an animation of other values.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterLookAtTypes();
    out.push_back(WrittenLookAt(true));
    out.push_back(WrittenLookAt(false));
    Animation wave = animtest::MakeWaveAnimation();
    out.push_back(animtest::WriteAnimation(wave, "wave.anm"));
}
