// Mesh resources: plain and compressed meshes written and read back, stream flags rebuilt on writing, old
// meshes' default formats, the position range, the property set built once per mesh name, and damaged
// files (cut short or with any byte changed) that fail cleanly without half-made buffers.
#include "tests/render/RenderTestSupport.h"

#include "tests/object/StreamTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/CompressedPositionDecoder.h"
#include "foundation/BitBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

class Meshes : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    }
};

// A grid of (side x side) vertices, two triangles per cell.
constexpr int kSide = 6;
constexpr int kVerts = kSide * kSide;
constexpr int kIndices = (kSide - 1) * (kSide - 1) * 6;

C3VertexBuffer* FloatStream(int32_t slot, int32_t count, float (*value)(int v, int e)) {
    C3VertexBuffer* const b = new C3VertexBuffer;
    b->Create(kVerts, count * 4, eVertexStream_Other, eVertexUsage_Static);
    b->SetComponent(slot, 0, count, eVTypeFloat);
    EXPECT_TRUE(b->Lock(false));
    float* const data = static_cast<float*>(b->GetLockedData());
    for (int v = 0; v < kVerts; ++v)
        for (int e = 0; e < count; ++e)
            data[v * count + e] = value(v, e);
    b->Unlock();
    return b;
}

float Position(int v, int e) {
    const float x = float(v % kSide), y = float(v / kSide);
    return e == 0 ? x : e == 1 ? y : 0.3f * std::sin(x) * std::cos(y);
}
// Unit normals leaning with the surface.
float Normal(int v, int e) {
    const float x = 0.2f * std::cos(float(v)), y = 0.1f * std::sin(float(v)), z = 1.0f;
    const float len = std::sqrt(x * x + y * y + z * z);
    return (e == 0 ? x : e == 1 ? y : z) / len;
}
// The same with a fourth element: a position's w of 1, a normal's padding of 0.
float PositionWithW(int v, int e) {
    return e < 3 ? Position(v, e) : 1.0f;
}
float PaddedNormal(int v, int e) {
    return e < 3 ? Normal(v, e) : 0.0f;
}
float Tangent(int v, int e) {
    const float x = 1.0f, y = 0.0f, z = -0.2f * std::cos(float(v));
    const float len = std::sqrt(x * x + y * y + z * z);
    return (e == 0 ? x : e == 1 ? y : z) / len;
}
float TexCoord(int v, int e) {
    return e == 0 ? float(v % kSide) / kSide : float(v / kSide) / kSide;
}
float Weight(int v, int e) {
    return e == 0 ? (v < 10 ? 0.5f : 0.75f) : e == 1 ? 0.25f : 1.0f - (v < 10 ? 0.5f : 0.75f) - 0.25f;
}

void BuildMesh(D3DMesh& mesh, bool compressed) {
    mesh.mName = "grid.d3dmesh";
    mesh.mBoundingBox = BoundingBox(Vector3(0, 0, -0.3f), Vector3(kSide - 1, kSide - 1, 0.3f));
    D3DMesh::TriangleSet& set = mesh.mTriangleSets.PushBackDefault();
    set.mNumPrimitives = kIndices / 3;
    set.mMaxVertIndex = kVerts - 1;
    C3IndexBuffer* const ib = new C3IndexBuffer;
    ib->Create(kIndices, C3IndexBuffer::kFormatIndex16, 0);
    EXPECT_TRUE(ib->Lock());
    uint16_t* const indices = static_cast<uint16_t*>(ib->GetLockedData());
    int i = 0;
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide),
                           d = uint16_t(c + 1);
            for (const uint16_t corner : {a, c, b, b, c, d})
                indices[i++] = corner;
        }
    ib->Unlock();
    mesh.SetIndexBuffer(ib);
    mesh.SetStream(D3DMesh::eStreamPositions, FloatStream(eVertexSlot_Position, 3, Position));
    mesh.SetStream(D3DMesh::eStreamNormals, FloatStream(eVertexSlot_Normal, 3, Normal));
    mesh.SetStream(D3DMesh::eStreamBlendWeights, FloatStream(eVertexSlot_BlendWeights, 3, Weight));
    mesh.SetStream(D3DMesh::eStreamUV1, FloatStream(eVertexSlot_TexCoord0, 2, TexCoord));
    mesh.SetStream(D3DMesh::eStreamTangents, FloatStream(eVertexSlot_Tangent, 3, Tangent));
    if (compressed) {
        ib->mFlags |= C3IndexBuffer::kFlagCompressed;
        for (const int s : {D3DMesh::eStreamPositions, D3DMesh::eStreamNormals, D3DMesh::eStreamBlendWeights,
                            D3DMesh::eStreamUV1, D3DMesh::eStreamTangents})
            mesh.GetStream(s)->mFlags |= C3VertexBuffer::kFlagCompressed;
    }
}

