// The post-effect nodes: the global list, creation by type, effect fetching and pass counts.
#include "render/frame/C3AfterEffect.h"

#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffects.h"

#include <algorithm>
#include <new>

namespace {

// Function-local static: the list is constructed on first use, so it exists whenever the first
// node is created.
LinkedList<C3AfterEffect>& Nodes() {
    static LinkedList<C3AfterEffect> nodes;
    return nodes;
}

} // namespace

// A replacement starts with no inputs, no outputs and default flags, and goes to the tail. The old
// node is freed without touching the queues or instances, so none may still point at it. If the
// allocation fails, the type is left without a node.
C3AfterEffect* C3AfterEffect::Create(int32_t effectType) {
    if (C3AfterEffect* const old = Find(effectType)) {
        Nodes().Remove(old);
        delete old;
    }
    C3AfterEffect* const node = new (std::nothrow) C3AfterEffect(effectType);
    if (node)
        Nodes().PushTail(node);
    return node;
}

void C3AfterEffect::DestroyAll() {
    // Instances and queues point at the nodes: they go first.
    AfterEffects::Reset();
    Nodes().DeleteAll();
}

C3AfterEffect* C3AfterEffect::GetFirst() {
    return Nodes().GetHead();
}

C3AfterEffect* C3AfterEffect::GetNext(const C3AfterEffect* node) {
    return LinkedList<C3AfterEffect>::GetNext(node);
}

int32_t C3AfterEffect::GetCount() {
    return Nodes().GetCount();
}

C3AfterEffect* C3AfterEffect::Find(int32_t effectType) {
    for (C3AfterEffect* n = GetFirst(); n; n = GetNext(n))
        if (n->mEffectType == effectType)
            return n;
    return nullptr;
}

// When several nodes write the same id, creation order decides: the earliest one wins.
C3AfterEffect* C3AfterEffect::FindProducer(int32_t id) {
    for (C3AfterEffect* n = GetFirst(); n; n = GetNext(n))
        if (std::find(n->mOutputs.begin(), n->mOutputs.end(), id) != n->mOutputs.end())
            return n;
    return nullptr;
}

const Handle<C3EffectBinary>& C3AfterEffect::GetEffect() {
    const int32_t quality = GetEffectQuality();
    // The cached quality starts at kNoQuality (2), so a first call at quality 0 fetches. A handle
    // without an object is fetched again on every call, even at an unchanged quality.
    if (mCachedQuality != quality || !mEffect.HasObject()) {
        mEffect = GetEffectForType(mEffectType, 0, quality);
        mCachedQuality = quality;
    }
    return mEffect;
}

int32_t C3AfterEffect::PassCount() {
    C3EffectBinary* const binary = GetEffect().GetObject();
    if (!binary)
        return 0;
    // Post effects are compiled without variants: the effect of variant word 0.
    const auto* const effect = static_cast<const C3HlslEffect_D3D*>(binary->GetEffect(0));
    return effect ? effect->GetPassCount() : 0;
}

void C3AfterEffect::AddOutput(int32_t id) {
    mOutputs.push_back(id);
    // Never cleared again; RunChained reports it so that the frame driver swaps the main images
    // after the node.
    if (id == 0)
        mbWritesMainImage = true;
}
