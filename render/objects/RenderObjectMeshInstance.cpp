// RenderObject_Mesh's mesh instances and their device data: the owned vertex buffers and vertex arrays,
// how copies and moves treat them (and the mixers of vertex-animation instances), the arrays built over
// a mesh's streams, the set-up steps that make the animated buffers and load the effects, and the
// per-instance steps of the preparation.
#include <utility>

#include "anim/mixers/AnimationMixerBase.h"
#include "foundation/Callbacks.h"
#include "object/HandleObjectInfo.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {

// The arrays of a mesh instance, as the draw picks them.
enum VertexArrayKind : int {
    eArray_Mesh = 0,          // the mesh's own streams
    eArray_ConstantColor = 1, // ... with the constant colour stream
    eArray_Animated = 2,      // ... with the animated positions and normals
    eArray_AnimatedConstantColor = 3,
    eArray_VertexColors = 4, // ... with the colours lit on the processor
};

// The renderer's default streams: 0 stands in for colours (opaque black), 1 for a float component
// (blend weights of 1.0).
constexpr int32_t kDefaultColorStream = 0;
constexpr int32_t kDefaultFloatStream = 1;

// An animated vertex: three floats.
constexpr int32_t kAnimatedVertexBytes = 12;
constexpr int32_t kAnimatedVertexFloats = 3;

// The mesh a handle holds now, without loading it.
D3DMesh* LoadedMesh(const Handle<D3DMesh>& handle) {
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    return record ? static_cast<D3DMesh*>(record->mpObject) : nullptr;
}

void BindWhenUnbound(C3VertexArray& array, int32_t slot, int32_t defaultStream) {
    if (array.GetVertexBuffer(slot))
        return;
    if (C3VertexBuffer* const stream = BuiltInDrawResources::GetDefaultStream(defaultStream))
        array.SetVertexBuffer(stream);
}

// A copy of the mesh's array with further buffers bound over it (null ones skipped).
C3VertexArray* Derived(const C3VertexArray& base, std::initializer_list<C3VertexBuffer*> buffers) {
    C3VertexArray* const array = new C3VertexArray(base);
    for (C3VertexBuffer* buffer : buffers)
        if (buffer)
            array->SetVertexBuffer(buffer);
    return array;
}

C3VertexBuffer* MakeAnimatedBuffer(int32_t vertices, int32_t kind, int32_t slot) {
    C3VertexBuffer* const buffer = new C3VertexBuffer;
    buffer->Create(vertices, kAnimatedVertexBytes, kind, eVertexUsage_Dynamic);
    buffer->SetComponent(slot, 0, kAnimatedVertexFloats, eVTypeFloat);
    return buffer;
}

} // namespace

// ---- the records ----

RenderObject_Mesh::VertexAnimationInstance::VertexAnimationInstance(const VertexAnimationInstance&) {}

RenderObject_Mesh::VertexAnimationInstance&
RenderObject_Mesh::VertexAnimationInstance::operator=(const VertexAnimationInstance& other) {
    if (this != &other) {
        delete std::exchange(mpPositionMixer, nullptr);
        delete std::exchange(mpNormalMixer, nullptr);
    }
    return *this;
}

RenderObject_Mesh::VertexAnimationInstance&
RenderObject_Mesh::VertexAnimationInstance::operator=(VertexAnimationInstance&& other) noexcept {
    if (this != &other) {
        delete mpPositionMixer;
        delete mpNormalMixer;
        mpPositionMixer = std::exchange(other.mpPositionMixer, nullptr);
        mpNormalMixer = std::exchange(other.mpNormalMixer, nullptr);
    }
    return *this;
}

RenderObject_Mesh::MeshInstance::MeshInstance(const MeshInstance& other) {
    *this = other;
}

RenderObject_Mesh::MeshInstance::MeshInstance(MeshInstance&& other) noexcept {
    *this = std::move(other);
}

