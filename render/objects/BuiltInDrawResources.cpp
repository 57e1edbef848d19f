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
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexFormat.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/BuiltInShapes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Toon ramps run from this grey to white.
const Color kToonStart(0.7f, 0.7f, 0.7f, 1.0f);
// Alpha is 1 at both ends, so a ramp changes only in its grey, from 0.7 up to 1.0.
const Color kToonEnd(1.0f, 1.0f, 1.0f, 1.0f);
// Alpha sits in the top byte. The default colour stream reads the word as four normalised bytes,
// so it gives 0, 0, 0 and an alpha of 1.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int32_t kIndicesPerQuad = 6;
// Unit quad: x, y, u, v; full-screen quad: x, y, z, u, v, corner number.
constexpr int32_t kUnitQuadFloats = 4;
constexpr int32_t kFullScreenFloats = 6;
constexpr int32_t kPositionFloats = 3;

// The shapes' vertex buffers and index buffers, by place.
enum ShapeBuffer : int32_t { eShape_Cube, eShape_Sphere, eShape_Arrow, eShape_Axis, kShapeBufferCount };
// The order must match the list of generator functions in MakeShapes, which is indexed by these
// values. The count stays last because it sizes the arrays.
enum ShapeIndices : int32_t {
    eIndices_WireBox,
    eIndices_SolidBox,
    eIndices_SphereLines,
    eIndices_TextBox,
    kShapeIndicesCount
};
constexpr float kFullScreenDepth = 0.5f;

// Ties a texture kind to the file that supplies it. The kind also serves as the index into
// mhLookups, so it must lie below kBuiltInTextureCount.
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

// Owns all the built-in objects; the getters hand out plain pointers that stay valid only until
// Release. The arrays are declared after the buffers they refer to, and members are destroyed in
// reverse order, so the arrays go first here too, as they do in Release.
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
    std::unique_ptr<C3VertexBuffer> mpShapes[kShapeBufferCount];
    std::unique_ptr<C3IndexBuffer> mpShapeIndices[kShapeIndicesCount];
    std::unique_ptr<C3VertexArray> mpArrays[BuiltInDrawResources::kVertexArrayCount];
    std::map<int32_t, std::unique_ptr<C3Texture>> mToonTextures;
    Handle<C3Texture> mhLookups[kBuiltInTextureCount];
};

// The record is constructed on the first call and lives until the program ends. Release empties
// its members but keeps the record, which is what lets Create fill it again for a new device.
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

// A static buffer of `vertices` vertices of `floats` floats, which the components then describe.
std::unique_ptr<C3VertexBuffer> MakeBuffer(int32_t vertices, int32_t floats) {
    auto buffer = std::make_unique<C3VertexBuffer>();
    // The stride follows from the float count: the full-screen quad's 6 floats give 24 bytes a
    // vertex. Component offsets set by the callers are bytes within that stride.
    buffer->Create(vertices, floats * int32_t(sizeof(float)), eVertexStream_Other, eVertexUsage_Static);
    return buffer;
}

// Locks, writes `count` 32-bit words (floats or packed colours) and unlocks.
template <class T> void WriteBuffer(C3VertexBuffer& buffer, const T* values, int32_t count) {
    // A failed lock skips the write without telling the caller. The count is in elements, not
    // vertices: a quad of 4 vertices with 6 floats each passes 24, which copies 96 bytes.
    if (!buffer.Lock(false) || !buffer.GetLockedData())
        return;
    std::memcpy(buffer.GetLockedData(), values, size_t(count) * sizeof(T));
    buffer.Unlock();
}

// The quad indices, shared by text and debug quads.
void MakeQuadIndices(Resources& r);

// A buffer of positions (x, y, z) holding the values.
std::unique_ptr<C3VertexBuffer> MakePositions(const std::vector<float>& positions) {
    // The list length must be a multiple of 3, since the division drops a remainder while the
    // write below copies every float. The cube's 24 floats give 8 vertices, the sphere's 693 give
    // 231.
    const int32_t vertices = int32_t(positions.size()) / kPositionFloats;
    auto buffer = MakeBuffer(vertices, kPositionFloats);
    buffer->SetComponent(eVertexSlot_Position, 0, kPositionFloats, eVTypeFloat);
    WriteBuffer(*buffer, positions.data(), int32_t(positions.size()));
    return buffer;
}

