// What a mesh read is checked for and what a mesh does with its records: every count, index, range and
// reference of a file set out of range fails the read with one console error and leaves nothing
// behind; 32-bit indices; normals need positions; the release callbacks, the texture visit, the
// operations and object functions of the mesh's descriptions; the mesh handle; the triangle set's
// run-time words; texture records' names; the written version and the range; the last of two subgroups
// of one name.
#include "tests/render/RenderTestSupport.h"

#include "tests/object/StreamTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ByteOrder.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaObjectFunctions.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

class MeshLoadChecks : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    }
};

constexpr int32_t kVerts = 4;
constexpr int32_t kIndices = 6;

C3VertexBuffer* Stream(int32_t slot, int32_t count, const float* values) {
    C3VertexBuffer* const b = new C3VertexBuffer;
    b->Create(kVerts, count * 4, eVertexStream_Other, eVertexUsage_Static);
    b->SetComponent(slot, 0, count, eVTypeFloat);
    EXPECT_TRUE(b->Lock(false));
    std::memcpy(b->GetLockedData(), values, size_t(kVerts) * size_t(count) * sizeof(float));
    b->Unlock();
    return b;
}

constexpr float kPositions[kVerts * 3] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
constexpr float kNormals[kVerts * 3] = {0, 0, 1, 0, 0, 1, 0.6f, 0, 0.8f, 0, 0.6f, 0.8f};

// A quad of two triangles with one texture, a bone palette and a local transform its set names;
// `format` 101 or 102.
void BuildQuad(D3DMesh& mesh, int32_t format, bool normals = true) {
    mesh.mName = "quad.d3dmesh";
    mesh.mTextures[0].PushBackDefault().mName = Handle<C3Texture>(String("quad.d3dtx"));
    mesh.mBonePalettes.PushBackDefault().PushBackDefault().mBoneName = Symbol("root");
    mesh.mLocalTransformPalettes.PushBackDefault().PushBackDefault();
    D3DMesh::TriangleSet& set = mesh.mTriangleSets.PushBackDefault();
    set.mNumPrimitives = 2;
    set.mMaxVertIndex = kVerts - 1;
    set.mTxIndex[0] = 0;
    set.mBonePaletteIndex = 0;
    set.mLocalTransformPaletteIndex = 0;
    set.mLocalTransformIndex = 0;
    C3IndexBuffer* const ib = new C3IndexBuffer;
    ib->Create(kIndices, format, 0);
    EXPECT_TRUE(ib->Lock());
    const uint32_t indices[kIndices] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < kIndices; ++i) {
        if (format == C3IndexBuffer::kFormatIndex32)
            StoreLE32(static_cast<uint8_t*>(ib->GetLockedData()) + 4 * i, indices[i]);
        else
            StoreLE16(static_cast<uint8_t*>(ib->GetLockedData()) + 2 * i, uint16_t(indices[i]));
    }
    ib->Unlock();
    mesh.SetIndexBuffer(ib);
    mesh.SetStream(D3DMesh::eStreamPositions, Stream(eVertexSlot_Position, 3, kPositions));
    if (normals)
        mesh.SetStream(D3DMesh::eStreamNormals, Stream(eVertexSlot_Normal, 3, kNormals));
}

// A read of the bytes: whether it succeeded, and how many console errors it gave (-1 when the stream
// could not even be opened).
struct ReadResult {
    bool mbRead = false;
    int mErrors = -1;
};
ReadResult ReadCounted(std::vector<uint8_t> bytes, D3DMesh& mesh) {
    MetaStream s;
    if (!OpenRead(s, bytes))
        return {};
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    ReadResult r;
    r.mbRead = PerformMetaSerialize(s, &mesh, GetMetaClassDescription<D3DMesh>());
    r.mErrors = int(ConsoleBase::Get().CountErrorsSince(mark));
    return r;
}