RenderObject_Mesh::MeshInstance& RenderObject_Mesh::MeshInstance::operator=(const MeshInstance& other) {
    if (this == &other)
        return *this;
    ReleaseVertexArrays();
    ReleaseVertexBuffers();
    AssignValues(other);
    // Buffers of its own for the animated samples (the draw writes them each frame).
    if (other.mpAnimatedPositions)
        mpAnimatedPositions = MakeAnimatedBuffer(other.mpAnimatedPositions->mNumVerts, eVertexStream_Position,
                                                 eVertexSlot_Position);
    if (other.mpAnimatedNormals)
        mpAnimatedNormals =
            MakeAnimatedBuffer(other.mpAnimatedNormals->mNumVerts, eVertexStream_Normal, eVertexSlot_Normal);
    return *this;
}

RenderObject_Mesh::MeshInstance& RenderObject_Mesh::MeshInstance::operator=(MeshInstance&& other) noexcept {
    if (this == &other)
        return *this;
    ReleaseVertexArrays();
    ReleaseVertexBuffers();
    other.ReleaseVertexArrays();
    AssignValues(std::move(other));
    mpAnimatedPositions = std::exchange(other.mpAnimatedPositions, nullptr);
    mpAnimatedNormals = std::exchange(other.mpAnimatedNormals, nullptr);
    mpInstanceBuffer = std::exchange(other.mpInstanceBuffer, nullptr);
    mpVertexColorBuffer = std::exchange(other.mpVertexColorBuffer, nullptr);
    return *this;
}

RenderObject_Mesh::MeshInstance::~MeshInstance() {
    ReleaseVertexArrays();
    ReleaseVertexBuffers();
}

// From a const source the arrays are copied; from one being moved they are taken, without allocating.
template <class Source> void RenderObject_Mesh::MeshInstance::AssignValues(Source&& other) {
    mBoundingSphere = other.mBoundingSphere;
    mBoundingBox = other.mBoundingBox;
    mhD3DMesh = other.mhD3DMesh;
    mhSceneProperties = other.mhSceneProperties;
    mhMeshProperties = other.mhMeshProperties;
    for (int slot = 0; slot < kTextureSlotCount; ++slot)
        mTextureIndices[slot] = std::forward<Source>(other).mTextureIndices[slot];
    mTriangleSets = std::forward<Source>(other).mTriangleSets;
    mVertexAnimationInstances = std::forward<Source>(other).mVertexAnimationInstances;
    mBoneIndices = std::forward<Source>(other).mBoneIndices;
    mBoneMap = std::forward<Source>(other).mBoneMap;
    mhSkeleton = other.mhSkeleton;
    mSkeletonSerial = other.mSkeletonSerial;
    mUnusedWord = other.mUnusedWord;
    // Without arrays of its own the instance builds them before it draws.
    mbNeedsVertexArrays = true;
    mbPositionsAnimated = other.mbPositionsAnimated;
    mbNormalsAnimated = other.mbNormalsAnimated;
    mbDeformable = other.mbDeformable;
    mbSetUp = other.mbSetUp;
    mbVisible = other.mbVisible;
    mbMeshReleased = other.mbMeshReleased;
}

void RenderObject_Mesh::MeshInstance::OnMeshChanged(D3DMesh* mesh) {
    if (mesh)
        mesh->GetReleaseCallbacks().RemoveByTarget(this);
    // The callbacks are gone: the arrays go without asking the mesh again.
    mbNeedsVertexArrays = true;
    ReleaseVertexArrays();
    mbMeshReleased = true;
}

void RenderObject_Mesh::MeshInstance::ReleaseVertexArrays() {
    // Only built arrays registered the callback; a mesh no longer loaded took its list with it.
    if (!mbNeedsVertexArrays)
        if (D3DMesh* const mesh = LoadedMesh(mhD3DMesh))
            mesh->GetReleaseCallbacks().RemoveByTarget(this);
    for (C3VertexArray*& array : mVertexArrays) {
        delete array;
        array = nullptr;
    }
    mbNeedsVertexArrays = true;
}

void RenderObject_Mesh::MeshInstance::ReleaseVertexBuffers() {
    for (C3VertexBuffer** buffer :
         {&mpAnimatedPositions, &mpAnimatedNormals, &mpInstanceBuffer, &mpVertexColorBuffer}) {
        delete *buffer;
        *buffer = nullptr;
    }
}