// Sizes the buffer from the list itself, so a shape's index list can change length without a
// change here. The values are 16 bits wide and can address vertices 0 to 65535.
std::unique_ptr<C3IndexBuffer> MakeIndices(const std::vector<uint16_t>& indices) {
    auto buffer = std::make_unique<C3IndexBuffer>();
    buffer->Create(int32_t(indices.size()), C3IndexBuffer::kFormatIndex16, 0);
    if (buffer->Lock() && buffer->GetLockedData()) {
        std::memcpy(buffer->GetLockedData(), indices.data(), indices.size() * sizeof(uint16_t));
        buffer->Unlock();
    }
    return buffer;
}

// The debug shapes and the text box's indices.
void MakeShapes(Resources& r) {
    using IndexList = std::vector<uint16_t> (*)();
    // Indexed by ShapeIndices, so the functions must stand in the order of that enum. A swapped
    // pair would compile and draw the wrong lines.
    const IndexList indexLists[kShapeIndicesCount] = {
        &BuiltInShapes::WireBoxIndices, &BuiltInShapes::SolidBoxIndices, &BuiltInShapes::SphereLineIndices,
        &BuiltInShapes::TextBoxIndices};
    for (int32_t i = 0; i < kShapeIndicesCount; ++i)
        if (!r.mpShapeIndices[i])
            r.mpShapeIndices[i] = MakeIndices(indexLists[i]());
    MakeQuadIndices(r);
    // Every shape but the axis cross is positions only.
    using PositionList = std::vector<float> (*)();
    // Sized by eShape_Axis, which works only while the axis cross is the last shape in
    // ShapeBuffer. A new shape made of positions alone belongs before it in the enum and at the
    // same place in this list.
    const PositionList positionLists[eShape_Axis] = {
        &BuiltInShapes::CubeCorners, &BuiltInShapes::SpherePoints, &BuiltInShapes::ArrowPoints};
    for (int32_t i = 0; i < eShape_Axis; ++i)
        if (!r.mpShapes[i])
            r.mpShapes[i] = MakePositions(positionLists[i]());
    if (!r.mpShapes[eShape_Axis]) {
        const std::vector<BuiltInShapes::AxisVertex> axis = BuiltInShapes::AxisPoints();
        auto buffer = std::make_unique<C3VertexBuffer>();
        // The stride is the size of the struct, 16 bytes: three floats and one packed colour word.
        // The vertices are copied as they lie in memory, so the components below must follow the
        // struct's layout.
        buffer->Create(int32_t(axis.size()), int32_t(sizeof(BuiltInShapes::AxisVertex)), eVertexStream_Other,
                       eVertexUsage_Static);
        buffer->SetComponent(eVertexSlot_Position, 0, kPositionFloats, eVTypeFloat);
        // The colour starts after the three position floats, at byte 12, and is read as four bytes
        // scaled to the range 0 to 1.
        buffer->SetComponent(eVertexSlot_Color0, int32_t(offsetof(BuiltInShapes::AxisVertex, mColor)), 4,
                             eVTypeU8N);
        if (buffer->Lock(false) && buffer->GetLockedData()) {
            std::memcpy(buffer->GetLockedData(), axis.data(),
                        axis.size() * sizeof(BuiltInShapes::AxisVertex));
            buffer->Unlock();
        }
        r.mpShapes[eShape_Axis] = std::move(buffer);
    }
}

