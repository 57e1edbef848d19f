// Vertex and index buffers and vertex declarations: conversion on load under the shader-model-2
// profile, damaged vertex data failing cleanly, nested locks, dynamic buffers across a reset, and
// declarations in element order with stream assignment and sharing.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingObjects.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

class VertexBuffers : public RenderDeviceTest {
protected:
    void Create(CapsProfileKind kind) { CreateWindowedDevice(kind); }
};

// 20-byte vertices: a float3 position, a 4 x S8N normal at 12, a 4 x U8N colour at 16.
void FillStored(C3VertexBuffer& b, int32_t numVerts) {
    b.Create(numVerts, 20, eVertexStream_Position, eVertexUsage_Static);
    b.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    b.SetComponent(eVertexSlot_Normal, 12, 4, eVTypeS8N);
    b.SetComponent(eVertexSlot_Color0, 16, 4, eVTypeU8N);
    ASSERT_TRUE(b.Lock(false));
    uint8_t* const data = static_cast<uint8_t*>(b.GetLockedData());
    for (int32_t v = 0; v < numVerts; ++v) {
        const float pos[3] = {float(v), 2.0f, -3.5f};
        std::memcpy(data + v * 20, pos, 12);
        const int8_t normal[4] = {127, -127, -128, 0};
        std::memcpy(data + v * 20 + 12, normal, 4);
        const uint8_t colour[4] = {255, 0, 51, 102};
        std::memcpy(data + v * 20 + 16, colour, 4);
    }
    ASSERT_TRUE(b.Unlock());
}

// The object's members, then its data, into a stream's bytes.
template <class T, class WriteData> std::vector<uint8_t> WriteWithData(T& object, WriteData&& writeData) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("v.bin", &bytes),
                                MetaStream::eMetaStream_Write));
    s.SetWriteEnciphered(false);
    EXPECT_TRUE(PerformMetaSerialize(s, &object, GetMetaClassDescription<T>()));
    EXPECT_TRUE(writeData(s));
    EXPECT_TRUE(s.Close());
    return bytes;
}

std::vector<uint8_t> WriteBuffer(C3VertexBuffer& b) {
    return WriteWithData(b, [&b](MetaStream& s) { return b.SerializeData(s); });
}

bool ReadBuffer(std::vector<uint8_t> bytes, C3VertexBuffer& b) {
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("v.bin", std::move(bytes)),
                         MetaStream::eMetaStream_Read))
        return false;
    return PerformMetaSerialize(s, &b, GetMetaClassDescription<C3VertexBuffer>()) && b.SerializeData(s);
}

std::vector<uint8_t> WriteIndices(C3IndexBuffer& ib) {
    return WriteWithData(ib, [&ib](MetaStream& s) { return ib.SerializeData(s, nullptr); });
}

// The members, then `adjust` on them, then the data.
bool ReadIndices(std::vector<uint8_t> bytes, C3IndexBuffer& ib, std::vector<uint8_t>* copy = nullptr,
                 const std::function<void(C3IndexBuffer&)>& adjust = {}) {
    MetaStream s;
    EXPECT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("i.bin", std::move(bytes)),
                                MetaStream::eMetaStream_Read));
    EXPECT_TRUE(PerformMetaSerialize(s, &ib, GetMetaClassDescription<C3IndexBuffer>()));
    if (adjust)
        adjust(ib);
    return ib.SerializeData(s, copy);
}

