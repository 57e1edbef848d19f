// Meshes: construction, the stream table, buffer ownership and the queries.
#include "render/D3DMesh.h"

#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMeshStreams.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>

namespace {

// Rows are indexed directly by D3DMesh::Stream, so they must stay in that enum's order, which
// differs from the order of the flag bits: eHasSmoothNormStream is 0x8, yet its row is number 10.
// The four UV rows share one component type and are told apart by their slot.
constexpr D3DMeshStreamInfo kStreams[D3DMesh::kStreamCount] = {
    {D3DMesh::eHasPosStream, eVertexStream_Position, eVertexSlot_Position, true},
    {D3DMesh::eHasNormStream, eVertexStream_Normal, eVertexSlot_Normal, true},
    {D3DMesh::eHasBlendWeightStream, eVertexStream_BlendWeight, eVertexSlot_BlendWeights, true},
    {D3DMesh::eHasBlendIdxStream, eVertexStream_BlendIndex, eVertexSlot_BlendIndices, false},
    {D3DMesh::eHasUV1Stream, eVertexStream_TexCoord, eVertexSlot_TexCoord0, true},
    {D3DMesh::eHasUV2Stream, eVertexStream_TexCoord, eVertexSlot_TexCoord1, true},
    {D3DMesh::eHasUV3Stream, eVertexStream_TexCoord, eVertexSlot_TexCoord2, true},
    {D3DMesh::eHasUV4Stream, eVertexStream_TexCoord, eVertexSlot_TexCoord3, true},
    {D3DMesh::eHasTangentStream, eVertexStream_Normal, eVertexSlot_Tangent, true},
    {D3DMesh::eHasColorStream, eVertexStream_Color, eVertexSlot_Color0, false},
    {D3DMesh::eHasSmoothNormStream, eVertexStream_Normal, eVertexSlot_SmoothNormal, false},
    {D3DMesh::eHasAuxStream, kKeepType, eVertexSlot_Color1, false},
    {D3DMesh::eHasInterleavedStream, kKeepType, kAnySlot, false},
    {D3DMesh::eHasSoftwareSkinningStream, kKeepType, kAnySlot, false},
};

// The alpha byte of a colour: the fourth byte of the vertex.
constexpr int kAlphaByte = 3;
constexpr float kByteScale = 1.0f / 255.0f;
// The position range always covers at least [-0.5, 0.5].
constexpr float kMinPositionExtent = 0.5f;

} // namespace

const D3DMeshStreamInfo& GetMeshStreamInfo(int32_t stream) {
    // There is no range check here: the caller must pass 0 to kStreamCount - 1.
    return kStreams[stream];
}

// The reverse lookup, slot to stream: eVertexSlot_TexCoord1 gives 5, which is eStreamUV2. A slot
// that no row names gives -1, so callers must test the result before indexing with it.
int32_t GetMeshStreamOfSlot(int32_t slot) {
    for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s)
        if (kStreams[s].mSlot == slot)
            return s;
    return -1;
}

D3DMesh::TriangleSet::TriangleSet() {
    mFlags.mFlags = eFlagReceiveShadows | eFlagCastShadows;
    // -1 marks a texture slot as unused; 0 would already be a valid array index.
    for (int32_t& index : mTxIndex)
        index = -1;
}

D3DMesh::D3DMesh() {
    mFlags.mFlags = eIsManualSort;
}

D3DMesh::~D3DMesh() {
    // The body runs before any member is destroyed, so the callbacks still see a whole mesh.
    ReleaseBuffers();
}

C3VertexBuffer* D3DMesh::GetStream(int32_t stream) const {
    return stream >= 0 && stream < kStreamCount ? mpStreams[stream] : nullptr;
}

void D3DMesh::SetIndexBuffer(C3IndexBuffer* buffer) {
    // Setting the buffer that is already held must not delete it, or the mesh would keep a
    // dangling pointer.
    if (buffer != mpIndexBuffer)
        delete mpIndexBuffer;
    mpIndexBuffer = buffer;
}

void D3DMesh::SetStream(int32_t stream, C3VertexBuffer* buffer) {
    // With an index out of range the buffer is neither stored nor deleted, so it stays with the
    // caller.
    if (stream < 0 || stream >= kStreamCount)
        return;
    if (buffer != mpStreams[stream])
        delete mpStreams[stream];
    mpStreams[stream] = buffer;
}

