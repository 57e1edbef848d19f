// A mesh render object's processor vertex lighting: the lights its light groups chose for it, evaluated
// per vertex into each instance's colour buffer while one of them has settled.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Console.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/ShaderParams.h"
#include "render/objects/LightGroupInstance.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/VertexLighting.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

// The vertex array that draws the instance with its lit colours.
constexpr int kVertexLitArray = 4;
// The colour factors of the lighting block: colours as the mesh has them, lit colours scaled back by 4
// (with or without the lit alpha).
const Vector4 kPlainColorFactor(1.0f, 1.0f, 1.0f, 0.0f);
// The factor lets a byte hold colours brighter than 1: a stored 64 reads as 64 / 255, about 0.25,
// and times 4 gives about 1.
const Vector4 kLitColorFactor(4.0f, 4.0f, 4.0f, 4.0f);
const Vector4 kLitKeepAlphaFactor(4.0f, 4.0f, 4.0f, 0.0f);
// What a vertex without its own colour starts from.
const uint8_t kNoSourceColor[4] = {0, 0, 0, 255};
constexpr float kSignedByteUnit = 0.0078740157f; // 1 / 127
constexpr int32_t kColorBytes = 4;
constexpr int32_t kIndicesPerTriangle = 3;

// One attribute of a locked stream: its first byte and the distance between vertices.
struct LockedAttribute {
    // Points into locked memory, so it is valid only while the StreamLocks that filled it lives.
    const uint8_t* mpData = nullptr;
    int32_t mStride = 0;
    int32_t mType = eVTypeNone;
    int32_t mCount = 0; // vertices
    // Does no range check; callers keep v below mCount. The product is formed in size_t so that a
    // large stream does not overflow 32 bits.
    const uint8_t* At(int32_t v) const { return mpData + size_t(v) * size_t(mStride); }
};

// Locks the buffer holding a slot of the mesh (once per buffer; several slots may share one).
class StreamLocks {
public:
    // Releases the streams on each way out of the lighting, also when a later attribute turns out
    // unusable after earlier ones were locked.
    ~StreamLocks() {
        for (C3VertexBuffer* buffer : mLocked)
            buffer->Unlock();
    }
    // False when the mesh has no such slot, its buffer is compressed or it cannot be locked. With
    // an offset of 12 and a vertex size of 24, vertex 2 is read at byte 12 + 2 * 24 = 60.
    bool Attribute(const D3DMesh& mesh, int32_t slot, LockedAttribute& out) {
        C3VertexBuffer* const buffer = mesh.GetComponentBuffer(slot);
        if (!buffer || buffer->IsCompressed() || !Lock(buffer))
            return false;
        const C3VertexComponent& component = buffer->mVertexComponents[slot];
        out.mpData = static_cast<const uint8_t*>(buffer->GetLockedData()) + component.mOffset;
        out.mStride = buffer->mVertSize;
        out.mType = component.mType;
        out.mCount = buffer->mNumVerts;
        return out.mpData != nullptr;
    }
    bool Lock(C3VertexBuffer* buffer) {
        for (C3VertexBuffer* b : mLocked)
            if (b == buffer)
                return true;
        if (!buffer->Lock(false) || !buffer->GetLockedData())
            return false;
        mLocked.push_back(buffer);
        return true;
    }

private:
    std::vector<C3VertexBuffer*> mLocked;
};

// Copied rather than cast, since a packed vertex need not be aligned for floats.
Vector3 ReadFloat3(const uint8_t* p) {
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3(v[0], v[1], v[2]);
}

// Any type but signed bytes is read as three floats, so the caller must have let only these two
// through. The cast to int8_t brings the sign back: byte 129 is -127 and becomes -1.
Vector3 ReadNormal(const LockedAttribute& normals, int32_t v) {
    const uint8_t* const p = normals.At(v);
    if (normals.mType == eVTypeS8N)
        return Vector3(int8_t(p[0]) * kSignedByteUnit, int8_t(p[1]) * kSignedByteUnit,
                       int8_t(p[2]) * kSignedByteUnit);
    return ReadFloat3(p);
}

} // namespace

