// Reading and writing meshes: the members, then the index buffer and the vertex streams in file order,
// plain or compressed, with the predictions compressed normals and tangents are coded against; the
// formats old meshes lack; the property set and base samples a read mesh builds.
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/D3DMeshStreams.h"
#include "render/RenderMetaTypes.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kChannel = "Render";

// Every stream flag (the bits a writer rebuilds from the buffers it has).
constexpr uint32_t kIndexAndStreamFlags =
    D3DMesh::eHasIndexBuffer | D3DMesh::eHasPosStream | D3DMesh::eHasNormStream |
    D3DMesh::eHasSmoothNormStream | D3DMesh::eHasBlendWeightStream | D3DMesh::eHasBlendIdxStream |
    D3DMesh::eHasUV1Stream | D3DMesh::eHasUV2Stream | D3DMesh::eHasUV3Stream | D3DMesh::eHasUV4Stream |
    D3DMesh::eHasTangentStream | D3DMesh::eHasColorStream | D3DMesh::eHasColor2Stream |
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

// What the stream section keeps while it runs: the indices and the float copies of positions, normals
// and first texture coordinates that predictions are built from.
struct SectionState {
    std::vector<uint8_t> mIndexBytes;
    bool mbIndices16 = false;
    std::vector<float> mPositions; // 3 a vertex
    std::vector<float> mNormals;   // 3 a vertex
    std::vector<float> mTexCoords; // 2 a vertex
    int32_t mPositionCount = -1;   // the position stream's vertices, once it was transferred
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

// The predictions of a normal or tangent stream over the position stream's vertices; false when the
// sources are missing, too short, or the triangles leave them.
bool BuildPredictions(const D3DMesh& mesh, const SectionState& st, int32_t stream, std::vector<float>& out) {
    const int32_t n = st.mPositionCount;
    if (n < 0 || !st.mbIndices16 || st.mPositions.size() < size_t(n) * kTriple)
        return false;
    const uint16_t* const indices = reinterpret_cast<const uint16_t*>(st.mIndexBytes.data());
    const int32_t numIndices = int32_t(st.mIndexBytes.size() / sizeof(uint16_t));
    std::vector<uint16_t> aligned(indices, indices + numIndices);
    if (stream == D3DMesh::eStreamNormals)
        return mesh.PredictNormals(st.mPositions.data(), kTriple * sizeof(float), aligned.data(), numIndices,
                                   n, out);
    if (st.mNormals.size() < size_t(n) * kTriple || st.mTexCoords.size() < size_t(n) * kPair)
        return false;
    return mesh.PredictTangents(st.mPositions.data(), kTriple * sizeof(float), st.mNormals.data(),
                                kTriple * sizeof(float), st.mTexCoords.data(), kPair * sizeof(float),
                                aligned.data(), numIndices, n, out);
}

bool IsDirectionStream(int32_t stream) {
    return stream == D3DMesh::eStreamNormals || stream == D3DMesh::eStreamTangents;
}

// The streams a mesh with animated vertices keeps in their stored form.
bool IsAnimatedStream(int32_t stream) {
    return stream == D3DMesh::eStreamPositions || IsDirectionStream(stream);
}

// Old meshes' formats mean nothing: each stream gets its default as soon as it is read, so that the
// predictions of later streams read its floats.
void AssignOldFormat(C3VertexBuffer& b, int32_t stream) {
    for (const DefaultFormat& f : kOldFormats)
        if (f.mStream == stream)
            b.SetComponent(f.mSlot, 0, f.mCount, f.mType);
}

} // namespace

// Reaches the mesh's private parts for the stream section.
struct D3DMeshAccess {
    static bool IndexSection(D3DMesh& mesh, MetaStream& stream, SectionState& st);
    static bool VertexStream(D3DMesh& mesh, MetaStream& stream, int32_t s, SectionState& st);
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
    if (!PerformMetaSerialize(stream, ib, GetMetaClassDescription<C3IndexBuffer>()))
        return false;
    if (stream.IsRead()) {
        if (!ib->SerializeData(stream, &st.mIndexBytes))
            return false;
    } else {
        if (!ib->SerializeData(stream, nullptr))
            return false;
        st.mIndexBytes = IndexBytes(*ib);
    }
    st.mbIndices16 = ib->mFormat == C3IndexBuffer::kFormatIndex16;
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
    if (!PerformMetaSerialize(stream, b, GetMetaClassDescription<C3VertexBuffer>()))
        return false;
    if (stream.IsRead() && info.mType != kKeepType)
        b->mType = info.mType;

    bool ok;
    if (b->IsCompressed()) {
        if (!info.mbCompressible) {
            // The stored length of such data is unknown: the rest of the file cannot be found.
            ConsoleLine(eConsoleError, kChannel)
                << "mesh stream " << s << " claims a compressed form it has not";
            stream.SetError();
            return false;
        }
        if (stream.IsRead() && directions && !BuildPredictions(mesh, st, s, predictions)) {
            ConsoleLine(eConsoleError, kChannel) << "mesh triangles cannot predict compressed stream " << s;
            return false;
        }
        ok = b->SerializeCompressedData(stream, info.mSlot, predictions.data(),
                                        int32_t(predictions.size() / kPair), st.mPositionCount);
    } else {
        // Vertex animation moves the stored positions, normals and tangents of its vertices in place.
        const bool animated = stream.IsRead() && mesh.mAnimatedVertexCount > 0 && IsAnimatedStream(s);
        ok = b->SerializeData(stream,
                              animated ? C3VertexBuffer::eKeepStoredForm : C3VertexBuffer::eConvertForDevice);
    }
    if (!ok)
        return false;
    if (stream.IsRead() && mesh.mVersion < D3DMesh::kFirstVersionWithFormats)
        AssignOldFormat(*b, s);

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

bool D3DMesh::Serialize(D3DMesh& mesh, MetaStream& stream) {
    const bool reading = stream.IsRead();
    if (!reading) {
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
        return false;
    mesh.ComputePositionRange();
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
    if (!ok) {
        ConsoleLine(eConsoleError, kChannel) << "mesh \"" << mesh.mName << "\" refused: damaged stream data";
        mesh.ReleaseBuffers();
        return false;
    }
    if (mesh.mAnimatedVertexCount < 0 || mesh.mAnimatedVertexCount > mesh.GetLargestStreamVertexCount()) {
        ConsoleLine(eConsoleError, kChannel)
            << "mesh \"" << mesh.mName << "\" refused: more animated vertices than vertices";
        mesh.ReleaseBuffers();
        return false;
    }
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->LoadHeartbeat(false);
    mesh.BuildPropertySet();
    mesh.BuildBaseSamples();
    return true;
}