bool Read(std::vector<uint8_t> bytes, D3DMesh& mesh) {
    return ReadDescribed(std::move(bytes), mesh);
}

std::vector<float> Floats(C3VertexBuffer* b, int32_t slot) {
    std::vector<float> out;
    if (!b)
        return out;
    out.resize(size_t(b->mNumVerts) * 4);
    EXPECT_TRUE(b->ReadComponentFloats(out.data(), 16, b->mNumVerts, slot));
    return out;
}

std::vector<uint16_t> Indices(C3IndexBuffer* ib) {
    std::vector<uint16_t> out(size_t(ib->mNumIndicies));
    EXPECT_TRUE(ib->Lock());
    std::memcpy(out.data(), ib->GetLockedData(), out.size() * 2);
    ib->Unlock();
    return out;
}

struct StreamCheck {
    int stream;
    int slot;
};
constexpr StreamCheck kChecks[] = {
    {D3DMesh::eStreamPositions, eVertexSlot_Position},        {D3DMesh::eStreamNormals, eVertexSlot_Normal},
    {D3DMesh::eStreamBlendWeights, eVertexSlot_BlendWeights}, {D3DMesh::eStreamUV1, eVertexSlot_TexCoord0},
    {D3DMesh::eStreamTangents, eVertexSlot_Tangent},
};

// Meshes read back equal: plain exactly, compressed within the coding's error; the compressed index
// stream is exact; positions (which our tools cannot code) are written plain and lose the mark.
TEST_F(Meshes, RoundTripPlainAndCompressed) {
    for (const bool compressed : {false, true}) {
        D3DMesh original;
        BuildMesh(original, compressed);
        const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
        D3DMesh copy;
        ASSERT_TRUE(Read(bytes, copy)) << compressed;
        EXPECT_EQ(copy.mVersion, 12);
        EXPECT_EQ(copy.mTriangleSets.GetSize(), 1);
        EXPECT_EQ(Indices(copy.GetIndexBuffer()), Indices(original.GetIndexBuffer()));
        EXPECT_EQ(copy.GetIndexBuffer()->IsCompressed(), compressed);
        EXPECT_FALSE(copy.GetStream(D3DMesh::eStreamPositions)->IsCompressed());
        for (const int s : {D3DMesh::eStreamNormals, D3DMesh::eStreamBlendWeights, D3DMesh::eStreamUV1,
                            D3DMesh::eStreamTangents})
            EXPECT_EQ(copy.GetStream(s)->IsCompressed(), compressed) << s;
        for (const StreamCheck& c : kChecks) {
            const std::vector<float> a = Floats(original.GetStream(c.stream), c.slot);
            const std::vector<float> b = Floats(copy.GetStream(c.stream), c.slot);
            ASSERT_EQ(a.size(), b.size()) << c.stream;
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], compressed ? 2e-3f : 0.0f)
                    << compressed << " stream " << c.stream << " " << i;
        }
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamNormals)->mType, eVertexStream_Normal);
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamUV1)->mType, eVertexStream_TexCoord);
        // Weights decode to a triple summing to one.
        const std::vector<float> w =
            Floats(copy.GetStream(D3DMesh::eStreamBlendWeights), eVertexSlot_BlendWeights);
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
    }
}