// Each array over its buffer and, for the indexed shapes, its index buffer.
void MakeVertexArrays(Resources& r) {
    // Plain pointers: the buffers stay owned by Resources. A null index buffer marks an array that
    // is drawn without indices.
    struct Binding {
        C3VertexBuffer* mpVertices;
        C3IndexBuffer* mpIndices;
    };
    // Indexed by BuiltInVertexArray, so the rows must keep the order of that enum. The wire box
    // and the solid box share one buffer of corners and differ only in their indices.
    const Binding bindings[BuiltInDrawResources::kVertexArrayCount] = {
        {r.mpUnitQuad.get(), nullptr},
        {r.mpFullScreenQuad.get(), nullptr},
        {r.mpShapes[eShape_Cube].get(), r.mpShapeIndices[eIndices_WireBox].get()},
        {r.mpShapes[eShape_Cube].get(), r.mpShapeIndices[eIndices_SolidBox].get()},
        {r.mpShapes[eShape_Sphere].get(), r.mpShapeIndices[eIndices_SphereLines].get()},
        {r.mpShapes[eShape_Arrow].get(), nullptr},
        {r.mpShapes[eShape_Axis].get(), nullptr},
    };
    for (int32_t i = 0; i < BuiltInDrawResources::kVertexArrayCount; ++i) {
        // An array that exists is not bound again and goes on pointing at the buffers it was
        // given. Replacing a buffer therefore means resetting its array as well, which Release
        // does by dropping them together.
        if (r.mpArrays[i])
            continue;
        r.mpArrays[i] = std::make_unique<C3VertexArray>();
        r.mpArrays[i]->SetVertexBuffer(bindings[i].mpVertices);
        if (bindings[i].mpIndices)
            r.mpArrays[i]->SetIndexBuffer(bindings[i].mpIndices);
    }
}

// Fills the two streams that stand in for vertex data a mesh lacks. Each holds one 4-byte value a
// vertex for 65535 vertices, which covers the indices 0 to 65534.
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
        r.mpDefaultFloat = MakeBuffer(BuiltInDrawResources::kDefaultStreamVertices, 1);
        // Bound as a single blend weight, so a vertex that borrows this stream has a first weight
        // of 1.
        r.mpDefaultFloat->SetComponent(eVertexSlot_BlendWeights, 0, 1, eVTypeFloat);
        const std::vector<float> ones(BuiltInDrawResources::kDefaultStreamVertices, 1.0f);
        WriteBuffer(*r.mpDefaultFloat, ones.data(), int32_t(ones.size()));
    }
}

// Create reaches this through MakeShapes. An existing buffer is kept, because its content depends
// on constants alone.
void MakeQuadIndices(Resources& r) {
    if (r.mpQuadIndices)
        return;
    r.mpQuadIndices = std::make_unique<C3IndexBuffer>();
    // 16384 quads of 6 indices make 98304 indices. The quad count is also the limit of 16-bit
    // indices: the last quad starts at 16383 x 4 = 65532 and ends at vertex 65535, so one more
    // quad would wrap round to vertex 0.
    r.mpQuadIndices->Create(BuiltInDrawResources::kQuadCount * kIndicesPerQuad, C3IndexBuffer::kFormatIndex16,
                            0);
    if (!r.mpQuadIndices->Lock() || !r.mpQuadIndices->GetLockedData())
        return;
    uint16_t* const out = static_cast<uint16_t*>(r.mpQuadIndices->GetLockedData());
    for (int32_t q = 0; q < BuiltInDrawResources::kQuadCount; ++q) {
        const uint16_t base = uint16_t(q * BuiltInDrawResources::kQuadVertices);
        // Two triangles that share the diagonal from corner 0 to corner 2. Quad 1 has base 4 and
        // gives 4, 5, 6 and 6, 7, 4, so the four vertices of a quad must be written in order
        // around its edge.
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

// BuiltInShapes::TextBoxIndices holds the same 42 values and fills a separate buffer, answered by
// GetTextBoxIndexBuffer. A change to the triangles has to be made in both lists.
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
    // Each corner is x, y, u, v with the texture coordinates equal to the position, in the order
    // (0,0), (0,1), (1,1), (1,0) around the edge.
    const float unit[BuiltInDrawResources::kQuadVertices * kUnitQuadFloats] = {0, 0, 0, 0, 0, 1, 0, 1,
                                                                               1, 1, 1, 1, 1, 0, 1, 0};
    WriteBuffer(*r.mpUnitQuad, unit, BuiltInDrawResources::kQuadVertices * kUnitQuadFloats);
    // Starting from 1, together with the max below, keeps the divisions valid when the viewport
    // has a size of 0.
    int32_t width = 1;
    int32_t height = 1;
    GetRenderViewportSize(width, height);
    // Clip space is 2 units wide, so a pixel measures 2 / width and half a pixel 1 / width. At a
    // width of 1280 that is 0.00078125, which puts the left edge at -1.00078125 and the right edge
    // at 0.99921875.
    const float dx = 1.0f / float(std::max(width, 1));
    const float dy = 1.0f / float(std::max(height, 1));
    const float z = kFullScreenDepth;
    // The corners run bottom left, top left, top right, bottom right, numbered 0 to 3 in the last
    // float. The shift goes left in x and up in y. V is 1 at the bottom and 0 at the top, because
    // clip space y points up while v runs down.
    const float screen[BuiltInDrawResources::kQuadVertices * kFullScreenFloats] = {
        -1 - dx, -1 + dy, z, 0, 1, 0, -1 - dx, 1 + dy,  z, 0, 0, 1,
        1 - dx,  1 + dy,  z, 1, 0, 2, 1 - dx,  -1 + dy, z, 1, 1, 3,
    };
    WriteBuffer(*r.mpFullScreenQuad, screen, BuiltInDrawResources::kQuadVertices * kFullScreenFloats);
}

} // namespace