// Undoes the lit scaling, so that the mesh's own colours are not multiplied by 4. The key is
// computed after the change, to match the block's new contents.
void RenderObject_Mesh::ResetVertexLightFactors(MeshInstance& instance) {
    for (TriangleSetInstance& set : instance.mTriangleSets) {
        set.mLightingBlock.SetVertexColorParams(kPlainColorFactor);
        set.mLightingBlock.ComputeKey();
    }
}

// One settled light in any group is enough to light all instances; with none, they all return to
// plain factors and the lighting is flagged as not valid. The effect is marked in both cases.
void RenderObject_Mesh::UpdateVertexLighting() {
    bool lit = false;
    for (const LightGroupInstance& group : mLightGroupInstances)
        lit = lit || group.HasSettledLight();
    ForEachMeshInstance([&](MeshInstance& instance) {
        if (lit)
            LightMeshInstance(instance);
        else
            ResetVertexLightFactors(instance);
    });
    mbVertexLightingValid = lit;
    SetRenderDirty(eRenderDirty_Effect);
}

void RenderObject_Mesh::LightMeshInstance(MeshInstance& instance) {
    const D3DMesh* const mesh = instance.mhD3DMesh.GetObject();
    C3IndexBuffer* const indexBuffer = mesh ? mesh->GetIndexBuffer() : nullptr;
    StreamLocks locks;
    LockedAttribute positions, normals, colours;
    // The order matters: indexBuffer is null when there is no mesh, so testing it first guards
    // every use of *mesh that follows.
    const bool usable =
        indexBuffer && indexBuffer->mFormat == C3IndexBuffer::kFormatIndex16 &&
        !indexBuffer->IsCompressed() && locks.Attribute(*mesh, eVertexSlot_Position, positions) &&
        positions.mType == eVTypeFloat && locks.Attribute(*mesh, eVertexSlot_Normal, normals) &&
        (normals.mType == eVTypeFloat || normals.mType == eVTypeS8N);
    // The index buffer is locked last and by hand, so a failure here leaves only vertex streams to
    // release, which StreamLocks does.
    if (!usable || !indexBuffer->Lock()) {
        ResetVertexLightFactors(instance);
        return;
    }
    const auto* const indices = static_cast<const uint16_t*>(indexBuffer->GetLockedData());
    // Own colours are optional: without them, or in another format, each vertex starts from opaque
    // black.
    const bool ownColours = locks.Attribute(*mesh, eVertexSlot_Color0, colours) && colours.mType == eVTypeU8N;
    const int32_t vertices = positions.mCount;

    // Made on the first lighting and kept by the instance; later calls only refill it. The lit
    // vertex array is a copy of the plain one with the colour buffer set on it.
    if (!instance.mpVertexColorBuffer) {
        auto buffer = std::make_unique<C3VertexBuffer>();
        buffer->Create(vertices, kColorBytes, eVertexStream_Color, eVertexUsage_Static);
        buffer->SetComponent(eVertexSlot_Color0, 0, kColorBytes, eVTypeU8N);
        instance.mpVertexColorBuffer = buffer.release();
        if (C3VertexArray* const plain = instance.mVertexArrays[0]) {
            auto* const lit = new C3VertexArray(*plain);
            lit->SetVertexBuffer(instance.mpVertexColorBuffer);
            delete instance.mVertexArrays[kVertexLitArray];
            instance.mVertexArrays[kVertexLitArray] = lit;
        }
    }
    C3VertexBuffer& out = *instance.mpVertexColorBuffer;
    if (out.Lock(false) && out.GetLockedData()) {
        auto* const outBytes = static_cast<uint8_t*>(out.GetLockedData());
        // Every vertex a set names must lie in the positions, normals, colours and the output.
        int32_t reachable = std::min({vertices, normals.mCount, out.mNumVerts});
        // With 100 positions but 80 colours, vertices 80 to 99 are skipped.
        if (ownColours)
            reachable = std::min(reachable, colours.mCount);
        const int32_t indexCount = indexBuffer->mNumIndicies;
        for (int32_t i = 0; i < mesh->mTriangleSets.GetSize() && i < instance.mTriangleSets.GetSize(); ++i) {
            const D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
            TriangleSetInstance& si = instance.mTriangleSets[i];
            // Finds the light group in steps: the set's texture slot, the instance's texture
            // index, the object's texture instance, then its group. An index out of range at any
            // step skips the set and leaves its factor as it was.
            const int32_t slot0 = set.mTxIndex[0];
            if (slot0 < 0 || slot0 >= instance.mTextureIndices[0].GetSize())
                continue;
            const int32_t t = instance.mTextureIndices[0][slot0];
            if (t < 0 || t >= mTextureInstances[0].GetSize())
                continue;
            const int32_t g = mTextureInstances[0][t].mLightGroupIndex;
            if (g < 0 || g >= mLightGroupInstances.GetSize())
                continue;
            LightGroupInstance& group = mLightGroupInstances[g];
            // Start 6 with 4 primitives covers indices 6 up to, not including, 18. In 64 bits even
            // 800,000,000 primitives times 3 does not overflow.
            const int64_t first = set.mStartIndex;
            const int64_t end = first + int64_t(set.mNumPrimitives) * kIndicesPerTriangle;
            // A negative primitive count puts end before first and is refused too.
            if (first < 0 || end > indexCount || end < first) {
                ConsoleLine(eConsoleError, "Render")
                    << GetAgentName().c_str() << ": triangle set " << i << " of " << mesh->mName.c_str()
                    << " is not vertex lit (indices)";
                continue;
            }
            // A lighting block of the group's choice for this object, unshadowed and without emission.
            MeshLightSet lights;
            DCArray<MeshLightSet::GroupedLight> further, directionals;
            group.FillLightSet(lights, further, directionals, 0);
            const ShaderParams shader{set};
            Agent* const agent = GetAgent();
            Scene* const scene = agent ? agent->GetScene() : nullptr;
            LightFillParams fill;
            fill.mpScene = scene ? &scene->GetRenderValues() : nullptr;
            fill.mpShaderParams = &shader;
            fill.mpLightSet = &lights;
            fill.mWorldMatrix = mWorldMatrix;
            fill.mExtraColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
            fill.mLightmapIntensity = 0.0f;
            LightParameterBlock block;
            // Each step reads the result of the one before: light set to block, block to record,
            // record to setup. The setup then serves all vertices of this triangle set.
            block.Fill(fill);
            CpuLightingRecord record;
            block.ExportLights(record);
            VertexLightSetup setup;
            setup.Fill(record);
            // The same choice goes to LightVertex and to the colour factor below; the two must
            // agree, or the stored alpha would be scaled wrongly.
            const bool keep = group.mbAlphaSensitive || IsTranslucentConstantAlpha();
            // Walks indices, not vertices, so a vertex shared by triangles is lit once for each
            // use: a quad of 6 indices lights its 4 vertices 6 times. Where two sets share a
            // vertex, the later set's lighting is written last.
            for (int64_t k = first; k < end; ++k) {
                const int32_t v = indices[k];
                // Indices are unsigned 16-bit values, so only the upper end needs a test.
                if (v >= reachable)
                    continue;
                LightVertex(setup, ReadNormal(normals, v), outBytes + size_t(v) * kColorBytes,
                            ReadFloat3(positions.At(v)), ownColours ? colours.At(v) : kNoSourceColor,
                            kVertexLightScale, keep);
            }
            si.mLightingBlock.SetVertexColorParams(keep ? kLitKeepAlphaFactor : kLitColorFactor);
            si.mLightingBlock.ComputeKey();
        }
        out.Unlock();
    }
    // Pairs with the lock taken in the usability test; a return added between the two would leave
    // the index buffer locked.
    indexBuffer->Unlock();
}