// ---- set-up steps ----

void RenderObject_Mesh::CreateAnimatedVertexBuffers(MeshInstance& instance, const D3DMesh& mesh) {
    const int32_t vertices = mesh.mAnimatedVertexCount;
    if (vertices <= 0)
        return;
    delete instance.mpAnimatedPositions;
    delete instance.mpAnimatedNormals;
    instance.mpAnimatedPositions = MakeAnimatedBuffer(vertices, eVertexStream_Position, eVertexSlot_Position);
    instance.mpAnimatedNormals = MakeAnimatedBuffer(vertices, eVertexStream_Normal, eVertexSlot_Normal);
}

void RenderObject_Mesh::LoadTriangleSetEffects(MeshInstance& instance) {
    for (TriangleSetInstance& set : instance.mTriangleSets)
        for (HandleBase& effect : set.mhEffects)
            if (!effect.IsEmpty())
                effect.GetObject();
}

// ---- vertex arrays ----

void RenderObject_Mesh::BuildVertexArrays(MeshInstance& instance, D3DMesh& mesh) {
    if (LoadedMesh(instance.mhD3DMesh) != &mesh)
        return;
    instance.ReleaseVertexArrays();
    const uint32_t flags = mesh.mFlags.mFlags;
    C3VertexArray* const own = new C3VertexArray;
    own->SetIndexBuffer(mesh.GetIndexBuffer());
    if (flags & D3DMesh::eHasInterleavedStream) {
        if (C3VertexBuffer* const interleaved = mesh.GetStream(D3DMesh::eStreamInterleaved))
            own->SetVertexBuffer(interleaved);
    } else {
        const bool deformable = (flags & D3DMesh::eDeformable) != 0;
        for (int32_t stream = 0; stream < D3DMesh::eStreamInterleaved; ++stream) {
            const bool skinning =
                stream == D3DMesh::eStreamBlendWeights || stream == D3DMesh::eStreamBlendIndices;
            if (skinning && !deformable)
                continue;
            if (C3VertexBuffer* const buffer = mesh.GetStream(stream))
                own->SetVertexBuffer(buffer);
        }
    }
    BindWhenUnbound(*own, eVertexSlot_Color0, kDefaultColorStream);
    BindWhenUnbound(*own, eVertexSlot_BlendWeights, kDefaultFloatStream);
    instance.mVertexArrays[eArray_Mesh] = own;

    const bool animated = instance.mpAnimatedPositions || instance.mpAnimatedNormals;
    if (animated)
        instance.mVertexArrays[eArray_Animated] =
            Derived(*own, {instance.mpAnimatedPositions, instance.mpAnimatedNormals});
    if (flags & D3DMesh::eHasZeroVertexAlpha) {
        C3VertexBuffer* const constantColor = BuiltInDrawResources::GetDefaultStream(kDefaultColorStream);
        instance.mVertexArrays[eArray_ConstantColor] = Derived(*own, {constantColor});
        if (animated)
            instance.mVertexArrays[eArray_AnimatedConstantColor] =
                Derived(*own, {instance.mpAnimatedPositions, instance.mpAnimatedNormals, constantColor});
    }
    if (instance.mpVertexColorBuffer)
        instance.mVertexArrays[eArray_VertexColors] = Derived(*own, {instance.mpVertexColorBuffer});

    mesh.GetReleaseCallbacks().Add(NewCallback(&instance, &MeshInstance::OnMeshChanged));
    instance.mbNeedsVertexArrays = false;
}

// ---- preparation steps ----

void RenderObject_Mesh::LoadInstanceTextures(MeshInstance& instance) {
    for (int slot = 0; slot < kTextureSlotCount; ++slot) {
        const DCArray<TextureInstance>& textures = mTextureInstances[slot];
        for (const int32_t index : instance.mTextureIndices[slot]) {
            if (index < 0 || index >= textures.GetSize())
                continue;
            // Loads a texture not yet present; one already held (loaded or made in memory) is kept.
            textures[index].mhCurrentTexture.GetObject();
        }
    }
}
