// Vertex buffers stored compressed: the stored forms of positions, normals, tangents, blend weights and
// texture coordinates decoded into plain float buffers, and written again from them.
#include "foundation/BitBuffer.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "object/MetaStream.h"
#include "render/C3VertexBuffer.h"
#include "render/CompressedPositionDecoder.h"
#include "render/CompressedVertexStreams.h"

#include <cstring>
#include <vector>

namespace {

// Run streams carry two floats a vertex, and both directions meet in that pair form. Reading
// checks the stream's own length against the vertex count, decodes the runs into pairs, widens
// them to what a shader reads and rebuilds the buffer around the result. Writing takes the
// attribute as floats, narrows it to pairs and codes those. Positions go through an installed
// decoder instead and have no way back to the stored form.
constexpr int32_t kPairFloats = 2;
constexpr int32_t kTripleFloats = 3;

// Shared by all buffers. While it is null, position streams are refused, but only after their
// bytes are consumed, so the stream is still at the next item.
CompressedPositionDecodeFn sPositionDecoder = nullptr;

// What a slot's compressed stream holds.
enum class StoredKind { ePositions, eRuns, eUnknown };

// Sets `runKind` only when it answers eRuns; for positions and unknown slots the caller's value
// stays, so callers initialise it first.
StoredKind KindOfSlot(int32_t slot, CompressedRunKind& runKind) {
    switch (slot) {
    case eVertexSlot_Position:
        return StoredKind::ePositions;
    case eVertexSlot_Normal:
    case eVertexSlot_Tangent:
        runKind = eCompressedRun_Directions;
        return StoredKind::eRuns;
    case eVertexSlot_BlendWeights:
        runKind = eCompressedRun_BlendWeights;
        return StoredKind::eRuns;
    case eVertexSlot_TexCoord0:
    case eVertexSlot_TexCoord1:
    case eVertexSlot_TexCoord2:
    case eVertexSlot_TexCoord3:
        runKind = eCompressedRun_TexCoords;
        return StoredKind::eRuns;
    default:
        return StoredKind::eUnknown;
    }
}

// Floats a vertex of the decoded buffer holds in its slot.
int32_t FloatsOf(CompressedRunKind kind) {
    // Also fixes the stride of the rebuilt buffer: 2 floats make 8 bytes a vertex, 3 make 12.
    return kind == eCompressedRun_TexCoords ? kPairFloats : kTripleFloats;
}

// A decoded pair as the buffer keeps it: a direction, three weights summing to 1, or (u, v).
void PairToFloats(CompressedRunKind kind, const float* pair, float* out) {
    if (kind == eCompressedRun_Directions) {
        Vector3 d;
        AnglesToDirection(d, pair[0], pair[1]);
        out[0] = d.x;
        out[1] = d.y;
        out[2] = d.z;
    } else if (kind == eCompressedRun_BlendWeights) {
        out[0] = pair[0];
        out[1] = pair[1];
        // The third weight is not stored: a pair (0.5, 0.3) gives 0.2.
        out[2] = 1.0f - pair[0] - pair[1];
    } else {
        out[0] = pair[0];
        out[1] = pair[1];
    }
}

} // namespace

void SetCompressedPositionDecoder(CompressedPositionDecodeFn decoder) {
    sPositionDecoder = decoder;
}

CompressedPositionDecodeFn GetCompressedPositionDecoder() {
    return sPositionDecoder;
}