// Without normalised byte declaration types both byte slots become floats: the S8N normal at 12 grows by
// 12 bytes, moving the colour from 16 to 28, which grows by 12 too; the stride becomes 44. Values decode
// at 1/127 and 1/255, -128 slightly below -1.
TEST_F(VertexBuffers, ConversionOnLoadShaderModel2) {
    Create(CapsProfileKind::eShaderModel3);
    std::vector<uint8_t> bytes;
    {
        C3VertexBuffer stored;
        FillStored(stored, 3);
        bytes = WriteBuffer(stored);
    }
    RenderDevice::Shutdown();
    Create(CapsProfileKind::eShaderModel2Minimum);
    C3VertexBuffer b;
    ASSERT_TRUE(ReadBuffer(bytes, b));
    EXPECT_EQ(b.mVertSize, 44);
    EXPECT_EQ(b.mVertexComponents[eVertexSlot_Normal], (C3VertexComponent{12, 4, eVTypeFloat}));
    EXPECT_EQ(b.mVertexComponents[eVertexSlot_Color0], (C3VertexComponent{28, 4, eVTypeFloat}));
    EXPECT_EQ(b.mVertexComponents[eVertexSlot_Position], (C3VertexComponent{0, 3, eVTypeFloat}));
    float normals[3][4];
    ASSERT_TRUE(b.ReadComponentFloats(&normals[0][0], sizeof normals[0], 3, eVertexSlot_Normal));
    EXPECT_FLOAT_EQ(normals[2][0], 1.0f);
    EXPECT_FLOAT_EQ(normals[2][1], -1.0f);
    EXPECT_LT(normals[2][2], -1.0f);
    EXPECT_FLOAT_EQ(normals[2][3], 0.0f);
    float colours[3][4];
    ASSERT_TRUE(b.ReadComponentFloats(&colours[0][0], sizeof colours[0], 3, eVertexSlot_Color0));
    EXPECT_FLOAT_EQ(colours[1][0], 1.0f);
    EXPECT_FLOAT_EQ(colours[1][2], 0.2f);
    float positions[3][3];
    ASSERT_TRUE(b.ReadComponentFloats(&positions[0][0], sizeof positions[0], 3, eVertexSlot_Position));
    EXPECT_EQ(positions[2][0], 2.0f);
    EXPECT_EQ(positions[2][2], -3.5f);
}

// With UBYTE4N the colour loads unchanged; the normal goes to SHORT4N (8 bytes, +4), moving the colour.
TEST_F(VertexBuffers, UnchangedWhereTheDeviceTakesTheType) {
    Create(CapsProfileKind::eShaderModel3);
    C3VertexBuffer stored;
    FillStored(stored, 2);
    C3VertexBuffer b;
    ASSERT_TRUE(ReadBuffer(WriteBuffer(stored), b));
    EXPECT_EQ(b.mVertexComponents[eVertexSlot_Color0], (C3VertexComponent{20, 4, eVTypeU8N}));
    EXPECT_EQ(b.mVertexComponents[eVertexSlot_Normal], (C3VertexComponent{12, 4, eVTypeS16N}));
    EXPECT_EQ(b.mVertSize, 24);
    ASSERT_TRUE(b.Lock(true));
    EXPECT_EQ(static_cast<const uint8_t*>(b.GetLockedData())[24 + 20], 255);
    b.Unlock();
}

// Attributes that end at an unaligned stride grow past the moved stride when converted (3 bytes of
// S8N become 12 bytes of floats, the stride only 8 more): the stride widens to hold them, so the last
// vertex stays inside the buffer and every vertex keeps its values.
TEST_F(VertexBuffers, ConvertedAttributesFitTheStride) {
    struct Case {
        const char* what;
        int32_t stride;
        int32_t slot;
        int32_t offset;
        int32_t count;
        int32_t type;
        int32_t convertedStride;
    };
    const Case cases[] = {
        {"float3 and S8N x 3 in 15 bytes", 15, eVertexSlot_Normal, 12, 3, eVTypeS8N, 24},
        {"S8N x 3 alone", 3, eVertexSlot_Normal, 0, 3, eVTypeS8N, 12},
        {"one U8N byte", 1, eVertexSlot_Color0, 0, 1, eVTypeU8N, 4},
    };
    constexpr int32_t kVerts = 3;
    for (const Case& c : cases) {
        Create(CapsProfileKind::eShaderModel3);
        std::vector<uint8_t> bytes;
        {
            C3VertexBuffer stored;
            stored.Create(kVerts, c.stride, eVertexStream_Other, eVertexUsage_Static);
            if (c.offset > 0)
                stored.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
            stored.SetComponent(c.slot, c.offset, c.count, c.type);
            ASSERT_TRUE(stored.Lock(false));
            uint8_t* const data = static_cast<uint8_t*>(stored.GetLockedData());
            std::memset(data, 0, size_t(kVerts) * size_t(c.stride));
            for (int32_t v = 0; v < kVerts; ++v)
                for (int32_t e = 0; e < c.count; ++e)
                    data[v * c.stride + c.offset + e] = uint8_t(v == 1 ? 127 : 0);
            ASSERT_TRUE(stored.Unlock());
            bytes = WriteBuffer(stored);
        }
        RenderDevice::Shutdown();
        Create(CapsProfileKind::eShaderModel2Minimum);
        C3VertexBuffer b;
        ASSERT_TRUE(ReadBuffer(bytes, b)) << c.what;
        EXPECT_EQ(b.mVertSize, c.convertedStride) << c.what;
        EXPECT_EQ(b.mVertexComponents[c.slot], (C3VertexComponent{c.offset, c.count, eVTypeFloat})) << c.what;
        float values[kVerts][4] = {};
        ASSERT_TRUE(b.ReadComponentFloats(&values[0][0], sizeof values[0], kVerts, c.slot)) << c.what;
        const float one = c.type == eVTypeS8N ? 1.0f : 127.0f / 255.0f;
        for (int32_t v = 0; v < kVerts; ++v)
            for (int32_t e = 0; e < c.count; ++e)
                EXPECT_NEAR(values[v][e], v == 1 ? one : 0.0f, 1e-6f) << c.what << " vertex " << v;
        RenderDevice::Shutdown();
    }
}