namespace BuiltInDrawResources {

// Each object is made only when its slot is empty, so a repeated call keeps what exists and just
// rewrites the quads. The order matters: MakeVertexArrays takes the addresses of the quad and
// shape buffers, and WriteQuads dereferences both quad buffers. For a new device, Release has to
// come first, or the old objects would be kept.
void Create() {
    Resources& r = Get();
    if (!r.mpUnitQuad) {
        // x, y; u, v.
        r.mpUnitQuad = MakeBuffer(BuiltInDrawResources::kQuadVertices, kUnitQuadFloats);
        r.mpUnitQuad->SetComponent(eVertexSlot_Position, 0, 2, eVTypeFloat);
        r.mpUnitQuad->SetComponent(eVertexSlot_TexCoord0, 2 * int32_t(sizeof(float)), 2, eVTypeFloat);
    }
    if (!r.mpFullScreenQuad) {
        // x, y, z; u, v; the corner number.
        r.mpFullScreenQuad = MakeBuffer(BuiltInDrawResources::kQuadVertices, kFullScreenFloats);
        r.mpFullScreenQuad->SetComponent(eVertexSlot_Position, 0, kPositionFloats, eVTypeFloat);
        r.mpFullScreenQuad->SetComponent(eVertexSlot_TexCoord0, 3 * int32_t(sizeof(float)), 2, eVTypeFloat);
        r.mpFullScreenQuad->SetComponent(eVertexSlot_TexCoord1, 5 * int32_t(sizeof(float)), 1, eVTypeFloat);
    }
    if (!r.mpWhite)
        r.mpWhite = MakeSolid(Color(1.0f, 1.0f, 1.0f, 1.0f), "Static White Texture");
    // Alpha is 0 here as well, unlike the default colour stream, whose black is opaque.
    if (!r.mpBlack)
        r.mpBlack = MakeSolid(Color(0.0f, 0.0f, 0.0f, 0.0f), "Static Black Texture");
    if (!r.mpSpotLight) {
        C3SamplerStateBlock sampler = C3SamplerStateBlock::GetDefault();
        // The texture is white all over, so the border mode is what limits the light: coordinates
        // outside 0 to 1 read the border value 0 instead of repeating white. Without it the
        // projection would have no edge.
        C3SamplerStateBlock::SetField(sampler, eSS_AddressU, eAddress_Border);
        C3SamplerStateBlock::SetField(sampler, eSS_AddressV, eAddress_Border);
        C3SamplerStateBlock::SetField(sampler, eSS_BorderColor, 0);
        C3SamplerStateBlock::SetField(sampler, eSS_Filtered, 0);
        r.mpSpotLight = MakeSolid(Color(1.0f, 1.0f, 1.0f, 1.0f), "Static Spot Light White Texture");
        r.mpSpotLight->mSamplerState = sampler;
    }
    MakeDefaultStreams(r);
    MakeShapes(r);
    // Must follow the quads above and MakeShapes. An array made earlier would be bound to null
    // buffers, and later calls would skip it because it already exists.
    MakeVertexArrays(r);
    MakeBevelIndices(r);
    // Runs on every call, even when nothing was missing, because the half-pixel shift depends on
    // the current viewport size.
    WriteQuads(r);
}

// Leaves each slot empty, so the next Create rebuilds everything and the getters answer null until
// then. Pointers obtained earlier must not be used after this call.
void Release() {
    Resources& r = Get();
    // The arrays first: they point at the buffers.
    for (std::unique_ptr<C3VertexArray>& array : r.mpArrays)
        array.reset();
    for (std::unique_ptr<C3VertexBuffer>& shape : r.mpShapes)
        shape.reset();
    for (std::unique_ptr<C3IndexBuffer>& indices : r.mpShapeIndices)
        indices.reset();
    // Create does not bring the ramps back; GetToonTexture makes each one again when it is next
    // asked for.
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
    // The lookup textures are not owned here, so only the handles are cleared. An empty handle
    // makes GetTexture set it up again from the file name.
    for (Handle<C3Texture>& handle : r.mhLookups)
        handle.Clear();
}

// Two kinds share the plain white texture. These and the spot light are null before Create,
// whereas the lookup kinds do not depend on Create, since their handles are set up on request.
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
        // The array is indexed only after the kind has matched a row of the table, so an unknown
        // or negative kind falls through to null and never reaches it.
        Handle<C3Texture>& handle = r.mhLookups[kind];
        // The handle is kept after the first request, so later requests skip the setup by name.
        if (handle.IsEmpty())
            handle = Handle<C3Texture>(String(lookup.mFile));
        return handle.GetObject();
    }
    return nullptr;
}

