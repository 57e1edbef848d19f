// C3AfterEffect: one node of the post-effect graph: an effect type drawn over the whole screen, the
// fixed render targets it reads (inputs) and the one it writes (output). The nodes live in one global
// list in creation order, from the device's creation (RenderDevice::CreateAfterEffects builds the fixed
// graph) until the next creation or shutdown; a node's effect is fetched again when the effect quality
// changes. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/LinkedList.h"
#include "object/Handle.h"

class C3EffectBinary;

class C3AfterEffect : public ListNode<C3AfterEffect> {
public:
    // The cached quality before any effect was fetched.
    static constexpr int32_t kNoQuality = 2;

    // A new node of the type appended to the list; a node of the same type already there goes first.
    // Null when no node could be made.
    static C3AfterEffect* Create(int32_t effectType);
    // Every node unlinked and destroyed, with the post effects' queues and instances.
    static void DestroyAll();
    // The list, in creation order.
    static C3AfterEffect* GetFirst();
    static C3AfterEffect* GetNext(const C3AfterEffect* node);
    static int32_t GetCount();
    // The first node of the type; null when none.
    static C3AfterEffect* Find(int32_t effectType);
    // The first node that writes the fixed target id; null when none.
    static C3AfterEffect* FindProducer(int32_t id);

    // The effect of the node's type (features 0) at the current effect quality, fetched again when the
    // quality changed or the resource is absent and cannot be loaded.
    const Handle<C3EffectBinary>& GetEffect();
    // Passes of the node's effect; 0 without an effect.
    int32_t PassCount();

    void AddInput(int32_t id) { mInputs.push_back(id); }
    // Output 0 (the main colour image) makes the node one that writes the main image.
    void AddOutput(int32_t id);

    int32_t GetEffectType() const { return mEffectType; }
    const std::vector<int32_t>& GetInputs() const { return mInputs; }
    const std::vector<int32_t>& GetOutputs() const { return mOutputs; }
    bool WritesMainImage() const { return mbWritesMainImage; }

    bool mbQueued = false;
    // A multi-pass effect alternates between two targets.
    bool mbPingPongAllowed = true;
    // Colour, depth and stencil of the output are cleared before the first pass.
    bool mbClearBeforeDrawing = false;

private:
    explicit C3AfterEffect(int32_t effectType) : mEffectType(effectType) {}

    int32_t mEffectType;
    int32_t mCachedQuality = kNoQuality;
    Handle<C3EffectBinary> mEffect;
    std::vector<int32_t> mInputs;  // fixed target ids; eFixedTarget_None reads nothing
    std::vector<int32_t> mOutputs; // exactly one
    bool mbWritesMainImage = false;
};
