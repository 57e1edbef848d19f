// Reading and writing meshes: the members, then the index buffer and the vertex streams in file order,
// plain or compressed, with the predictions compressed normals and tangents are coded against; the
// formats old meshes lack; the checks of what a read gave (indices, triangle ranges, references); the
// property set and samples a read mesh builds.
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/D3DMeshStreams.h"
#include "render/RenderChannel.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Every stream flag (the bits a writer rebuilds from the buffers it has).
constexpr uint32_t kIndexAndStreamFlags =
    D3DMesh::eHasIndexBuffer | D3DMesh::eHasPosStream | D3DMesh::eHasNormStream |
    D3DMesh::eHasSmoothNormStream | D3DMesh::eHasBlendWeightStream | D3DMesh::eHasBlendIdxStream |
    D3DMesh::eHasUV1Stream | D3DMesh::eHasUV2Stream | D3DMesh::eHasUV3Stream | D3DMesh::eHasUV4Stream |
    D3DMesh::eHasTangentStream | D3DMesh::eHasColorStream | D3DMesh::eHasAuxStream |
    D3DMesh::eHasInterleavedStream | D3DMesh::eHasSoftwareSkinningStream;

constexpr int32_t kTriple = 3;
constexpr int32_t kPair = 2;

// The formats meshes older than version 10 do not store: per stream (slot, count, type).
struct DefaultFormat {
    int32_t mStream;
    int32_t mSlot;
    int32_t mCount;
    int32_t mType;
};
constexpr DefaultFormat kOldFormats[] = {
    {D3DMesh::eStreamPositions, eVertexSlot_Position, 3, eVTypeFloat},
    {D3DMesh::eStreamNormals, eVertexSlot_Normal, 3, eVTypeFloat},
    {D3DMesh::eStreamSmoothNormals, eVertexSlot_SmoothNormal, 3, eVTypeFloat},
    {D3DMesh::eStreamTangents, eVertexSlot_Tangent, 3, eVTypeFloat},
    {D3DMesh::eStreamBlendWeights, eVertexSlot_BlendWeights, 3, eVTypeFloat},
    {D3DMesh::eStreamBlendIndices, eVertexSlot_BlendIndices, 4, eVTypeU8},
    {D3DMesh::eStreamUV1, eVertexSlot_TexCoord0, 2, eVTypeFloat},
    {D3DMesh::eStreamUV2, eVertexSlot_TexCoord1, 2, eVTypeFloat},
    {D3DMesh::eStreamUV3, eVertexSlot_TexCoord2, 2, eVTypeFloat},
    {D3DMesh::eStreamUV4, eVertexSlot_TexCoord3, 2, eVTypeFloat},
    {D3DMesh::eStreamColors, eVertexSlot_Color0, 4, eVTypeU8N},
};

// What the stream section keeps while it runs: the indices (widened to 32 bits) and the float copies of
// positions, normals and first texture coordinates that predictions are built from; the fault of a
// failed read.
struct SectionState {
    std::vector<uint32_t> mIndices;
    std::vector<float> mPositions; // 3 a vertex
    std::vector<float> mNormals;   // 3 a vertex
    std::vector<float> mTexCoords; // 2 a vertex
    int32_t mPositionCount = -1;   // the position stream's vertices, once it was transferred
    const char* mpWhy = nullptr;
};

// `floats` elements of the slot for every vertex, packed; empty when the slot cannot be read.
std::vector<float> SlotFloats(C3VertexBuffer& b, int32_t slot, int32_t floats) {
    std::vector<float> packed;
    const C3VertexComponent c = b.mVertexComponents[slot];
    if (b.mNumVerts <= 0 || c.mType == eVTypeNone || c.mCount < floats)
        return packed;
    std::vector<float> wide(size_t(b.mNumVerts) * kMaxVertexElements);
    if (!b.ReadComponentFloats(wide.data(), kMaxVertexElements * sizeof(float), b.mNumVerts, slot))
        return packed;
    packed.resize(size_t(b.mNumVerts) * size_t(floats));
    for (int32_t v = 0; v < b.mNumVerts; ++v)
        std::memcpy(&packed[size_t(v) * size_t(floats)], &wide[size_t(v) * kMaxVertexElements],
                    size_t(floats) * sizeof(float));
    return packed;
}

