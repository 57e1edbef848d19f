// C3EffectBinary: the named resource ".c3fxb" of one effect type, feature word and effect quality: a
// header of five members and the payloads (one compiled form per platform and variant word), read and
// written through the meta stream; and the effects made from the payloads, found by variant word.
//
// Stored layout: the five members (default member-wise form), a 32-bit payload count, then per payload a
// sized block holding the payload's class Symbol and the payload through its class's serialise
// operation. Reading checks every payload before use (FindEffectPayloadFault): a payload of an unknown
// class is skipped with a "Render" line; a bad one fails the whole read with a "Render" line and leaves
// no payload behind.
//
//   Handle<C3EffectBinary> h = GetEffectForType(eEffect_Mesh, features);
//   if (C3EffectBinary* b = h.GetObject())
//       if (auto* e = static_cast<C3HlslEffect_D3D*>(b->GetEffect(variants))) ...
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "render/C3RenderResource.h"

class C3Effect;
class C3EffectBinaryData;
class HandleObjectInfo;
class MetaStream;

class C3EffectBinary : public C3RenderResource {
public:
    // The format version binaries built by our own tool carry.
    static constexpr int32_t kVersion = 1;
    // The platform kind whose payloads make effects here (the PC).
    static constexpr int32_t kPlatform = 2;
    // A file cannot make the reader hold more payloads than this.
    static constexpr uint32_t kMaxPayloads = 4096;

    C3EffectBinary();
    // Copies the members and duplicates the payloads; effects are made again on demand.
    C3EffectBinary(const C3EffectBinary& other);
    C3EffectBinary& operator=(const C3EffectBinary&) = delete;
    ~C3EffectBinary() override;

    // The effect for a variant word (see the source for the search); null when no payload of this
    // platform implements the normalised variant.
    C3Effect* GetEffect(uint32_t variant);

    // Takes ownership; appended at the tail (the writer's order). Adds nothing to the effects.
    void AddPayload(C3EffectBinaryData* payload);
    const LinkedList<C3EffectBinaryData>& GetPayloads() const { return mPayloads; }
    int32_t GetEffectCount() const;
    // The graphics memory of the effects made so far (bytes of their programs).
    uint32_t GetGraphicsMemory() const { return mGraphicsMemory; }

    // Both directions (operation 20 of the type).
    static bool Serialize(C3EffectBinary& binary, MetaStream& stream);

    // The cache record that holds the binary; null when none does.
    HandleObjectInfo* GetHandleObjectInfo() const { return mpObjectInfo; }
    void SetHandleObjectInfo(HandleObjectInfo* info);

    // Device loss: every effect goes (they are made again from the payloads on the next request).
    void ReleaseDeviceObjects() override;

    uint32_t mStateCrc = 0;
    int32_t mVersion = kVersion;
    int32_t mEffectType = 0;
    uint32_t mEffectFeatures = 0;
    int32_t mEffectTechnique = 0;

private:
    struct VariantMap;

    void DeleteEffects();
    void DeletePayloads();
    C3Effect* CreateFromPayload(const C3EffectBinaryData& payload, uint32_t variant);
    bool SerializePayloads(MetaStream& stream);
    bool ReadPayload(MetaStream& stream);

    LinkedList<C3EffectBinaryData> mPayloads;
    LinkedList<C3Effect> mEffects; // most recent first
    VariantMap* mpVariants;
    HandleObjectInfo* mpObjectInfo = nullptr;
    uint32_t mGraphicsMemory = 0;
};
