// C3Effect: the base of a compiled effect, owned by the effect binary that made it (kept in its effect
// list) for one variant word.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "render/RenderObjectId.h"

class C3Effect : public ListNode<C3Effect> {
public:
    C3Effect(int32_t effectType, uint32_t variance, uint32_t features)
        : mEffectType(effectType), mVariance(variance), mFeatures(features) {}
    C3Effect(const C3Effect&) = delete;
    C3Effect& operator=(const C3Effect&) = delete;
    virtual ~C3Effect() = default;

    int32_t mEffectType;
    uint32_t mVariance; // the payload's variant word
    uint32_t mFeatures; // the binary's feature word
    // Draw keys group items by effect through this number, never through the effect's address.
    const uint32_t mObjectId = NextRenderObjectId();
};