// Writing rebuilds the stream bits from the buffers; a blend-weight stream makes the mesh deformable;
// a box within [-0.25, 0.25] gives the range [-0.5, 0.5].
TEST_F(Meshes, FlagsAndPositionRange) {
    D3DMesh original;
    BuildMesh(original, false);
    for (const int s : {D3DMesh::eStreamNormals, D3DMesh::eStreamBlendWeights, D3DMesh::eStreamUV1,
                        D3DMesh::eStreamTangents})
        original.SetStream(s, nullptr);
    original.mFlags.mFlags |= D3DMesh::eHasColorStream | D3DMesh::eHasInterleavedStream;
    original.mBoundingBox = BoundingBox(Vector3(-0.25f, -0.1f, 0), Vector3(0.25f, 0.2f, 0.1f));
    D3DMesh copy;
    ASSERT_TRUE(Read(WriteDescribedChecked(original), copy));
    EXPECT_EQ(copy.mFlags.mFlags, D3DMesh::eIsManualSort | D3DMesh::eHasIndexBuffer | D3DMesh::eHasPosStream);
    EXPECT_EQ(copy.GetRangeMin(), -0.5f);
    EXPECT_EQ(copy.GetRangeMax(), 0.5f);

    D3DMesh weighted;
    BuildMesh(weighted, false);
    D3DMesh weightedCopy;
    ASSERT_TRUE(Read(WriteDescribedChecked(weighted), weightedCopy));
    EXPECT_TRUE(weightedCopy.mFlags.mFlags & D3DMesh::eDeformable);
    EXPECT_EQ(weightedCopy.GetRangeMax(), float(kSide - 1));
}

// The version of a written grid mesh replaced: it follows the name, the first 12 after "grid.d3dmesh".
bool SetStoredVersion(std::vector<uint8_t>& bytes, uint8_t version) {
    const std::string name = "grid.d3dmesh";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    if (at == bytes.end())
        return false;
    const uint8_t twelve[4] = {12, 0, 0, 0};
    const auto stored = std::search(at + name.size(), bytes.end(), twelve, twelve + 4);
    if (stored == bytes.end())
        return false;
    *stored = version;
    return true;
}

// A version-9 mesh gets the default formats: positions three floats at offset 0 whatever the file said;
// from version 10 on the stored formats hold.
TEST_F(Meshes, OldMeshesGetDefaultFormats) {
    D3DMesh original;
    BuildMesh(original, false);
    original.GetStream(D3DMesh::eStreamPositions)->SetComponent(eVertexSlot_Position, 0, 2, eVTypeFloat);
    const std::vector<uint8_t> written = WriteDescribedChecked(original);
    for (const uint8_t version : {uint8_t(9), uint8_t(10)}) {
        std::vector<uint8_t> bytes = written;
        ASSERT_TRUE(SetStoredVersion(bytes, version));
        D3DMesh copy;
        ASSERT_TRUE(Read(bytes, copy)) << int(version);
        EXPECT_EQ(copy.mVersion, version);
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamPositions)->mVertexComponents[eVertexSlot_Position],
                  (C3VertexComponent{0, version == 9 ? 3 : 2, eVTypeFloat}))
            << int(version);
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamUV1)->mVertexComponents[eVertexSlot_TexCoord0],
                  (C3VertexComponent{0, 2, eVTypeFloat}));
    }
}

// An old mesh whose vertices are smaller than the format its streams get (positions of 8 bytes, where
// the old format is three floats) is refused with one console error and keeps no buffer: whatever drew
// them would read past every vertex. Version 10 keeps the format it stored and reads.
TEST_F(Meshes, OldStreamsTooSmallForTheirFormatFail) {
    D3DMesh original;
    BuildMesh(original, false);
    original.SetStream(D3DMesh::eStreamPositions, FloatStream(eVertexSlot_Position, 2, Position));
    const std::vector<uint8_t> written = WriteDescribedChecked(original);
    for (const uint8_t version : {uint8_t(9), uint8_t(10)}) {
        std::vector<uint8_t> bytes = written;
        ASSERT_TRUE(SetStoredVersion(bytes, version));
        D3DMesh copy;
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        EXPECT_EQ(Read(bytes, copy), version == 10) << int(version);
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), version == 10 ? 0u : 1u) << int(version);
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamPositions) != nullptr, version == 10) << int(version);
        EXPECT_EQ(copy.GetIndexBuffer() != nullptr, version == 10) << int(version);
    }
}