void ExpectNothingKept(const D3DMesh& mesh, const std::string& what) {
    EXPECT_EQ(mesh.GetIndexBuffer(), nullptr) << what;
    for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s)
        EXPECT_EQ(mesh.GetStream(s), nullptr) << what << " stream " << s;
    EXPECT_EQ(mesh.mTriangleSets.GetSize(), 0) << what;
    EXPECT_EQ(mesh.mTextures[0].GetSize(), 0) << what;
    EXPECT_EQ(mesh.GetMeshProperties().GetHandleObjectInfo(), nullptr) << what;
    EXPECT_FALSE(mesh.GetAnimatedPositionSamples()) << what;
}

// Where a run of 32-bit words lies in the bytes (the first place), or npos.
size_t Find(const std::vector<uint8_t>& bytes, std::initializer_list<int32_t> words) {
    std::vector<uint8_t> pattern;
    for (const int32_t w : words) {
        uint8_t le[4];
        StoreLE32(le, uint32_t(w));
        pattern.insert(pattern.end(), le, le + 4);
    }
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

// Every count, index, range and reference of a mesh file set out of range, for 16- and 32-bit indices:
// the read fails with exactly one console error and keeps no buffer, set, texture record, property set
// or samples; huge counts allocate nothing for data the file does not hold (the sanitizer build checks).
TEST_F(MeshLoadChecks, DamagedFieldsFailWithOneError) {
    for (const int32_t format : {C3IndexBuffer::kFormatIndex16, C3IndexBuffer::kFormatIndex32}) {
        D3DMesh original;
        BuildQuad(original, format);
        const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
        D3DMesh intact;
        ASSERT_TRUE(ReadCounted(bytes, intact).mbRead);

        // The set: flags, bone palette, local-transform palette and index, min, max, start, triangles.
        const size_t set = Find(bytes, {0x180, 0, 0, 0, 0, kVerts - 1, 0, 2});
        // The set's texture of each slot: slot 0 names texture 0, the others none.
        const size_t txIndex = Find(bytes, {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
        // The index buffer's members (format, count, flags, usage), then its data.
        const size_t ib = Find(bytes, {format, kIndices, 0, 0});
        const size_t lastIndex = ib + 16 + (format == C3IndexBuffer::kFormatIndex32 ? 20 : 10);
        // The position stream's members (count, stride, kind, flags, usage).
        const size_t positions = Find(bytes, {kVerts, 12, eVertexStream_Other, 0, 0});
        ASSERT_NE(set, std::string::npos);
        ASSERT_NE(txIndex, std::string::npos);
        ASSERT_NE(ib, std::string::npos);
        ASSERT_NE(positions, std::string::npos);

        struct Case {
            const char* what;
            size_t at;
            uint32_t value;
            bool narrow; // a 16-bit value
        };
        const Case cases[] = {
            {"index count huge", ib + 4, 0x7FFFFFFF, false},
            {"index count negative", ib + 4, 0xFFFFFFFF, false},
            {"index count beyond the data", ib + 4, kIndices + 2, false},
            {"index format unknown", ib, 103, false},
            {"index beyond the vertices", lastIndex, kVerts, format == C3IndexBuffer::kFormatIndex16},
            {"index far beyond the vertices", lastIndex, 0xFFFF, format == C3IndexBuffer::kFormatIndex16},
            {"vertex count huge", positions, 0x7FFFFFFF, false},
            {"vertex count negative", positions, 0xFFFFFFFF, false},
            {"vertices of 0 bytes", positions + 4, 0, false},
            {"vertex stride huge", positions + 4, 0x40000000, false},
            {"triangles past the indices", set + 28, 3, false},
            {"triangles negative", set + 28, 0xFFFFFFFF, false},
            {"start past the indices", set + 24, kIndices, false},
            {"start negative", set + 24, 0xFFFFFFFD, false},
            {"start and count overflowing", set + 24, 0x7FFFFFFF, false},
            {"bone palette missing", set + 4, 1, false},
            {"local-transform palette missing", set + 8, 1, false},
            {"local transform missing", set + 12, 1, false},
            {"texture missing from its slot", txIndex, 1, false},
            {"texture of an empty slot", txIndex + 4, 0, false},
        };
        for (const Case& c : cases) {
            const std::string what =
                std::string(c.what) + (format == C3IndexBuffer::kFormatIndex16 ? " (16)" : " (32)");
            std::vector<uint8_t> damaged = bytes;
            if (c.narrow)
                StoreLE16(&damaged[c.at], uint16_t(c.value));
            else
                StoreLE32(&damaged[c.at], c.value);
            D3DMesh mesh;
            const ReadResult r = ReadCounted(damaged, mesh);
            EXPECT_FALSE(r.mbRead) << what;
            EXPECT_EQ(r.mErrors, 1) << what;
            ExpectNothingKept(mesh, what);
        }
        // Cut anywhere: one error, nothing kept (cuts inside the stream's own header leave no stream to
        // read from).
        size_t readCuts = 0;
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            D3DMesh mesh;
            const ReadResult r = ReadCounted(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), mesh);
            if (r.mErrors < 0)
                continue;
            ++readCuts;
            EXPECT_FALSE(r.mbRead) << cut;
            EXPECT_EQ(r.mErrors, 1) << cut;
            ExpectNothingKept(mesh, "cut at " + std::to_string(cut));
        }
        EXPECT_GT(readCuts, bytes.size() - ib);
    }
}

std::vector<uint32_t> Indices32(C3IndexBuffer* ib) {
    std::vector<uint32_t> out(size_t(ib->mNumIndicies));
    EXPECT_TRUE(ib->Lock());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = ib->mFormat == C3IndexBuffer::kFormatIndex32
                     ? LoadLE32(static_cast<const uint8_t*>(ib->GetLockedData()) + 4 * i)
                     : LoadLE16(static_cast<const uint8_t*>(ib->GetLockedData()) + 2 * i);
    ib->Unlock();
    return out;
}

// 32-bit indices (format 102) are stored 4 bytes each and read back so; compressed normals are predicted
// from them as from 16-bit ones.
TEST_F(MeshLoadChecks, ThirtyTwoBitIndices) {
    for (const bool compressed : {false, true}) {
        D3DMesh original;
        BuildQuad(original, C3IndexBuffer::kFormatIndex32);
        if (compressed)
            original.GetStream(D3DMesh::eStreamNormals)->mFlags |= C3VertexBuffer::kFlagCompressed;
        const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
        D3DMesh copy;
        ASSERT_TRUE(ReadCounted(bytes, copy).mbRead) << compressed;
        ASSERT_NE(copy.GetIndexBuffer(), nullptr);
        EXPECT_EQ(copy.GetIndexBuffer()->mFormat, C3IndexBuffer::kFormatIndex32);
        EXPECT_EQ(copy.GetIndexBuffer()->GetBytesPerIndex(), 4);
        EXPECT_EQ(Indices32(copy.GetIndexBuffer()), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(copy.GetStream(D3DMesh::eStreamNormals)->IsCompressed(), compressed);
        std::vector<float> normals(kVerts * 3);
        ASSERT_TRUE(copy.GetStream(D3DMesh::eStreamNormals)
                        ->ReadComponentFloats(normals.data(), 12, kVerts, eVertexSlot_Normal));
        for (int i = 0; i < kVerts * 3; ++i)
            EXPECT_NEAR(normals[size_t(i)], kNormals[i], compressed ? 2e-3f : 0.0f) << i;
    }
}

// Normals and tangents are coded against and drawn over the positions: a file with either and no
// position stream is refused with one error.
TEST_F(MeshLoadChecks, NormalsWithoutPositionsFail) {
    for (const int stream : {D3DMesh::eStreamNormals, D3DMesh::eStreamTangents}) {
        D3DMesh original;
        original.mName = "flat.d3dmesh";
        original.SetStream(
            stream, Stream(stream == D3DMesh::eStreamNormals ? eVertexSlot_Normal : eVertexSlot_Tangent, 3,
                           kNormals));
        D3DMesh copy;
        const ReadResult r = ReadCounted(WriteDescribedChecked(original), copy);
        EXPECT_FALSE(r.mbRead) << stream;
        EXPECT_EQ(r.mErrors, 1) << stream;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mText,
                  "mesh \"flat.d3dmesh\" in test.bin refused: normals or tangents without positions");
        ExpectNothingKept(copy, "normals alone");
    }
}

// Reading a mesh again starts from nothing: a stream of the earlier read that the file lacks is gone
// (the release callbacks hear of it first), and the lists are the file's alone.
TEST_F(MeshLoadChecks, ReadingAgainStartsWithoutBuffers) {
    D3DMesh plain;
    BuildQuad(plain, C3IndexBuffer::kFormatIndex16, false);
    const std::vector<uint8_t> withoutNormals = WriteDescribedChecked(plain);
    D3DMesh mesh;
    BuildQuad(mesh, C3IndexBuffer::kFormatIndex16);
    static int sReleased = 0;
    sReleased = 0;
    mesh.GetReleaseCallbacks().Add(NewCallback(+[](D3DMesh*) { ++sReleased; }));
    ASSERT_TRUE(ReadCounted(withoutNormals, mesh).mbRead);
    EXPECT_EQ(sReleased, 1);
    EXPECT_EQ(mesh.mTriangleSets.GetSize(), 1);
    EXPECT_EQ(mesh.mTextures[0].GetSize(), 1);
    EXPECT_EQ(mesh.GetStream(D3DMesh::eStreamNormals), nullptr);
    EXPECT_NE(mesh.GetStream(D3DMesh::eStreamPositions), nullptr);
}

// Each release callback is called once, with the mesh, while every buffer still exists; then the
// buffers go. Deleting the mesh afterwards calls nobody again.
TEST_F(MeshLoadChecks, ReleaseCallbacksOnceBeforeTheBuffers) {
    static int sCalls = 0;
    static bool sBuffersThere = false;
    static D3DMesh* sMesh = nullptr;
    sCalls = 0;
    {
        D3DMesh mesh;
        BuildQuad(mesh, C3IndexBuffer::kFormatIndex16);
        sMesh = &mesh;
        const auto heard = +[](D3DMesh* m) {
            ++sCalls;
            sBuffersThere = m == sMesh && m->GetIndexBuffer() && m->GetStream(D3DMesh::eStreamPositions) &&
                            m->GetStream(D3DMesh::eStreamNormals);
        };
        mesh.GetReleaseCallbacks().Add(NewCallback(heard));
        mesh.GetReleaseCallbacks().Add(NewCallback(heard));
    }
    EXPECT_EQ(sCalls, 2);
    EXPECT_TRUE(sBuffersThere);

    sCalls = 0;
    {
        D3DMesh mesh;
        BuildQuad(mesh, C3IndexBuffer::kFormatIndex16);
        sMesh = &mesh;
        mesh.GetReleaseCallbacks().Add(NewCallback(+[](D3DMesh*) { ++sCalls; }));
        mesh.ReleaseBuffers();
        EXPECT_EQ(mesh.GetIndexBuffer(), nullptr);
    }
    EXPECT_EQ(sCalls, 1);
}

// The handle visit reaches every texture record that names a texture, slot by slot, records in order;
// the mesh's operation 54 answers 1.
TEST_F(MeshLoadChecks, VisitReachesTheTexturesOfEverySlot) {
    D3DMesh mesh;
    const struct {
        int slot;
        const char* name; // null: an empty handle
    } records[] = {
        {10, "last.d3dtx"}, {0, "first.d3dtx"}, {3, nullptr}, {3, "third.d3dtx"}, {0, "second.d3dtx"}};
    for (const auto& r : records) {
        D3DMesh::Texture& t = mesh.mTextures[r.slot].PushBackDefault();
        if (r.name)
            t.mName = Handle<C3Texture>(String(r.name));
    }
    std::vector<std::string> visited;
    mesh.ForEachTextureHandle(
        [&](Handle<C3Texture>& handle) { visited.push_back(handle.GetObjectName().c_str()); });
    EXPECT_EQ(visited,
              (std::vector<std::string>{"first.d3dtx", "second.d3dtx", "third.d3dtx", "last.d3dtx"}));
    float value = 0.5f;
    EXPECT_EQ(
        RunMetaOperation(&mesh, GetMetaClassDescription<D3DMesh>(), nullptr, eMetaOp_VisitHandles, &value),
        eMetaOp_Succeed);
}

// The descriptions' operations and object functions: meshes and textures are never copied by reflection
// (a copy would share device buffers and callbacks); their records are.
TEST_F(MeshLoadChecks, OperationsAndObjectFunctions) {
    struct Case {
        MetaClassDescription* d;
        std::vector<int32_t> operations;
    };
    const Case cases[] = {
        {GetMetaClassDescription<D3DMesh>(),
         {eMetaOp_Lock, eMetaOp_Unlock, eMetaOp_SetObjectInfo, eMetaOp_Serialize, eMetaOp_VisitHandles}},
        {GetMetaClassDescription<D3DMesh::TriangleSet>(), {eMetaOp_Serialize}},
        {GetMetaClassDescription<D3DMesh::Texture>(), {eMetaOp_Serialize}},
        {GetMetaClassDescription<C3Texture>(),
         {eMetaOp_SetObjectName, eMetaOp_GetLength, eMetaOp_PlayOnController, eMetaOp_SetObjectInfo,
          eMetaOp_Serialize}},
    };
    for (const Case& c : cases) {
        int count = 0;
        for (const MetaOperation* op = c.d->mpFirstOperation; op; op = op->mpNext)
            ++count;
        EXPECT_EQ(count, int(c.operations.size())) << c.d->GetTypeName().View();
        for (const int32_t id : c.operations)
            EXPECT_NE(c.d->GetOperation(id), nullptr) << c.d->GetTypeName().View() << " " << id;
    }
    EXPECT_EQ(GetMetaClassDescription<D3DMesh>()->mpVTable->CopyConstruct, nullptr);
    EXPECT_EQ(GetMetaClassDescription<C3Texture>()->mpVTable->CopyConstruct, nullptr);
    EXPECT_NE(GetMetaClassDescription<D3DMesh>()->mpVTable->New, nullptr);

    // Plain records are made with their defaults and copied word for word.
    MetaClassDescription* const local = GetMetaClassDescription<D3DMesh::LocalTransformEntry>();
    EXPECT_EQ(local->mpVTable, &MetaPlainValueFunctions<D3DMesh::LocalTransformEntry>::kTable);
    void* const made = local->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<D3DMesh::LocalTransformEntry*>(made)->mCameraFacingType, -1);
    GlobalHeap::Free(made);

    // A texture record copied holds its own reference to the texture's cache record.
    D3DMesh::Texture texture;
    texture.mName = Handle<C3Texture>(String("wood.d3dtx"));
    texture.mNameSymbol = Symbol("wood");
    HandleObjectInfo* const record = texture.mName.GetHandleObjectInfo();
    ASSERT_NE(record, nullptr);
    const int32_t handles = record->mHandleCount;
    alignas(D3DMesh::Texture) unsigned char storage[sizeof(D3DMesh::Texture)];
    GetMetaClassDescription<D3DMesh::Texture>()->CopyConstruct(storage, &texture);
    D3DMesh::Texture& copy = *reinterpret_cast<D3DMesh::Texture*>(storage);
    EXPECT_EQ(record->mHandleCount, handles + 1);
    EXPECT_EQ(copy.mNameSymbol, Symbol("wood"));
    GetMetaClassDescription<D3DMesh::Texture>()->Destroy(storage);
    EXPECT_EQ(record->mHandleCount, handles);
}