// Damaged members of stored vertex data (counts, sizes, slots, types, truncation) fail and leave an
// empty buffer, allocating nothing for data the stream does not hold.
TEST_F(VertexBuffers, DamagedDataFailsCleanly) {
    Create(CapsProfileKind::eShaderModel2Minimum);
    struct Case {
        const char* what;
        void (*damage)(C3VertexBuffer&);
    };
    const Case cases[] = {
        {"huge count", [](C3VertexBuffer& b) { b.mNumVerts = 0x7FFFFFFF; }},
        {"negative count", [](C3VertexBuffer& b) { b.mNumVerts = -4; }},
        {"huge stride", [](C3VertexBuffer& b) { b.mVertSize = 0x7FFFFFFF; }},
        {"negative stride", [](C3VertexBuffer& b) { b.mVertSize = -20; }},
        {"slot past stride", [](C3VertexBuffer& b) { b.mVertexComponents[eVertexSlot_Color0].mOffset = 18; }},
        {"negative offset", [](C3VertexBuffer& b) { b.mVertexComponents[eVertexSlot_Normal].mOffset = -1; }},
        {"type outside table", [](C3VertexBuffer& b) { b.mVertexComponents[eVertexSlot_Normal].mType = 11; }},
        {"count 5", [](C3VertexBuffer& b) { b.mVertexComponents[eVertexSlot_Position].mCount = 5; }},
        {"packed triple",
         [](C3VertexBuffer& b) { b.mVertexComponents[eVertexSlot_Normal].mType = eVTypePackedTriple; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        {
            C3VertexBuffer stored;
            FillStored(stored, 2);
            std::vector<uint8_t> good = WriteBuffer(stored);
            // The damage goes into the members only; the data stay as written.
            C3VertexBuffer members;
            MetaStream s;
            ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("v.bin", std::move(good)),
                                        MetaStream::eMetaStream_Read));
            ASSERT_TRUE(PerformMetaSerialize(s, &members, GetMetaClassDescription<C3VertexBuffer>()));
            c.damage(members);
            MetaStream w;
            ASSERT_TRUE(w.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("v.bin", &bytes),
                                        MetaStream::eMetaStream_Write));
            w.SetWriteEnciphered(false);
            ASSERT_TRUE(PerformMetaSerialize(w, &members, GetMetaClassDescription<C3VertexBuffer>()));
            std::vector<uint8_t> data(40, 0x11);
            w.WriteData(data.data(), data.size());
            ASSERT_TRUE(w.Close());
        }
        C3VertexBuffer b;
        EXPECT_FALSE(ReadBuffer(bytes, b)) << c.what;
        EXPECT_EQ(b.GetD3DBuffer(), nullptr) << c.what;
        EXPECT_EQ(b.mNumVerts, 0) << c.what;
        EXPECT_EQ(b.GetSize(), 0u) << c.what;
    }
    C3VertexBuffer stored;
    FillStored(stored, 2);
    const std::vector<uint8_t> good = WriteBuffer(stored);
    C3VertexBuffer cut;
    EXPECT_FALSE(ReadBuffer(std::vector<uint8_t>(good.begin(), good.end() - 1), cut));
    EXPECT_EQ(cut.GetD3DBuffer(), nullptr);
}

// Nested locks need as many unlocks, only the last answering true; no vertices lock without a buffer.
TEST_F(VertexBuffers, NestedLocks) {
    Create(CapsProfileKind::eShaderModel3);
    C3VertexBuffer empty;
    EXPECT_TRUE(empty.Lock(false));
    EXPECT_TRUE(empty.Unlock());
    C3VertexBuffer b;
    b.Create(4, 16, eVertexStream_Other, eVertexUsage_Static);
    ASSERT_TRUE(b.Lock(false));
    void* const first = b.GetLockedData();
    ASSERT_TRUE(b.Lock(true));
    EXPECT_EQ(b.GetLockedData(), first);
    EXPECT_FALSE(b.Unlock());
    EXPECT_TRUE(b.Unlock());
    EXPECT_EQ(b.GetLockedData(), nullptr);
}