// Index data as 32-bit values, whatever its format: 2 or 4 little-endian bytes an index.
std::vector<uint32_t> WidenIndices(const std::vector<uint8_t>& bytes, int32_t format) {
    const bool wide = format == C3IndexBuffer::kFormatIndex32;
    const size_t size = wide ? sizeof(uint32_t) : sizeof(uint16_t);
    std::vector<uint32_t> indices(bytes.size() / size);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? LoadLE32(&bytes[i * size]) : LoadLE16(&bytes[i * size]);
    return indices;
}

std::vector<uint8_t> IndexBytes(C3IndexBuffer& ib) {
    std::vector<uint8_t> bytes;
    if (ib.mNumIndicies <= 0 || !ib.Lock())
        return bytes;
    if (const void* const data = ib.GetLockedData()) {
        bytes.resize(size_t(ib.mNumIndicies) * size_t(ib.GetBytesPerIndex()));
        std::memcpy(bytes.data(), data, bytes.size());
    }
    ib.Unlock();
    return bytes;
}

// The predictions of a normal or tangent stream, one a vertex the indices count in (the interleaved
// stream's vertices, else the position stream's); false when the sources are missing, too short, or
// the triangles leave them.
bool BuildPredictions(const D3DMesh& mesh, const SectionState& st, int32_t stream, std::vector<float>& out) {
    const int32_t n = mesh.GetVertexCount();
    if (st.mPositionCount < 0 || st.mPositions.size() < size_t(n) * kTriple)
        return false;
    const int32_t numIndices = int32_t(st.mIndices.size());
    if (stream == D3DMesh::eStreamNormals)
        return mesh.PredictNormals(st.mPositions.data(), kTriple * sizeof(float), st.mIndices.data(),
                                   numIndices, n, out);
    if (st.mNormals.size() < size_t(n) * kTriple || st.mTexCoords.size() < size_t(n) * kPair)
        return false;
    return mesh.PredictTangents(st.mPositions.data(), kTriple * sizeof(float), st.mNormals.data(),
                                kTriple * sizeof(float), st.mTexCoords.data(), kPair * sizeof(float),
                                st.mIndices.data(), numIndices, n, out);
}

bool IsDirectionStream(int32_t stream) {
    return stream == D3DMesh::eStreamNormals || stream == D3DMesh::eStreamTangents;
}

// The streams a mesh with animated vertices keeps in their stored form.
bool IsAnimatedStream(int32_t stream) {
    return stream == D3DMesh::eStreamPositions || IsDirectionStream(stream);
}

// The streams drawn vertex by vertex beside the positions: an index must name a vertex of each. (What
// the auxiliary and software-skinning streams hold is not indexed by the triangles.)
bool IsIndexedStream(int32_t stream) {
    return stream != D3DMesh::eStreamAux && stream != D3DMesh::eStreamSoftwareSkinning;
}

// Old meshes' formats mean nothing: each stream gets its default as soon as it is read, so that the
// predictions of later streams read its floats. False when the stream's vertices are too small to hold
// their default (whatever draws them would read past each vertex, and past the last).
bool AssignOldFormat(C3VertexBuffer& b, int32_t stream) {
    for (const DefaultFormat& f : kOldFormats) {
        if (f.mStream != stream)
            continue;
        const uint32_t bytes = b.SetComponent(f.mSlot, 0, f.mCount, f.mType);
        if (b.mNumVerts > 0 && int64_t(bytes) > int64_t(b.mVertSize))
            return false;
    }
    return true;
}