// A mesh reports its memory to its cache record only once it has buffers: the device memory of its
// index and vertex buffers.
TEST_F(MeshLoadChecks, MemoryReport) {
    const Handle<D3DMesh> handle(String("memory.d3dmesh"));
    HandleObjectInfo* const info = handle.GetHandleObjectInfo();
    ASSERT_NE(info, nullptr);
    D3DMesh empty;
    RunMetaOperation(&empty, GetMetaClassDescription<D3DMesh>(), nullptr, eMetaOp_SetObjectInfo, info);
    EXPECT_EQ(info->mMemoryKB, 0);
    EXPECT_EQ(info->mGraphicsMemoryKB, 0);
    D3DMesh quad;
    BuildQuad(quad, C3IndexBuffer::kFormatIndex16);
    RunMetaOperation(&quad, GetMetaClassDescription<D3DMesh>(), nullptr, eMetaOp_SetObjectInfo, info);
    EXPECT_EQ(info->mGraphicsMemoryKB, 1); // 12 + 48 + 48 bytes round up to one KB
    EXPECT_GE(info->mMemoryKB, 1);
}

// The mesh handle binds the names it reads as meshes, whatever their extension.
TEST_F(MeshLoadChecks, MeshHandleBindsMeshes) {
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        ASSERT_TRUE(OpenWrite(s, bytes, Format::Plain));
        String name("wood.d3dtx");
        s.SerializeString(name);
        ASSERT_TRUE(s.Close());
    }
    MetaStream s;
    ASSERT_TRUE(OpenRead(s, bytes));
    Handle<D3DMesh> handle;
    ASSERT_TRUE(PerformMetaSerialize(s, &handle, GetMetaClassDescription<Handle<D3DMesh>>()));
    ASSERT_NE(handle.GetHandleObjectInfo(), nullptr);
    EXPECT_EQ(handle.GetHandleObjectInfo()->mpObjDescription, GetMetaClassDescription<D3DMesh>());
    EXPECT_EQ(GetMetaClassDescription<Handle<D3DMesh>>()->mFlags & ~uint32_t(eMetaFlag_Initialized),
              0x20004u);

    // Converting from a name binds a mesh too; the handle answers the nine operations of handles.
    MetaClassDescription* const d = GetMetaClassDescription<Handle<D3DMesh>>();
    String rock("rock.d3dtx");
    MetaConvertFrom from{&rock, GetMetaClassDescription<String>()};
    Handle<D3DMesh> converted;
    EXPECT_EQ(RunMetaOperation(&converted, d, nullptr, eMetaOp_ConvertFrom, &from), eMetaOp_Succeed);
    ASSERT_NE(converted.GetHandleObjectInfo(), nullptr);
    EXPECT_EQ(converted.GetHandleObjectInfo()->mpObjDescription, GetMetaClassDescription<D3DMesh>());
    EXPECT_EQ(converted.GetObjectName(), "rock.d3dtx");
    int operations = 0;
    for (const MetaOperation* op = d->mpFirstOperation; op; op = op->mpNext)
        ++operations;
    EXPECT_EQ(operations, 9);
    EXPECT_NE(d->GetOperation(eMetaOp_CreateComputedValue), nullptr);
}