// Old meshes describe their streams with formats that mean nothing: compressed normals and tangents are
// still predicted from the positions as three floats a vertex.
TEST_F(Meshes, OldMeshesPredictFromDefaultFormats) {
    D3DMesh original;
    BuildMesh(original, true);
    std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    ASSERT_TRUE(original.GetStream(D3DMesh::eStreamNormals)->IsCompressed());
    ASSERT_TRUE(SetStoredVersion(bytes, 9));
    // The position members: kVerts vertices of 12 bytes, then (after the size of the slots' block) slot
    // 0 as offset 0 and 3 floats: say 2 floats.
    const int32_t members[] = {kVerts, 12, eVertexStream_Other, 0, eVertexUsage_Static};
    const int32_t slot0[] = {0, 3, eVTypeFloat};
    const auto bytesOf = [](const auto& words) { return reinterpret_cast<const uint8_t*>(words); };
    const auto positions =
        std::search(bytes.begin(), bytes.end(), bytesOf(members), bytesOf(members) + sizeof members);
    ASSERT_NE(positions, bytes.end());
    const auto slot =
        std::search(positions + sizeof members, bytes.end(), bytesOf(slot0), bytesOf(slot0) + sizeof slot0);
    ASSERT_EQ(slot - positions, ptrdiff_t(sizeof members + 4));
    slot[4] = 2;
    D3DMesh copy;
    ASSERT_TRUE(Read(bytes, copy));
    EXPECT_TRUE(copy.GetStream(D3DMesh::eStreamNormals)->IsCompressed());
    const std::vector<float> a = Floats(original.GetStream(D3DMesh::eStreamNormals), eVertexSlot_Normal);
    const std::vector<float> b = Floats(copy.GetStream(D3DMesh::eStreamNormals), eVertexSlot_Normal);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 2e-3f) << i;
}

// The property set of a mesh name is built once, with the visibility key and the texture keys; the
// second mesh of that name uses it and adds nothing.
TEST_F(Meshes, PropertySetOncePerName) {
    D3DMesh original;
    BuildMesh(original, false);
    D3DMesh::Texture& diffuse = original.mTextures[0].PushBackDefault();
    diffuse.mName = Handle<C3Texture>(String("wood.d3dtx"));
    original.mTextures[1].PushBackDefault().mName = Handle<C3Texture>(String("light.d3dtx"));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    D3DMesh first;
    ASSERT_TRUE(Read(bytes, first));
    PropertySet* const set = static_cast<PropertySet*>(first.GetMeshProperties().GetObject());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(first.GetPropertyKeyPrefix(), Symbol("Mesh grid"));
    bool visible = false;
    EXPECT_TRUE(set->GetKeyValue(Symbol("Mesh grid - Visible"), visible));
    EXPECT_TRUE(visible);
    float alpha = 0.0f;
    EXPECT_TRUE(set->GetKeyValue(Symbol("wood - Alpha"), alpha));
    EXPECT_EQ(alpha, 1.0f);
    int32_t size = 0;
    EXPECT_TRUE(set->GetKeyValue(Symbol("wood - Render Size"), size));
    EXPECT_EQ(size, 512);
    BlendMode mode;
    EXPECT_TRUE(set->GetKeyValue(Symbol("wood - Alpha Mode"), mode));
    EXPECT_EQ(mode.mVal, eBlendModeDefault);
    EXPECT_FALSE(set->ExistKey(Symbol("light - Texture"), false)); // the light map slot has no keys
    const int keys = set->GetNumKeys(false);
    set->RemoveKey(Symbol("wood - Rotate"));
    D3DMesh second;
    ASSERT_TRUE(Read(bytes, second));
    EXPECT_EQ(second.GetMeshProperties().GetObject(), set);
    EXPECT_EQ(set->GetNumKeys(false), keys - 1);
}