// Dynamic vertex and index buffers give up their device buffers before a reset and get new ones at the
// next lock; static ones keep theirs. A dynamic buffer's members are not written.
TEST_F(VertexBuffers, DynamicBuffersAcrossReset) {
    Create(CapsProfileKind::eShaderModel3);
    C3VertexBuffer dynamicVerts;
    dynamicVerts.Create(8, 12, eVertexStream_Other, eVertexUsage_Dynamic);
    C3VertexBuffer staticVerts;
    staticVerts.Create(8, 12, eVertexStream_Other, eVertexUsage_Static);
    C3IndexBuffer dynamicIndices;
    dynamicIndices.Create(6, C3IndexBuffer::kFormatIndex16, C3IndexBuffer::kUsageDynamic);
    C3RenderResource::ReleaseAllDeviceObjects();
    EXPECT_EQ(dynamicVerts.GetD3DBuffer(), nullptr);
    EXPECT_EQ(dynamicIndices.GetD3DBuffer(), nullptr);
    EXPECT_NE(staticVerts.GetD3DBuffer(), nullptr);
    C3RenderResource::RecreateAllDeviceObjects();
    ASSERT_TRUE(dynamicVerts.Lock(false));
    EXPECT_NE(dynamicVerts.GetD3DBuffer(), nullptr);
    dynamicVerts.Unlock();
    ASSERT_TRUE(dynamicIndices.Lock());
    dynamicIndices.Unlock();

    std::vector<uint8_t> bytes;
    MetaStream s;
    ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("v.bin", &bytes),
                                MetaStream::eMetaStream_Write));
    EXPECT_FALSE(PerformMetaSerialize(s, &dynamicVerts, GetMetaClassDescription<C3VertexBuffer>()));
}

// Index data round-trip with a copy for the mesh reader; an unknown format or a count beyond the stream
// fails with no buffer.
TEST_F(VertexBuffers, IndexData) {
    Create(CapsProfileKind::eShaderModel3);
    C3IndexBuffer ib;
    ib.Create(3, C3IndexBuffer::kFormatIndex16, 0);
    ASSERT_TRUE(ib.Lock());
    const uint16_t indices[3] = {2, 0, 1};
    std::memcpy(ib.GetLockedData(), indices, 6);
    ASSERT_TRUE(ib.Unlock());
    const std::vector<uint8_t> bytes = WriteIndices(ib);
    const auto read = [&](int32_t format, int32_t count, std::vector<uint8_t>* copy) {
        C3IndexBuffer out;
        const bool ok = ReadIndices(bytes, out, copy, [&](C3IndexBuffer& members) {
            if (format)
                members.mFormat = format;
            if (count)
                members.mNumIndicies = count;
        });
        EXPECT_EQ(ok, out.GetD3DBuffer() != nullptr);
        return ok;
    };
    std::vector<uint8_t> copy;
    ASSERT_TRUE(read(0, 0, &copy));
    EXPECT_EQ(copy, std::vector<uint8_t>({2, 0, 0, 0, 1, 0}));
    EXPECT_FALSE(read(7, 0, nullptr));
    EXPECT_FALSE(read(0, 0x7FFFFFFF, nullptr));
    EXPECT_FALSE(read(0, -1, nullptr));
}

// Indices read from a mesh file keep them across a reset whatever usage the file names: nothing would fill
// a buffer made again empty at its next lock, and the mesh would draw nothing from then on. The usage
// read is written back as it was.
TEST_F(VertexBuffers, FileIndicesSurviveReset) {
    Create(CapsProfileKind::eShaderModel3);
    C3IndexBuffer written;
    written.Create(3, C3IndexBuffer::kFormatIndex16, C3IndexBuffer::kUsageDynamic);
    ASSERT_TRUE(written.Lock());
    const uint16_t indices[3] = {2, 0, 1};
    std::memcpy(written.GetLockedData(), indices, sizeof indices);
    ASSERT_TRUE(written.Unlock());
    const std::vector<uint8_t> bytes = WriteIndices(written);

    C3IndexBuffer read;
    ASSERT_TRUE(ReadIndices(bytes, read));
    EXPECT_EQ(read.mUsage, C3IndexBuffer::kUsageDynamic);
    C3RenderResource::ReleaseAllDeviceObjects();
    ASSERT_NE(read.GetD3DBuffer(), nullptr);
    C3RenderResource::RecreateAllDeviceObjects();
    ASSERT_TRUE(read.Lock());
    EXPECT_EQ(std::memcmp(read.GetLockedData(), indices, sizeof indices), 0);
    read.Unlock();
    EXPECT_EQ(WriteIndices(read), bytes);
}