// The triangle set's run-time words (the spherical-normal pivot) start at zero, go with copies and are
// never stored.
TEST_F(MeshLoadChecks, TriangleSetPivotIsNotStored) {
    DCArray<D3DMesh::TriangleSet> sets;
    D3DMesh::TriangleSet& set = sets.PushBackDefault();
    EXPECT_EQ(set.mSphericalNormalPivot, Vector3(0, 0, 0));
    set.mSphericalNormalPivot = Vector3(1.5f, -2.0f, 3.0f);
    set.mfBumpHeight = 0.25f;
    const D3DMesh::TriangleSet copy = set;
    EXPECT_EQ(copy.mSphericalNormalPivot, Vector3(1.5f, -2.0f, 3.0f));
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(sets, ok);
    ASSERT_TRUE(ok);
    DCArray<D3DMesh::TriangleSet> read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0].mfBumpHeight, 0.25f);
    EXPECT_EQ(read[0].mSphericalNormalPivot, Vector3(0, 0, 0));
}

// A texture record read is named by its texture without the extension; a record without a texture by
// the empty Symbol.
TEST_F(MeshLoadChecks, TextureRecordsNamedWithoutExtension) {
    DCArray<D3DMesh::Texture> records;
    records.PushBackDefault().mName = Handle<C3Texture>(String("wood.d3dtx"));
    records.PushBackDefault();
    DCArray<D3DMesh::Texture> read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(records), read));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0].mNameSymbol, Symbol("wood"));
    EXPECT_EQ(read[1].mNameSymbol, Symbol());
}