// Damaged files fail cleanly: every prefix, and every byte changed, reads without over-reads (the
// sanitizer build checks), hangs or over-allocation; a failed read keeps no buffer.
TEST_F(Meshes, DamagedFilesFailCleanly) {
    for (const bool compressed : {false, true}) {
        D3DMesh original;
        BuildMesh(original, compressed);
        const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
        for (size_t cut = 0; cut < bytes.size(); cut += 3) {
            D3DMesh copy;
            EXPECT_FALSE(Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), copy)) << cut;
            EXPECT_EQ(copy.GetIndexBuffer(), nullptr) << cut;
            EXPECT_EQ(copy.GetStream(D3DMesh::eStreamPositions), nullptr) << cut;
        }
        // A compressed file holds the plain position stream too: one pass over it covers both forms.
        for (size_t at = 0; compressed && at < bytes.size(); ++at)
            for (const uint8_t value : {uint8_t(0xFF), uint8_t(0x00)}) {
                std::vector<uint8_t> damaged = bytes;
                damaged[at] = value;
                D3DMesh copy;
                if (!Read(damaged, copy)) {
                    EXPECT_EQ(copy.GetIndexBuffer(), nullptr) << at;
                }
            }
    }
}

// Predictions refuse triangles that leave the indices or name vertices beyond the positions, before
// reading any of them.
TEST_F(Meshes, PredictionsCheckTriangles) {
    D3DMesh mesh;
    D3DMesh::TriangleSet& set = mesh.mTriangleSets.PushBackDefault();
    const float positions[4 * 3] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    struct Case {
        int32_t start;
        int32_t primitives;
        int32_t numVerts;
        bool ok;
    };
    const Case cases[] = {
        {0, 2, 4, true}, {3, 2, 4, false}, {-3, 1, 4, false}, {0, -1, 4, false}, {0, 2, 3, false},
    };
    for (const Case& c : cases) {
        set.mStartIndex = c.start;
        set.mNumPrimitives = c.primitives;
        std::vector<float> predictions;
        EXPECT_EQ(mesh.PredictNormals(positions, 12, indices, 6, c.numVerts, predictions), c.ok) << c.start;
        EXPECT_EQ(predictions.size(), c.ok ? size_t(c.numVerts) * 2 : 0u);
    }
    // A flat quad predicts +z for every vertex: angles (0, 0).
    set.mStartIndex = 0;
    set.mNumPrimitives = 2;
    std::vector<float> predictions;
    ASSERT_TRUE(mesh.PredictNormals(positions, 12, indices, 6, 4, predictions));
    for (const float angle : predictions)
        EXPECT_EQ(angle, 0.0f);
}

// A read mesh with animated vertices keeps their undeformed positions and normals; a count beyond the
// vertices is refused rather than allocated.
TEST_F(Meshes, BaseSamplesOfAnimatedVertices) {
    D3DMesh original;
    BuildMesh(original, false);
    original.mAnimatedVertexCount = 4;
    D3DMesh copy;
    ASSERT_TRUE(Read(WriteDescribedChecked(original), copy));
    ASSERT_TRUE(copy.GetAnimatedPositionSamples());
    ASSERT_TRUE(copy.GetAnimatedNormalSamples());
    ASSERT_EQ(copy.GetAnimatedPositionSamples()->GetNumSamples(), 4);
    const Vector3* const p = copy.GetAnimatedPositionSamples()->GetSample(3);
    EXPECT_EQ(p->x, Position(3, 0));
    EXPECT_EQ(p->z, Position(3, 2));
    EXPECT_EQ(copy.GetAnimatedNormalSamples()->GetSample(2)->z, Normal(2, 2));

    original.mAnimatedVertexCount = kVerts + 1;
    D3DMesh refused;
    EXPECT_FALSE(Read(WriteDescribedChecked(original), refused));
    EXPECT_EQ(refused.GetStream(D3DMesh::eStreamPositions), nullptr);
}

