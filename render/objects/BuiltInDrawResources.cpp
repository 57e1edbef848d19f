// The built-in render resources: one record for the whole run, filled with the device.
#include "render/objects/BuiltInDrawResources.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "render/BuiltInTextures.h"
#include "render/C3IndexBuffer.h"
#include "render/C3SamplerStateBlock.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexFormat.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Toon ramps run from this grey to white.
const Color kToonStart(0.7f, 0.7f, 0.7f, 1.0f);
const Color kToonEnd(1.0f, 1.0f, 1.0f, 1.0f);
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int32_t kIndicesPerQuad = 6;
constexpr int32_t kQuadVertices = 4;
// Unit quad: x, y, u, v; full-screen quad: x, y, z, u, v, corner number.
constexpr int32_t kUnitQuadFloats = 4;
constexpr int32_t kFullScreenFloats = 6;
constexpr float kFullScreenDepth = 0.5f;

struct LookupFile {
    int32_t mKind;
    const char* mFile;
};
constexpr LookupFile kLookupFiles[] = {
    {eBuiltInTexture_BumpLightmapLookup, "bumplightmap_lookup.d3dtx"},
    {eBuiltInTexture_BeckmannLookup, "beckmann_lookup.d3dtx"},
    {eBuiltInTexture_SMAAAreaLookup, "smaa_area_lookup.d3dtx"},
    {eBuiltInTexture_SMAASearchLookup, "smaa_search_lookup.d3dtx"},
    {eBuiltInTexture_RandomLookup, "random_lookup.d3dtx"},
};

struct Resources {
    std::unique_ptr<C3Texture> mpWhite;
    std::unique_ptr<C3Texture> mpBlack;
    std::unique_ptr<C3Texture> mpSpotLight;
    std::unique_ptr<C3IndexBuffer> mpQuadIndices;
    std::unique_ptr<C3IndexBuffer> mpBevelIndices;
    std::unique_ptr<C3VertexBuffer> mpDefaultColor;
    std::unique_ptr<C3VertexBuffer> mpDefaultFloat;
    std::unique_ptr<C3VertexBuffer> mpUnitQuad;
    std::unique_ptr<C3VertexBuffer> mpFullScreenQuad;
    std::map<int32_t, std::unique_ptr<C3Texture>> mToonTextures;
    Handle<C3Texture> mhLookups[kBuiltInTextureCount];
};

Resources& Get() {
    static Resources resources;
    return resources;
}

std::unique_ptr<C3Texture> MakeSolid(const Color& colour, const char* name) {
    auto texture = std::make_unique<C3Texture>();
    texture->FillSolidColor(colour);
    texture->SetName(String(name));
    return texture;
}

std::unique_ptr<C3VertexBuffer> MakeBuffer(int32_t vertices, int32_t floats, int32_t slot) {
    auto buffer = std::make_unique<C3VertexBuffer>();
    buffer->Create(vertices, floats * int32_t(sizeof(float)), eVertexStream_Other, eVertexUsage_Static);
    buffer->SetComponent(slot, 0, floats, eVTypeFloat);
    return buffer;
}

// Locks, writes `count` 32-bit words (floats or packed colours) and unlocks.
template <class T> void WriteBuffer(C3VertexBuffer& buffer, const T* values, int32_t count) {
    if (!buffer.Lock(false) || !buffer.GetLockedData())
        return;
    std::memcpy(buffer.GetLockedData(), values, size_t(count) * sizeof(T));
    buffer.Unlock();
}