bool C3VertexBuffer::SerializeCompressedData(MetaStream& stream, int32_t slot, const float* predictions,
                                             int32_t predictionCount, int32_t knownVertices,
                                             const char** why) {
    CompressedRunKind runKind = eCompressedRun_TexCoords;
    const StoredKind kind = KindOfSlot(slot, runKind);
    // The runs are coded completely before the stream is touched; when coding fails, the && stops
    // and nothing is written.
    if (stream.IsWrite()) {
        CompressedRunStream runs;
        return EncodeCompressedRuns(slot, predictions, predictionCount, runs) &&
               SerializeCompressedRunStream(stream, runs);
    }

    // Every refusal below leaves through here, so a failed read cannot leave the old vertex count
    // or format beside missing data.
    const auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        MakeEmpty();
        return false;
    };
    // The stored form describes its own length: it is read whole first, so that the stream stays in
    // step whatever the members claimed.
    std::vector<float> out;
    if (kind == StoredKind::ePositions) {
        std::vector<uint8_t> bytes;
        int32_t size = 0;
        stream.Serialize(size);
        // The size is checked before anything is allocated from it. The sign test comes first,
        // since the cast would turn -1 into a huge count. A bad size also marks the stream as
        // failed, because the start of the next item can no longer be found.
        if (stream.HasError() || size < 0 || uint32_t(size) > kMaxCompressedStreamBytes ||
            uint64_t(size) > stream.GetRemaining()) {
            stream.SetError();
            return fail("compressed position stream cut short");
        }
        bytes.resize(size_t(size));
        if (stream.ReadData(bytes.data(), bytes.size()) != bytes.size() || stream.HasError())
            return fail("compressed position stream cut short");
        // mNumVerts comes from the members, not from this stream, so it is held against the byte
        // count before 12 bytes a vertex are allocated for it.
        if (mNumVerts < 0 || uint64_t(mNumVerts) > MaxValuesInBits(bytes.size()))
            return fail("more positions than the stream can hold");
        if (!sPositionDecoder)
            return fail("no decoder for compressed positions is installed");
        out.resize(size_t(mNumVerts) * kTripleFloats);
        BitBuffer bits;
        bits.Attach(bytes.data(), uint32_t(bytes.size()));
        // Zero vertices skip the decoder. The overrun test catches a decoder that reports success
        // after reading past the end of the bytes.
        if (mNumVerts > 0 && (!sPositionDecoder(bits, mNumVerts, out.data(), kTripleFloats * sizeof(float)) ||
                              bits.HasOverrun()))
            return fail("damaged compressed position stream");
    } else {
        if (kind == StoredKind::eUnknown) {
            stream.SetError(); // the length of an unknown stored form is unknown
            return fail("this stream kind is never stored compressed");
        }
        CompressedRunStream runs;
        if (!SerializeCompressedRunStream(stream, runs))
            return fail("compressed vertex stream cut short");
        // The ceiling for the vertex count before the arrays are sized. With texture coordinates
        // and 500 known vertices it is at least 500, however few bits the stream has; with -1 only
        // the bits count.
        uint64_t bound = MaxValuesInBits(runs.mBits.size());
        // Texture-coordinate entries may take no bits: the mesh's own vertex count bounds them too.
        if (runKind == eCompressedRun_TexCoords && knownVertices > 0)
            bound = std::max(bound, uint64_t(knownVertices));
        if (mNumVerts < 0 || uint64_t(mNumVerts) > bound)
            return fail("more vertices than the stream can hold");
        // Only directions are coded against predictions, one for each vertex, so a shorter array
        // would be read past its end.
        if (runKind == eCompressedRun_Directions && (!predictions || predictionCount < mNumVerts))
            return fail("predictions do not cover the vertices");
        std::vector<float> pairs(size_t(mNumVerts) * kPairFloats);
        if (!DecodeCompressedRuns(runs, runKind, mNumVerts, predictions, pairs.data()))
            return fail("damaged compressed vertex stream");
        const int32_t floats = FloatsOf(runKind);
        out.resize(size_t(mNumVerts) * size_t(floats));
        for (int32_t v = 0; v < mNumVerts; ++v)
            PairToFloats(runKind, &pairs[size_t(v) * 2], &out[size_t(v) * size_t(floats)]);
    }

    // The buffer holds plain floats in the slot, whatever stride and format the members gave.
    const int32_t floats = kind == StoredKind::ePositions ? kTripleFloats : FloatsOf(runKind);
    // Kept aside because MakeEmpty drops the count. The format is set after MakeEmpty for the same
    // reason: done earlier, it would be wiped.
    const int32_t numVerts = mNumVerts;
    MakeEmpty();
    SetComponent(slot, 0, floats, eVTypeFloat);
    Create(numVerts, floats * int32_t(sizeof(float)), mType, mUsage);
    if (numVerts == 0)
        return true;
    // Create answers true even when the device refuses the buffer, so that failure first shows
    // here.
    if (!Lock(false) || !mpLocked) {
        Unlock();
        return fail("the device vertex buffer cannot be made or locked");
    }
    // `out` has exactly the new buffer's size, vertices x floats, so the copy fills it without a
    // gap.
    std::memcpy(mpLocked, out.data(), out.size() * sizeof(float));
    Unlock();
    return true;
}

// A full trial run whose result is thrown away: it costs as much as the coding itself, and
// SerializeCompressedData codes again.
bool C3VertexBuffer::CanWriteCompressed(int32_t slot, const float* predictions, int32_t predictionCount) {
    CompressedRunStream runs;
    return EncodeCompressedRuns(slot, predictions, predictionCount, runs);
}

bool C3VertexBuffer::EncodeCompressedRuns(int32_t slot, const float* predictions, int32_t predictionCount,
                                          CompressedRunStream& runs) {
    CompressedRunKind runKind = eCompressedRun_TexCoords;
    if (KindOfSlot(slot, runKind) != StoredKind::eRuns || mNumVerts < 0)
        return false;
    // Clears whatever the caller's object held, so an empty buffer yields a default stream and
    // still counts as success.
    runs = CompressedRunStream{};
    if (mNumVerts == 0)
        return true;
    const C3VertexComponent c = mVertexComponents[slot];
    // Two blend weights are enough because reading recomputes the third. Weights (0.5, 0.3, 0.1)
    // therefore come back as about (0.5, 0.3, 0.2): only sets that sum to 1 survive the round
    // trip.
    const int32_t needed = runKind == eCompressedRun_Directions ? kTripleFloats : kPairFloats;
    if (c.mCount < needed ||
        (runKind == eCompressedRun_Directions && (!predictions || predictionCount < mNumVerts)))
        return false;
    // Four floats a vertex whatever the component's count, so the loop below can index with one
    // fixed stride.
    std::vector<float> values(size_t(mNumVerts) * kMaxVertexElements);
    if (!ReadComponentFloats(values.data(), kMaxVertexElements * sizeof(float), mNumVerts, slot))
        return false;
    std::vector<float> pairs(size_t(mNumVerts) * kPairFloats);
    for (int32_t v = 0; v < mNumVerts; ++v) {
        const float* const in = &values[size_t(v) * kMaxVertexElements];
        if (runKind == eCompressedRun_Directions) {
            Vector2 angles;
            // The angles go into the pair in the order in which PairToFloats hands them to
            // AnglesToDirection.
            DirectionToAngles(angles, Vector3(in[0], in[1], in[2]));
            pairs[size_t(v) * 2] = angles.x;
            pairs[size_t(v) * 2 + 1] = angles.y;
        } else {
            pairs[size_t(v) * 2] = in[0];
            pairs[size_t(v) * 2 + 1] = in[1];
        }
    }
    // The leading :: is needed: inside the class the plain name finds this member and hides the
    // free function that codes the pairs.
    return ::EncodeCompressedRuns(pairs.data(), mNumVerts, runKind, predictions, runs);
}