// Ramps are cached by shade count and do not depend on Create. Requests for 0 or -3 shades are
// raised to 1 and share the ramp of one shade.
C3Texture* GetToonTexture(int32_t shades) {
    shades = std::max(shades, 1);
    Resources& r = Get();
    // Indexing the map inserts an empty slot for a new count, and the reference lets the code
    // below fill it in place. The texture lives on the heap, so adding other ramps does not move
    // it.
    std::unique_ptr<C3Texture>& slot = r.mToonTextures[shades];
    if (!slot) {
        slot = std::make_unique<C3Texture>();
        slot->FillGradient(kToonStart, kToonEnd, shades);
        // Clamping holds the end shades at the edges. With wrapping, a coordinate just past 1
        // would jump from white back to the darkest grey.
        C3SamplerStateBlock::SetField(slot->mSamplerState, eSS_AddressU, eAddress_Clamp);
        C3SamplerStateBlock::SetField(slot->mSamplerState, eSS_AddressV, eAddress_Clamp);
        slot->SetName(String(("ToonTexture_" + std::to_string(shades)).c_str()));
    }
    return slot.get();
}

// Null before Create and after Release, like the other buffer getters here. The buffer stays owned
// by the record and callers must not delete it.
C3IndexBuffer* GetQuadIndexBuffer() {
    return Get().mpQuadIndices.get();
}

C3IndexBuffer* GetBevelIndexBuffer() {
    return Get().mpBevelIndices.get();
}

// Any value other than 0 or 1 gives null, so callers can test the result instead of the range.
C3VertexBuffer* GetDefaultStream(int32_t which) {
    return which == 0 ? Get().mpDefaultColor.get() : which == 1 ? Get().mpDefaultFloat.get() : nullptr;
}

C3VertexBuffer* GetUnitQuad() {
    return Get().mpUnitQuad.get();
}

C3VertexBuffer* GetFullScreenQuad() {
    return Get().mpFullScreenQuad.get();
}

// The range is checked before the array is read: -1 and 7 both give null, as does a valid place
// whose array has not been made.
C3VertexArray* GetVertexArray(int32_t which) {
    return which >= 0 && which < kVertexArrayCount ? Get().mpArrays[which].get() : nullptr;
}

// A separate buffer from the one GetBevelIndexBuffer answers, though both hold the same 42
// indices.
C3IndexBuffer* GetTextBoxIndexBuffer() {
    return Get().mpShapeIndices[eIndices_TextBox].get();
}

} // namespace BuiltInDrawResources