// Declarations: one stream per distinct buffer in slot order, elements sorted by stream and offset,
// attributes the array lacks left out; identical layouts share one declaration, which outlives one user.
TEST_F(VertexBuffers, Declarations) {
    Create(CapsProfileKind::eShaderModel3);
    C3VertexBuffer positions;
    positions.Create(4, 24, eVertexStream_Position, eVertexUsage_Static);
    positions.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    positions.SetComponent(eVertexSlot_Normal, 12, 3, eVTypeFloat);
    C3VertexBuffer uvs;
    uvs.Create(4, 8, eVertexStream_TexCoord, eVertexUsage_Static);
    uvs.SetComponent(eVertexSlot_TexCoord0, 0, 2, eVTypeFloat);
    C3IndexBuffer ib;
    ib.Create(6, C3IndexBuffer::kFormatIndex16, 0);

    C3VertexArray a;
    a.SetVertexBuffer(&positions);
    a.SetVertexBuffer(&uvs);
    a.SetIndexBuffer(&ib);
    // Position, texcoord, normal and tangent (absent) requested.
    const uint32_t flags = 1u << eVertexSlot_Position | 1u << eVertexSlot_TexCoord0 |
                           1u << eVertexSlot_Normal | 1u << eVertexSlot_Tangent;
    C3VertexArrayEffectData_D3D* const entry = a.GetEffectData(flags);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(a.GetEffectData(flags), entry);
    EXPECT_EQ(entry->mStreamCount, 2u);
    EXPECT_EQ(entry->mStreams[0].mpBuffer, positions.GetD3DBuffer());
    EXPECT_EQ(entry->mStreams[0].mStride, 24u);
    EXPECT_EQ(entry->mStreams[1].mpBuffer, uvs.GetD3DBuffer());
    EXPECT_EQ(entry->mpIndexBuffer, ib.GetD3DBuffer());
    const auto* const recorded = static_cast<RecordingVertexDeclaration*>(entry->mpDeclaration);
    const std::vector<GraphicsVertexElement> expected = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    };
    EXPECT_EQ(recorded->GetElements(), expected);

    const int32_t shared = GetSharedVertexDeclarationCount();
    {
        C3VertexArray b(a);
        EXPECT_EQ(b.GetEffectDataCount(), 0);
        C3VertexArrayEffectData_D3D* const other = b.GetEffectData(flags);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->mpDeclaration, entry->mpDeclaration);
        EXPECT_EQ(GetSharedVertexDeclarationCount(), shared);
    }
    EXPECT_EQ(GetSharedVertexDeclarationCount(), shared);
    a.SetIndexBuffer(nullptr);
    EXPECT_EQ(a.GetEffectDataCount(), 0);
    EXPECT_EQ(GetSharedVertexDeclarationCount(), shared - 1);
}

// Pairs of component type and count without a declaration type give 255.
TEST(VertexDeclarationTypes, Table) {
    struct Case {
        int32_t type;
        int32_t count;
        uint8_t decl;
    };
    const Case cases[] = {
        {eVTypeFloat, 1, D3DDECLTYPE_FLOAT1},
        {eVTypeFloat, 4, D3DDECLTYPE_FLOAT4},
        {eVTypeU8N, 1, D3DDECLTYPE_UBYTE4N},
        {eVTypeS16N, 2, D3DDECLTYPE_SHORT2N},
        {eVTypeS16N, 3, D3DDECLTYPE_SHORT4N},
        {eVTypeU16N, 4, D3DDECLTYPE_USHORT4N},
        {eVTypeU8, 3, D3DDECLTYPE_UBYTE4},
        {eVTypeS16, 1, D3DDECLTYPE_SHORT2},
        {eVTypeS16, 4, D3DDECLTYPE_SHORT4},
        {eVTypeS8N, 4, 255},
        {eVTypePackedTriple, 3, 255},
        {eVTypeFloat, 5, 255},
        {eVTypeNone, 1, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VertexDeclarationType(c.type, c.count), c.decl) << c.type << " x " << c.count;
}

} // namespace
} // namespace cvtest