void MakeDefaultStreams(Resources& r) {
    if (!r.mpDefaultColor) {
        r.mpDefaultColor = std::make_unique<C3VertexBuffer>();
        r.mpDefaultColor->Create(BuiltInDrawResources::kDefaultStreamVertices, int32_t(sizeof(uint32_t)),
                                 eVertexStream_Color, eVertexUsage_Static);
        r.mpDefaultColor->SetComponent(eVertexSlot_Color0, 0, 4, eVTypeU8N);
        const std::vector<uint32_t> black(BuiltInDrawResources::kDefaultStreamVertices, kOpaqueBlack);
        WriteBuffer(*r.mpDefaultColor, black.data(), int32_t(black.size()));
    }
    if (!r.mpDefaultFloat) {
        r.mpDefaultFloat =
            MakeBuffer(BuiltInDrawResources::kDefaultStreamVertices, 1, eVertexSlot_BlendWeights);
        const std::vector<float> ones(BuiltInDrawResources::kDefaultStreamVertices, 1.0f);
        WriteBuffer(*r.mpDefaultFloat, ones.data(), int32_t(ones.size()));
    }
}

void MakeQuadIndices(Resources& r) {
    if (r.mpQuadIndices)
        return;
    r.mpQuadIndices = std::make_unique<C3IndexBuffer>();
    r.mpQuadIndices->Create(BuiltInDrawResources::kQuadCount * kIndicesPerQuad, C3IndexBuffer::kFormatIndex16,
                            0);
    if (!r.mpQuadIndices->Lock() || !r.mpQuadIndices->GetLockedData())
        return;
    uint16_t* const out = static_cast<uint16_t*>(r.mpQuadIndices->GetLockedData());
    for (int32_t q = 0; q < BuiltInDrawResources::kQuadCount; ++q) {
        const uint16_t base = uint16_t(q * kQuadVertices);
        const uint16_t quad[kIndicesPerQuad] = {
            base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3), base};
        std::memcpy(out + q * kIndicesPerQuad, quad, sizeof quad);
    }
    r.mpQuadIndices->Unlock();
}

// A text background's 14 triangles over its 12 corner points: the box grown on every side with its
// corners cut off diagonally.
constexpr uint16_t kBevelIndices[BuiltInDrawResources::kBevelIndexCount] = {
    0, 1, 3, 3, 1, 4,  2, 3,  6,  6, 3, 7, 7, 3, 4, 7, 4, 8,  8,  4, 5,
    8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9,
};

void MakeBevelIndices(Resources& r) {
    if (r.mpBevelIndices)
        return;
    r.mpBevelIndices = std::make_unique<C3IndexBuffer>();
    r.mpBevelIndices->Create(BuiltInDrawResources::kBevelIndexCount, C3IndexBuffer::kFormatIndex16, 0);
    if (!r.mpBevelIndices->Lock() || !r.mpBevelIndices->GetLockedData())
        return;
    std::memcpy(r.mpBevelIndices->GetLockedData(), kBevelIndices, sizeof kBevelIndices);
    r.mpBevelIndices->Unlock();
}

// The unit quad and the full-screen quad, which is shifted by one pixel's half-offset of the viewport
// at the time of the call: rewritten with each device.
void WriteQuads(Resources& r) {
    const float unit[kQuadVertices * kUnitQuadFloats] = {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    WriteBuffer(*r.mpUnitQuad, unit, kQuadVertices * kUnitQuadFloats);
    int32_t width = 1;
    int32_t height = 1;
    GetRenderViewportSize(width, height);
    const float dx = 1.0f / float(std::max(width, 1));
    const float dy = 1.0f / float(std::max(height, 1));
    const float z = kFullScreenDepth;
    const float screen[kQuadVertices * kFullScreenFloats] = {
        -1 - dx, -1 + dy, z, 0, 1, 0, -1 - dx, 1 + dy,  z, 0, 0, 1,
        1 - dx,  1 + dy,  z, 1, 0, 2, 1 - dx,  -1 + dy, z, 1, 1, 3,
    };
    WriteBuffer(*r.mpFullScreenQuad, screen, kQuadVertices * kFullScreenFloats);
}

} // namespace