// Writing stores version 12 and leaves it in the mesh; the range is the bounding box's smallest and
// largest coordinate, at least -0.5 and 0.5, in the written mesh and in the one read.
TEST_F(MeshLoadChecks, VersionAndRange) {
    struct Case {
        BoundingBox mBox;
        float mMin;
        float mMax;
    };
    const Case cases[] = {
        {BoundingBox(Vector3(-0.25f, -0.4f, 0), Vector3(0.1f, 0.2f, 0.3f)), -0.5f, 0.5f},
        {BoundingBox(Vector3(-2, 0, 0), Vector3(0, 3, 1)), -2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        D3DMesh mesh;
        mesh.mName = "range.d3dmesh";
        mesh.mVersion = 7;
        mesh.mBoundingBox = c.mBox;
        const std::vector<uint8_t> bytes = WriteDescribedChecked(mesh);
        EXPECT_EQ(mesh.mVersion, 12);
        EXPECT_EQ(mesh.GetRangeMin(), c.mMin);
        EXPECT_EQ(mesh.GetRangeMax(), c.mMax);
        D3DMesh read;
        ASSERT_TRUE(ReadDescribed(bytes, read));
        EXPECT_EQ(read.mVersion, 12);
        EXPECT_EQ(read.GetRangeMin(), c.mMin);
        EXPECT_EQ(read.GetRangeMax(), c.mMax);
    }
}

// A subgroup key read twice keeps the later subgroup alone: its weights and vertex indices are not
// merged with the earlier one's.
TEST_F(MeshLoadChecks, LastOfTwoSubgroupsOfOneName) {
    D3DMesh::AnimatedVertexGroupEntry group;
    D3DMesh::AnimatedVertexSubGroupEntry& a = group.mSubEntries[Symbol("a")];
    a.mResourceGroupMembership[Symbol("early")] = 1.0f;
    a.mVertexIndices.PushBack(1);
    a.mVertexIndices.PushBack(2);
    D3DMesh::AnimatedVertexSubGroupEntry& b = group.mSubEntries[Symbol("b")];
    b.mResourceGroupMembership[Symbol("late")] = 2.0f;
    b.mVertexIndices.PushBack(3);
    b.mNumVertices = 1;
    bool ok = false;
    std::vector<uint8_t> bytes = WriteDescribed(group, ok);
    ASSERT_TRUE(ok);
    uint8_t keyB[8];
    StoreLE64(keyB, Symbol("b").GetCRC());
    const auto at = std::search(bytes.begin(), bytes.end(), keyB, keyB + 8);
    ASSERT_NE(at, bytes.end());
    StoreLE64(&*at, Symbol("a").GetCRC());
    D3DMesh::AnimatedVertexGroupEntry read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.mSubEntries.size(), 1u);
    const D3DMesh::AnimatedVertexSubGroupEntry& kept = read.mSubEntries[Symbol("a")];
    EXPECT_EQ(kept.mResourceGroupMembership.size(), 1u);
    EXPECT_EQ(kept.mResourceGroupMembership.count(Symbol("late")), 1u);
    EXPECT_EQ(std::vector<int32_t>(kept.mVertexIndices.begin(), kept.mVertexIndices.end()),
              (std::vector<int32_t>{3}));
    EXPECT_EQ(kept.mNumVertices, 1);
}

} // namespace
} // namespace cvtest
