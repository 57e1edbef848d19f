// What a read mesh builds: its property set of visibility and per-texture keys (one per mesh name, in
// the object cache, kept locked while the mesh lives), and the undeformed samples of its animated
// vertices.
#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderChannel.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The set's name: the mesh's name in double quotes, then this.
constexpr const char* kSetNameSuffix = "\" Mesh Properties";
constexpr const char* kMeshKeyPrefix = "Mesh ";
// The record of the set counts as loaded; the set belongs to its mesh (never imported or written).
constexpr uint32_t kSetRecordFlags = HandleObjectInfo::eObjInfo_Loaded;
constexpr uint32_t kSetFlags = PropertySet::ePropFlag_Embedded;
// Texture slots that get keys: all but the light map.
constexpr int kLightMapSlot = 1;
constexpr int32_t kDefaultRenderSize = 512;
// A sample holds three floats; an attribute is read with room for the most elements a vertex slot has.
constexpr int32_t kSampleElements = 3;
constexpr uint32_t kReadStride = kMaxVertexElements * sizeof(float);

// Which texture slots a key belongs to.
constexpr uint32_t SlotBit(int slot) {
    return 1u << slot;
}
constexpr uint32_t kAnimatedSlots = SlotBit(0) | SlotBit(4);
constexpr uint32_t kBumpSlots = SlotBit(2) | SlotBit(5);
constexpr uint32_t kMainSlot = SlotBit(0);

constexpr const char* kZeroFloatKeys[] = {
    "Move U",         "Move V",         "Scale Origin U",  "Scale Origin V",  "Shear U", "Shear V",
    "Shear Origin U", "Shear Origin V", "Rotate Origin U", "Rotate Origin V", "Rotate"};
constexpr const char* kOneFloatKeys[] = {"Alpha", "Scale U", "Scale V"};
constexpr const char* kLightIntensityKeys[] = {"Light Intensity", "Light Intensity Diffuse",
                                               "Light Intensity Specular"};

void AddTextureKeys(PropertySet& set, const Symbol& prefix, int slot) {
    const auto key = [&](const char* suffix) { return MakeKeySymbol(prefix, suffix); };
    set.SetKeyValue(key("Texture"), Handle<C3Texture>());
    const uint32_t bit = SlotBit(slot);
    if (bit & kAnimatedSlots) {
        for (const char* suffix : kOneFloatKeys)
            set.SetKeyValue(key(suffix), 1.0f);
        for (const char* suffix : kZeroFloatKeys)
            set.SetKeyValue(key(suffix), 0.0f);
    }
    if (bit & kBumpSlots)
        set.SetKeyValue(key("Bump Scale"), 1.0f);
    if (bit & kMainSlot) {
        set.SetKeyValue(key("Alpha Mode"), BlendMode{eBlendModeDefault});
        set.SetKeyValue(key("Alpha Ref"), -1.0f);
        set.SetKeyValue(key("Glow Intensity"), -1.0f);
        for (const char* suffix : kLightIntensityKeys)
            set.SetKeyValue(key(suffix), 1.0f);
        set.SetKeyValue(key("Light Color Diffuse"), Color{1.0f, 1.0f, 1.0f, 1.0f});
        set.SetKeyValue(key("Visible"), true);
        set.SetKeyValue(key("Render Scene"), Symbol());
        set.SetKeyValue(key("Render Camera"), Symbol());
        set.SetKeyValue(key("Render Size"), kDefaultRenderSize);
        set.SetKeyValue(key("Render Clear Color"), Color{0.0f, 0.0f, 0.0f, 1.0f});
    }
}

} // namespace

void D3DMesh::CreateMeshProperties() {
    String bare = mName;
    bare.RemoveExtension();
    mPropertyKeyPrefix = Symbol(String(kMeshKeyPrefix) + bare);
    const String setName = String("\"") + mName + kSetNameSuffix;

    // The set lives in the object cache under its own name; without a cache it has no home.
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return;
    if (cache->ExistObject(setName)) {
        // A mesh of this name was read before: its set (loaded again when it went) is this one's.
        mhMeshProperties.SetObjectInfo(cache->FindObject(setName));
        mhMeshProperties.GetObject();
        return;
    }
    PropertySet* const set = new PropertySet;
    if (!set) {
        ConsoleLine(eConsoleError, kRenderChannel) << "no property set for mesh \"" << mName << "\"";
        return;
    }
    set->SetPropertyFlags(kSetFlags);
    HandleObjectInfo* const record = cache->AddObject(setName, set, GetMetaClassDescription<PropertySet>());
    if (!record || record == cache->GetNullObject()) {
        delete set; // the name was refused: the set stayed ours
        return;
    }
    record->mFlags |= kSetRecordFlags;
    mhMeshProperties.SetObjectInfo(record);

    set->SetKeyValue(MakeKey("Visible"), true);
    for (int slot = 0; slot < kTextureSlotCount; ++slot) {
        if (slot == kLightMapSlot)
            continue;
        for (const Texture& texture : mTextures[slot])
            AddTextureKeys(*set, texture.mNameSymbol, slot);
    }
}

void D3DMesh::UpdateAnimatedVertexSamples() {
    if (mAnimatedVertexCount <= 0)
        return;
    const struct {
        Ptr<C3VertexSampleDataBase>& mSamples;
        C3VertexBuffer* mpSource;
        int32_t mSlot;
    } targets[] = {
        {mpAnimatedPositionSamples, GetComponentBuffer(eVertexSlot_Position), eVertexSlot_Position},
        {mpAnimatedNormalSamples, GetComponentBuffer(eVertexSlot_Normal), eVertexSlot_Normal},
    };
    for (const auto& t : targets) {
        // A fresh block each time: vertex animations of instances may still share the old one, which
        // must not change under them.
        t.mSamples = Ptr<C3VertexSampleDataBase>(new C3VertexSampleDataBase);
        if (!t.mSamples || !t.mSamples->Resize(mAnimatedVertexCount))
            continue;
        if (!t.mpSource)
            continue;
        // The attribute's elements as read (up to four a vertex), of which a sample takes the first three:
        // a fourth (a position's w, the padding of packed normals) is no part of it, and a slot of fewer
        // elements fills the samples' first components only.
        const int32_t elements = std::min(t.mpSource->mVertexComponents[t.mSlot].mCount, kSampleElements);
        std::vector<float> read(size_t(mAnimatedVertexCount) * kMaxVertexElements);
        if (elements <= 0 ||
            !t.mpSource->ReadComponentFloats(read.data(), kReadStride, mAnimatedVertexCount, t.mSlot))
            continue;
        for (int32_t v = 0; v < mAnimatedVertexCount; ++v)
            std::memcpy(&t.mSamples->GetSample(v)->x, &read[size_t(v) * kMaxVertexElements],
                        size_t(elements) * sizeof(float));
    }
}