namespace BuiltInDrawResources {

void Create() {
    Resources& r = Get();
    if (!r.mpUnitQuad)
        r.mpUnitQuad = MakeBuffer(kQuadVertices, kUnitQuadFloats, eVertexSlot_Position);
    if (!r.mpFullScreenQuad)
        r.mpFullScreenQuad = MakeBuffer(kQuadVertices, kFullScreenFloats, eVertexSlot_Position);
    if (!r.mpWhite)
        r.mpWhite = MakeSolid(Color(1.0f, 1.0f, 1.0f, 1.0f), "Static White Texture");
    if (!r.mpBlack)
        r.mpBlack = MakeSolid(Color(0.0f, 0.0f, 0.0f, 0.0f), "Static Black Texture");
    if (!r.mpSpotLight) {
        C3SamplerStateBlock sampler = C3SamplerStateBlock::GetDefault();
        C3SamplerStateBlock::SetField(sampler, eSS_AddressU, eAddress_Border);
        C3SamplerStateBlock::SetField(sampler, eSS_AddressV, eAddress_Border);
        C3SamplerStateBlock::SetField(sampler, eSS_BorderColor, 0);
        C3SamplerStateBlock::SetField(sampler, eSS_Filtered, 0);
        r.mpSpotLight = MakeSolid(Color(1.0f, 1.0f, 1.0f, 1.0f), "Static Spot Light White Texture");
        r.mpSpotLight->mSamplerState = sampler;
    }
    MakeDefaultStreams(r);
    MakeQuadIndices(r);
    MakeBevelIndices(r);
    WriteQuads(r);
}

void Release() {
    Resources& r = Get();
    r.mToonTextures.clear();
    r.mpWhite.reset();
    r.mpBlack.reset();
    r.mpSpotLight.reset();
    r.mpQuadIndices.reset();
    r.mpBevelIndices.reset();
    r.mpDefaultColor.reset();
    r.mpDefaultFloat.reset();
    r.mpUnitQuad.reset();
    r.mpFullScreenQuad.reset();
    for (Handle<C3Texture>& handle : r.mhLookups)
        handle.Clear();
}

C3Texture* GetTexture(int32_t kind) {
    Resources& r = Get();
    switch (kind) {
    case eBuiltInTexture_White:
    case eBuiltInTexture_DynamicLightDefault:
        return r.mpWhite.get();
    case eBuiltInTexture_SpotLight:
        return r.mpSpotLight.get();
    default:
        break;
    }
    for (const LookupFile& lookup : kLookupFiles) {
        if (lookup.mKind != kind)
            continue;
        Handle<C3Texture>& handle = r.mhLookups[kind];
        if (handle.IsEmpty())
            handle = Handle<C3Texture>(String(lookup.mFile));
        return handle.GetObject();
    }
    return nullptr;
}

C3Texture* GetToonTexture(int32_t shades) {
    shades = std::max(shades, 1);
    Resources& r = Get();
    std::unique_ptr<C3Texture>& slot = r.mToonTextures[shades];
    if (!slot) {
        slot = std::make_unique<C3Texture>();
        slot->FillGradient(kToonStart, kToonEnd, shades);
        C3SamplerStateBlock::SetField(slot->mSamplerState, eSS_AddressU, eAddress_Clamp);
        C3SamplerStateBlock::SetField(slot->mSamplerState, eSS_AddressV, eAddress_Clamp);
        slot->SetName(String(("ToonTexture_" + std::to_string(shades)).c_str()));
    }
    return slot.get();
}

C3IndexBuffer* GetQuadIndexBuffer() {
    return Get().mpQuadIndices.get();
}

C3IndexBuffer* GetBevelIndexBuffer() {
    return Get().mpBevelIndices.get();
}

C3VertexBuffer* GetDefaultStream(int32_t which) {
    return which == 0 ? Get().mpDefaultColor.get() : which == 1 ? Get().mpDefaultFloat.get() : nullptr;
}

C3VertexBuffer* GetUnitQuad() {
    return Get().mpUnitQuad.get();
}

C3VertexBuffer* GetFullScreenQuad() {
    return Get().mpFullScreenQuad.get();
}

} // namespace BuiltInDrawResources