// Positions and normals stored with a fourth element (a w, or the padding of packed normals) give their
// first three elements to the base samples, as three-element ones do.
TEST_F(Meshes, BaseSamplesOfFourElementAttributes) {
    D3DMesh original;
    BuildMesh(original, false);
    original.mAnimatedVertexCount = 5;
    original.SetStream(D3DMesh::eStreamPositions, FloatStream(eVertexSlot_Position, 4, PositionWithW));
    original.SetStream(D3DMesh::eStreamNormals, FloatStream(eVertexSlot_Normal, 4, PaddedNormal));
    D3DMesh copy;
    ASSERT_TRUE(Read(WriteDescribedChecked(original), copy));
    ASSERT_TRUE(copy.GetAnimatedPositionSamples());
    ASSERT_TRUE(copy.GetAnimatedNormalSamples());
    ASSERT_EQ(copy.GetAnimatedPositionSamples()->GetNumSamples(), 5);
    ASSERT_EQ(copy.GetAnimatedNormalSamples()->GetNumSamples(), 5);
    for (const int v : {0, 2, 4}) {
        const Vector3* const p = copy.GetAnimatedPositionSamples()->GetSample(v);
        const Vector3* const n = copy.GetAnimatedNormalSamples()->GetSample(v);
        EXPECT_EQ(*p, Vector3(Position(v, 0), Position(v, 1), Position(v, 2))) << v;
        EXPECT_EQ(*n, Vector3(Normal(v, 0), Normal(v, 1), Normal(v, 2))) << v;
    }
}

// Meshes with animated vertices keep their position, normal and tangent data as stored (vertex animation
// rewrites them in that layout); other meshes and other streams take the device's types.
TEST_F(Meshes, AnimatedVertexDataKeepStoredTypes) {
    struct Case {
        int32_t animated;
        int stream;
        int32_t slot;
        bool kept;
    };
    const Case cases[] = {
        {4, D3DMesh::eStreamPositions, eVertexSlot_Position, true},
        {4, D3DMesh::eStreamNormals, eVertexSlot_Normal, true},
        {4, D3DMesh::eStreamTangents, eVertexSlot_Tangent, true},
        {4, D3DMesh::eStreamSmoothNormals, eVertexSlot_SmoothNormal, false},
        {0, D3DMesh::eStreamNormals, eVertexSlot_Normal, false},
    };
    for (const Case& c : cases) {
        D3DMesh original;
        BuildMesh(original, false);
        original.mAnimatedVertexCount = c.animated;
        C3VertexBuffer* const bytes = new C3VertexBuffer;
        bytes->Create(kVerts, 4, eVertexStream_Other, eVertexUsage_Static);
        bytes->SetComponent(c.slot, 0, 4, eVTypeS8N);
        ASSERT_TRUE(bytes->Lock(false));
        std::memset(bytes->GetLockedData(), 0x40, kVerts * 4);
        bytes->Unlock();
        original.SetStream(c.stream, bytes);
        ASSERT_NE(RenderDevice::GetVertexType(eVTypeS8N), eVTypeS8N); // the device converts them
        D3DMesh copy;
        ASSERT_TRUE(Read(WriteDescribedChecked(original), copy)) << c.stream;
        const C3VertexBuffer* const read = copy.GetStream(c.stream);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->mVertexComponents[c.slot].mType == eVTypeS8N, c.kept)
            << c.stream << " " << c.animated;
        EXPECT_EQ(read->mVertSize == 4, c.kept) << c.stream << " " << c.animated;
    }
}

// Positions stored compressed go through the installed decoder; without one they are refused and the
// stream stays in step after their bytes.
bool RawFloatPositions(BitBuffer& bits, int32_t numVerts, float* out, uint32_t stride) {
    for (int32_t v = 0; v < numVerts; ++v)
        for (int e = 0; e < 3; ++e)
            reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(out) + size_t(v) * stride)[e] =
                bits.ReadFloat();
    return !bits.HasOverrun();
}