void D3DMesh::ReleaseBuffers() {
    // A callback may let go of what it holds of the buffers: it hears of them while they still exist.
    mReleaseCallbacks.Call(this, GetMetaClassDescription<D3DMesh>());
    // The destructor calls this again after an explicit release; with the list emptied, no
    // callback is told twice.
    mReleaseCallbacks.Clear();
    SetIndexBuffer(nullptr);
    for (int32_t s = 0; s < kStreamCount; ++s)
        SetStream(s, nullptr);
}

int32_t D3DMesh::GetVertexCount() const {
    if (const C3VertexBuffer* const b = mpStreams[eStreamInterleaved])
        return b->mNumVerts;
    if (const C3VertexBuffer* const b = mpStreams[eStreamPositions])
        return b->mNumVerts;
    return 0;
}

int32_t D3DMesh::GetLargestStreamVertexCount() const {
    int32_t most = 0;
    for (const C3VertexBuffer* const b : mpStreams)
        if (b)
            most = std::max(most, b->mNumVerts);
    return most;
}

C3VertexBuffer* D3DMesh::GetComponentBuffer(int32_t slot) const {
    if (slot < 0 || slot >= kVertexSlotCount)
        return nullptr;
    const int32_t own = GetMeshStreamOfSlot(slot);
    // The order is the priority: a component found in the interleaved buffer hides one in the
    // software-skinning buffer, and both come before the slot's own stream.
    C3VertexBuffer* const candidates[] = {mpStreams[eStreamInterleaved], mpStreams[eStreamSoftwareSkinning],
                                          own >= 0 ? mpStreams[own] : nullptr};
    // A buffer being there is not enough: it must also describe this component, otherwise the
    // search goes on.
    for (C3VertexBuffer* const b : candidates)
        if (b && b->mVertexComponents[slot].mType != eVTypeNone)
            return b;
    return nullptr;
}

bool D3DMesh::HasComponent(int32_t slot) const {
    return GetComponentBuffer(slot) != nullptr;
}

double D3DMesh::GetVertexAlphaSum() const {
    C3VertexBuffer* const colours = mpStreams[eStreamColors];
    // Lock comes last, so each earlier exit leaves the buffer unlocked. A vertex of 3 bytes or
    // fewer has no alpha byte to read.
    if (!colours || colours->mNumVerts <= 0 || colours->mVertSize <= kAlphaByte || !colours->Lock(true))
        return 0.0;
    const uint8_t* const data = static_cast<const uint8_t*>(colours->GetLockedData());
    double sum = 0.0;
    // With 4-byte vertices, the alpha of vertex 2 is at 2 * 4 + 3 = 11. The offset is computed in
    // size_t so that a large buffer can't overflow 32 bits. Null data leaves the sum at 0 but
    // still reaches Unlock.
    for (int32_t v = 0; data && v < colours->mNumVerts; ++v)
        sum += data[size_t(v) * size_t(colours->mVertSize) + kAlphaByte];
    colours->Unlock();
    return sum * kByteScale;
}

float D3DMesh::GetAverageVertexAlpha() const {
    const C3VertexBuffer* const colours = mpStreams[eStreamColors];
    // The count is tested here as well because it is the divisor below.
    if (!colours || colours->mNumVerts <= 0)
        return 0.0f;
    return float(GetVertexAlphaSum() / colours->mNumVerts);
}

D3DMesh::VertexAnimation* D3DMesh::FindVertexAnimation(const Symbol& name) {
    // The first of several equal names wins. The result points into the array, so it is good only
    // while the array is not resized.
    for (VertexAnimation& a : mVertexAnimations)
        if (a.mName == name)
            return &a;
    return nullptr;
}

Symbol MakeKeySymbol(const Symbol& prefix, const char* suffix) {
    Symbol key = prefix;
    key.Concat(" - ");
    key.Concat(suffix);
    return key;
}

Symbol D3DMesh::MakeKey(const char* suffix) const {
    return MakeKeySymbol(mPropertyKeyPrefix, suffix);
}

void D3DMesh::ComputeRange() {
    const Vector3& lo = mBoundingBox.mMin;
    const Vector3& hi = mBoundingBox.mMax;
    // One range serves all three axes. A box from (-2, 0, 0) to (0.25, 0.1, 0.3) gives -2 and 0.5:
    // the minimum comes from the box, the maximum from the fixed extent.
    mRangeMin = std::min({lo.x, lo.y, lo.z, -kMinPositionExtent});
    mRangeMax = std::max({hi.x, hi.y, hi.z, kMinPositionExtent});
}