// Whether a stored index names an element of a list of `size` (negative indices name none).
bool IsNoneOrWithin(int32_t index, int32_t size) {
    return index < 0 || index < size;
}

} // namespace

// Reaches the mesh's private parts for the stream section and the checks of a read.
struct D3DMeshAccess {
    static bool IndexSection(D3DMesh& mesh, MetaStream& stream, SectionState& st);
    static bool VertexStream(D3DMesh& mesh, MetaStream& stream, int32_t s, SectionState& st);
    static const char* CheckRead(const D3DMesh& mesh, const SectionState& st);
    static void ForgetMembers(D3DMesh& mesh);
    static bool Refuse(D3DMesh& mesh, MetaStream& stream, uint64_t consoleMark, const char* why);
};

bool D3DMeshAccess::IndexSection(D3DMesh& mesh, MetaStream& stream, SectionState& st) {
    if ((mesh.mFlags.mFlags & D3DMesh::eHasIndexBuffer) && !mesh.mpIndexBuffer)
        mesh.mpIndexBuffer = new C3IndexBuffer;
    C3IndexBuffer* const ib = mesh.mpIndexBuffer;
    if (!ib)
        return true;
    // A stream we cannot code goes plain: members never promise data the file does not hold.
    if (stream.IsWrite() && ib->IsCompressed() && !ib->CanWriteCompressed())
        ib->mFlags &= ~C3IndexBuffer::kFlagCompressed;
    if (!PerformMetaSerialize(stream, ib, GetMetaClassDescription<C3IndexBuffer>())) {
        st.mpWhy = "the index buffer's description cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (stream.IsRead()) {
        if (!ib->SerializeData(stream, &bytes, &st.mpWhy))
            return false;
    } else {
        if (!ib->SerializeData(stream, nullptr))
            return false;
        bytes = IndexBytes(*ib);
    }
    st.mIndices = WidenIndices(bytes, ib->mFormat);
    return true;
}

bool D3DMeshAccess::VertexStream(D3DMesh& mesh, MetaStream& stream, int32_t s, SectionState& st) {
    const D3DMeshStreamInfo& info = GetMeshStreamInfo(s);
    if ((mesh.mFlags.mFlags & info.mFlag) && !mesh.mpStreams[s])
        mesh.mpStreams[s] = new C3VertexBuffer;
    C3VertexBuffer* const b = mesh.mpStreams[s];
    if (!b)
        return true;

    std::vector<float> predictions;
    const bool directions = IsDirectionStream(s);
    if (stream.IsWrite() && b->IsCompressed()) {
        const bool predicted = !directions || BuildPredictions(mesh, st, s, predictions);
        if (!info.mbCompressible || !predicted ||
            !b->CanWriteCompressed(info.mSlot, predictions.data(), int32_t(predictions.size() / kPair)))
            b->mFlags &= ~C3VertexBuffer::kFlagCompressed;
    }
    if (!PerformMetaSerialize(stream, b, GetMetaClassDescription<C3VertexBuffer>())) {
        st.mpWhy = "a vertex buffer's description cannot be read";
        return false;
    }
    if (stream.IsRead() && info.mType != kKeepType)
        b->mType = info.mType;
    // Normals and tangents are coded against, and drawn over, the positions.
    if (stream.IsRead() && directions && !mesh.mpStreams[D3DMesh::eStreamPositions]) {
        st.mpWhy = "normals or tangents without positions";
        stream.SetError();
        return false;
    }

    bool ok;
    if (b->IsCompressed()) {
        if (!info.mbCompressible) {
            // The stored length of such data is unknown: the rest of the file cannot be found.
            st.mpWhy = "a vertex stream claims a compressed form it has not";
            stream.SetError();
            return false;
        }
        if (stream.IsRead() && directions && !BuildPredictions(mesh, st, s, predictions)) {
            st.mpWhy = "the triangles cannot predict a compressed normal or tangent stream";
            stream.SetError();
            return false;
        }
        ok = b->SerializeCompressedData(stream, info.mSlot, predictions.data(),
                                        int32_t(predictions.size() / kPair), st.mPositionCount, &st.mpWhy);
    } else {
        // Vertex animation moves the stored positions, normals and tangents of its vertices in place.
        const bool animated = stream.IsRead() && mesh.mAnimatedVertexCount > 0 && IsAnimatedStream(s);
        ok = b->SerializeData(stream,
                              animated ? C3VertexBuffer::eKeepStoredForm : C3VertexBuffer::eConvertForDevice,
                              &st.mpWhy);
    }
    if (!ok)
        return false;
    if (stream.IsRead() && mesh.mVersion < D3DMesh::kFirstVersionWithFormats && !AssignOldFormat(*b, s)) {
        st.mpWhy = "an old stream's vertices are too small for its format";
        return false;
    }

    // The sources of later predictions.
    if (s == D3DMesh::eStreamPositions) {
        st.mPositions = SlotFloats(*b, eVertexSlot_Position, kTriple);
        st.mPositionCount = b->mNumVerts;
    } else if (s == D3DMesh::eStreamNormals) {
        st.mNormals = SlotFloats(*b, eVertexSlot_Normal, kTriple);
    } else if (s == D3DMesh::eStreamUV1) {
        st.mTexCoords = SlotFloats(*b, eVertexSlot_TexCoord0, kPair);
    }
    return true;
}