TEST_F(Meshes, CompressedPositionsUseTheInstalledDecoder) {
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("p.bin", &bytes),
                                    MetaStream::eMetaStream_Write));
        s.SetWriteEnciphered(false);
        int32_t size = 3 * 12;
        s.Serialize(size);
        for (int i = 0; i < 9; ++i) {
            float f = float(i) + 0.5f;
            s.Serialize(f);
        }
        int32_t after = 77;
        s.Serialize(after);
        ASSERT_TRUE(s.Close());
    }
    for (const bool installed : {false, true}) {
        SetCompressedPositionDecoder(installed ? RawFloatPositions : nullptr);
        MetaStream s;
        ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("p.bin", bytes),
                                    MetaStream::eMetaStream_Read));
        C3VertexBuffer b;
        b.mNumVerts = 3;
        b.mVertSize = 40; // whatever the members say, the buffer holds three floats a vertex
        b.mFlags = C3VertexBuffer::kFlagCompressed;
        EXPECT_EQ(b.SerializeCompressedData(s, eVertexSlot_Position, nullptr, 0, -1), installed);
        int32_t after = 0;
        s.Serialize(after);
        EXPECT_EQ(after, 77);
        if (installed) {
            EXPECT_EQ(b.mVertSize, 12);
            const std::vector<float> p = Floats(&b, eVertexSlot_Position);
            EXPECT_EQ(p[2 * 4 + 2], 8.5f);
        } else {
            EXPECT_EQ(b.mNumVerts, 0);
        }
    }
    SetCompressedPositionDecoder(nullptr);
}

// Queries: the vertex count, the buffer of each attribute (an interleaved stream first), the mean alpha
// of the colour stream, vertex animations by name and key names.
TEST_F(Meshes, Queries) {
    D3DMesh mesh;
    BuildMesh(mesh, false);
    EXPECT_EQ(mesh.GetVertexCount(), kVerts);
    EXPECT_EQ(mesh.GetComponentBuffer(eVertexSlot_Normal), mesh.GetStream(D3DMesh::eStreamNormals));
    EXPECT_FALSE(mesh.HasComponent(eVertexSlot_Color0));
    EXPECT_EQ(mesh.GetAverageVertexAlpha(), 0.0f);
    C3VertexBuffer* const colours = new C3VertexBuffer;
    colours->Create(2, 4, eVertexStream_Color, eVertexUsage_Static);
    colours->SetComponent(eVertexSlot_Color0, 0, 4, eVTypeU8N);
    ASSERT_TRUE(colours->Lock(false));
    const uint8_t bytes[8] = {1, 2, 3, 255, 4, 5, 6, 0};
    std::memcpy(colours->GetLockedData(), bytes, sizeof bytes);
    colours->Unlock();
    mesh.SetStream(D3DMesh::eStreamColors, colours);
    EXPECT_TRUE(mesh.HasComponent(eVertexSlot_Color0));
    EXPECT_FLOAT_EQ(mesh.GetAverageVertexAlpha(), 0.5f);
    C3VertexBuffer* const interleaved = FloatStream(eVertexSlot_Normal, 3, Normal);
    mesh.SetStream(D3DMesh::eStreamInterleaved, interleaved);
    EXPECT_EQ(mesh.GetComponentBuffer(eVertexSlot_Normal), interleaved);
    EXPECT_EQ(mesh.GetComponentBuffer(eVertexSlot_Position), mesh.GetStream(D3DMesh::eStreamPositions));
    mesh.mVertexAnimations.PushBackDefault().mName = Symbol("blink");
    EXPECT_EQ(mesh.FindVertexAnimation(Symbol("blink")), &mesh.mVertexAnimations[0]);
    EXPECT_EQ(mesh.FindVertexAnimation(Symbol("wink")), nullptr);
    EXPECT_EQ(MakeKeySymbol(Symbol("Mesh grid"), "Visible"), Symbol("Mesh grid - Visible"));
    mesh.ReleaseBuffers();
    EXPECT_EQ(mesh.GetStream(D3DMesh::eStreamColors), nullptr);
    EXPECT_EQ(mesh.GetIndexBuffer(), nullptr);
}

} // namespace
} // namespace cvtest