const char* D3DMeshAccess::CheckRead(const D3DMesh& mesh, const SectionState& st) {
    // An index must name a vertex of every stream drawn vertex by vertex.
    int64_t vertices = mesh.GetVertexCount();
    for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s)
        if (const C3VertexBuffer* const b = mesh.mpStreams[s]; b && b->mNumVerts > 0 && IsIndexedStream(s))
            vertices = std::min<int64_t>(vertices, b->mNumVerts);
    for (const uint32_t index : st.mIndices)
        if (int64_t(index) >= vertices)
            return "an index names a vertex the streams do not hold";

    const int64_t numIndices = int64_t(st.mIndices.size());
    for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets) {
        const int64_t end = int64_t(set.mStartIndex) + 3 * int64_t(set.mNumPrimitives);
        if (set.mStartIndex < 0 || set.mNumPrimitives < 0 || end > numIndices)
            return "a triangle set's triangles lie outside the indices";
        for (int32_t slot = 0; slot < D3DMesh::kTextureSlotCount; ++slot)
            if (!IsNoneOrWithin(set.mTxIndex[slot], mesh.mTextures[slot].GetSize()))
                return "a triangle set names a texture its slot does not hold";
        if (!IsNoneOrWithin(set.mBonePaletteIndex, mesh.mBonePalettes.GetSize()))
            return "a triangle set names a bone palette the mesh does not hold";
        if (!IsNoneOrWithin(set.mLocalTransformPaletteIndex, mesh.mLocalTransformPalettes.GetSize()))
            return "a triangle set names a local-transform palette the mesh does not hold";
        if (set.mLocalTransformPaletteIndex >= 0 &&
            !IsNoneOrWithin(set.mLocalTransformIndex,
                            mesh.mLocalTransformPalettes[set.mLocalTransformPaletteIndex].GetSize()))
            return "a triangle set names a local transform its palette does not hold";
    }
    // The animated-vertex samples are sized by this count.
    if (mesh.mAnimatedVertexCount < 0 || mesh.mAnimatedVertexCount > mesh.GetLargestStreamVertexCount())
        return "more animated vertices than vertices";
    return nullptr;
}

void D3DMeshAccess::ForgetMembers(D3DMesh& mesh) {
    mesh.mVersion = 0;
    mesh.mFlags.mFlags = D3DMesh::eIsManualSort;
    mesh.mBoundingBox = BoundingBox();
    mesh.mBoundingSphere = Sphere();
    mesh.mTriangleSets.Clear();
    mesh.mVertexAnimations.Clear();
    mesh.mBonePalettes.Clear();
    mesh.mSkinningData.Clear();
    mesh.mBoneData.Clear();
    mesh.mLocalTransformPalettes.Clear();
    mesh.mTriangleStripState = 1;
    mesh.mAnimatedVertexCount = 0;
    for (DCArray<D3DMesh::Texture>& slot : mesh.mTextures)
        slot.Clear();
    mesh.mDiffuseScale = mesh.mLightMapScale = mesh.mShadowMapScale = mesh.mDetailScale = Vector2(1.0f, 1.0f);
    mesh.mToolAnimatedVertexEntries.Clear();
    mesh.mToolAnimatedVertexGroupEntries.clear();
    mesh.mToolProps = ToolProps();
    mesh.mRangeMin = mesh.mRangeMax = 0.0f;
}

bool D3DMeshAccess::Refuse(D3DMesh& mesh, MetaStream& stream, uint64_t consoleMark, const char* why) {
    // One report a failed read: a lower layer's, or this one.
    if (ConsoleBase::Get().CountErrorsSince(consoleMark) == 0)
        ConsoleLine(eConsoleError, kRenderChannel)
            << "mesh \"" << mesh.mName << "\" in " << stream.GetFileName() << " refused: " << why;
    stream.SetError();
    mesh.ReleaseBuffers();
    ForgetMembers(mesh);
    return false;
}

bool D3DMesh::Serialize(D3DMesh& mesh, MetaStream& stream) {
    const bool reading = stream.IsRead();
    const uint64_t consoleMark = ConsoleBase::Get().GetTotalLines();
    if (reading) {
        // A mesh read again starts from nothing: no buffer of an earlier read stays behind, and the
        // lists (which reading appends to) hold the file's records alone.
        mesh.ReleaseBuffers();
        D3DMeshAccess::ForgetMembers(mesh);
    } else {
        mesh.mVersion = kCurrentVersion;
        uint32_t flags = mesh.mFlags.mFlags & ~kIndexAndStreamFlags;
        if (mesh.mpIndexBuffer)
            flags |= eHasIndexBuffer;
        for (int32_t s = 0; s < kStreamCount; ++s)
            if (mesh.mpStreams[s])
                flags |= GetMeshStreamInfo(s).mFlag;
        mesh.mFlags.mFlags = flags;
    }
    if (DefaultMetaOperation_Serialize(&mesh, GetMetaClassDescription<D3DMesh>(), nullptr, &stream) ==
            eMetaOp_Fail ||
        stream.HasError())
        return reading && D3DMeshAccess::Refuse(mesh, stream, consoleMark, "its members cannot be read");
    mesh.ComputeRange();
    if (mesh.mFlags.mFlags & eHasBlendWeightStream)
        mesh.mFlags.mFlags |= eDeformable;

    SectionState st;
    bool ok = D3DMeshAccess::IndexSection(mesh, stream, st);
    for (int32_t s = 0; ok && s < kStreamCount; ++s)
        ok = D3DMeshAccess::VertexStream(mesh, stream, s, st);
    ok = ok && !stream.HasError();
    if (!reading)
        return ok;
    // A mesh that did not read whole is not kept half made.
    if (!ok)
        return D3DMeshAccess::Refuse(mesh, stream, consoleMark,
                                     st.mpWhy ? st.mpWhy : "its buffers are cut short");
    if (const char* const why = D3DMeshAccess::CheckRead(mesh, st))
        return D3DMeshAccess::Refuse(mesh, stream, consoleMark, why);
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->LoadHeartbeat(false);
    mesh.CreateMeshProperties();
    mesh.UpdateAnimatedVertexSamples();
    return true;
}
