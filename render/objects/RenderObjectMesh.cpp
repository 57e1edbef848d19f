// RenderObject_Mesh: construction and destruction, its pool, its records (triangle-set, vertex-animation
// and texture instances) and the queries the draw reads.
#include "render/objects/RenderObject_Mesh.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include "anim/mixers/AnimationMixerBase.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "render/objects/RenderTexture.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

// Gives a mesh render object its memory, manages the records it owns and answers what drawing asks
// of it. Objects come from a named pool whose elements must be large enough, hence this check. The
// constructor links the render values to the object and its scene and fills them through
// UpdateRenderValues, which must run again for later changes to show. Texture instances hand over
// their mixers and render texture when moved and leave them behind when copied. The destructor
// frees the instances first and then removes the key callbacks, while the agent can still be
// reached.
static_assert(sizeof(RenderObject_Mesh) <= kRenderObjectMeshPoolElementBytes,
              "a mesh render object must fit the elements of its pool");

namespace {
// Both operator new and operator delete look the pool up by this name, so they must keep sharing
// it for memory to return where it came from.
constexpr const char* kMeshPoolName = "RenderObject_Mesh";

// The six texture-flag bits a texture instance keeps, in the order of its mTextureFlags.
constexpr uint32_t kTextureFlagBits[RenderObject_Mesh::TextureInstance::kTextureFlagCount] = {
    0x1, 0x2, 0x8, 0x4, 0x10, 0x20};
} // namespace

// ---- records ----

RenderObject_Mesh::TriangleSetInstance::TriangleSetInstance()
    : mRenderStates(C3RenderStateBlock::GetDefault()) {}

// Takes over both mixers and empties the source; otherwise both destructors would delete the same
// mixers.
RenderObject_Mesh::VertexAnimationInstance::VertexAnimationInstance(VertexAnimationInstance&& other) noexcept
    : mpPositionMixer(other.mpPositionMixer), mpNormalMixer(other.mpNormalMixer) {
    other.mpPositionMixer = nullptr;
    other.mpNormalMixer = nullptr;
}

RenderObject_Mesh::VertexAnimationInstance::~VertexAnimationInstance() {
    delete mpPositionMixer;
    delete mpNormalMixer;
}

namespace {
// Texture-animation records alive; made and freed with their meshes, whichever thread loads those.
std::atomic<int32_t> sLiveTextureAnimationRecords{0};
} // namespace

// Relaxed order is enough: the counter is only a number and publishes no other data between
// threads.
RenderObject_Mesh::TextureInstance::AnimationMixers::AnimationMixers() {
    sLiveTextureAnimationRecords.fetch_add(1, std::memory_order_relaxed);
}

// The record owns its mixers; entries without one are null, which delete accepts.
RenderObject_Mesh::TextureInstance::AnimationMixers::~AnimationMixers() {
    for (AnimationMixerBase* mixer : mpMixers)
        delete mixer;
    sLiveTextureAnimationRecords.fetch_sub(1, std::memory_order_relaxed);
}

int32_t RenderObject_Mesh::TextureInstance::AnimationMixers::GetLiveCount() {
    return sLiveTextureAnimationRecords.load(std::memory_order_relaxed);
}

// Takes the values only. The animation mixers and the render texture stay with the original, since
// two owners would delete them twice.
RenderObject_Mesh::TextureInstance::TextureInstance(const TextureInstance& other) {
    CopyValues(other);
}

// The assignment releases what this new object holds before taking over, so the owned pointers
// must start as null through their member initialisers.
RenderObject_Mesh::TextureInstance::TextureInstance(TextureInstance&& other) noexcept {
    *this = std::move(other);
}

RenderObject_Mesh::TextureInstance&
RenderObject_Mesh::TextureInstance::operator=(const TextureInstance& other) {
    // Without this test, assigning an instance to itself would destroy its own mixers and render
    // texture. The release comes before the copy because CopyValues overwrites the handle of the
    // texture still bound.
    if (this != &other) {
        ReleaseOwned();
        CopyValues(other);
    }
    return *this;
}

RenderObject_Mesh::TextureInstance&
RenderObject_Mesh::TextureInstance::operator=(TextureInstance&& other) noexcept {
    if (this != &other) {
        ReleaseOwned();
        CopyValues(other);
        // The exchange leaves null in the source, so its destructor frees nothing that now belongs
        // here.
        mpAnimationMixers = std::exchange(other.mpAnimationMixers, nullptr);
        mpRenderTexture = std::exchange(other.mpRenderTexture, nullptr);
        // The texture's listener acts on the old place.
        other.UnbindTexture();
    }
    return *this;
}

RenderObject_Mesh::TextureInstance::~TextureInstance() {
    ReleaseOwned();
}

// Nulls each pointer as it deletes, so the release can run again, as it does when an instance is
// assigned to and later destroyed.
void RenderObject_Mesh::TextureInstance::ReleaseOwned() {
    UnbindTexture();
    delete std::exchange(mpAnimationMixers, nullptr);
    delete std::exchange(mpRenderTexture, nullptr);
}

// Shared by copy and move. It leaves out the two owned pointers, mpAnimationMixers and
// mpRenderTexture, which each caller handles itself. A value member added to the class must be
// added here too, or copies and moves lose it.
void RenderObject_Mesh::TextureInstance::CopyValues(const TextureInstance& other) {
    mhTexture = other.mhTexture;
    mTextureName = other.mTextureName;
    mName = other.mName;
    mLightGroupName = other.mLightGroupName;
    mLightGroupIndex = other.mLightGroupIndex;
    mbHidden = other.mbHidden;
    mbUnusedFlag = other.mbUnusedFlag;
    mBoundingBox = other.mBoundingBox;
    mBoundingSphere = other.mBoundingSphere;
    mMaxObjAreaPerUVArea = other.mMaxObjAreaPerUVArea;
    std::copy(std::begin(other.mTextureFlags), std::end(other.mTextureFlags), std::begin(mTextureFlags));
    mbTextureSet = other.mbTextureSet;
    mRenderScale = other.mRenderScale;
    mAlphaMode = other.mAlphaMode;
    mMoveU = other.mMoveU;
    mMoveV = other.mMoveV;
    mScaleU = other.mScaleU;
    mScaleV = other.mScaleV;
    mScaleOriginU = other.mScaleOriginU;
    mScaleOriginV = other.mScaleOriginV;
    mShearU = other.mShearU;
    mShearV = other.mShearV;
    mShearOriginU = other.mShearOriginU;
    mShearOriginV = other.mShearOriginV;
    mRotate = other.mRotate;
    mRotateOriginU = other.mRotateOriginU;
    mRotateOriginV = other.mRotateOriginV;
    mAlpha = other.mAlpha;
    mAlphaRef = other.mAlphaRef;
    mGlowIntensity = other.mGlowIntensity;
    mBumpScale = other.mBumpScale;
    mLightIntensityDiffuse = other.mLightIntensityDiffuse;
    mLightIntensitySpecular = other.mLightIntensitySpecular;
    mLightIntensity = other.mLightIntensity;
    mLightColorDiffuse = other.mLightColorDiffuse;
    mpOwner = other.mpOwner;
    mhCurrentTexture = other.mhCurrentTexture;
    // Shared, not owned: the copy shows the same player, and MoviePlayer::Unbind later finds both
    // by this pointer.
    mpMoviePlayer = other.mpMoviePlayer;
}

// Widens the instance to cover one more mesh texture, so one instance can stand for several.
// Values only grow: a box from x 0 to 2 merged with one from -1 to 1 becomes -1 to 2.
void RenderObject_Mesh::TextureInstance::MergeMeshTexture(const D3DMesh::Texture& texture) {
    const BoundingBox& box = texture.mBoundingBox;
    mBoundingBox.mMin =
        Vector3(std::min(mBoundingBox.mMin.x, box.mMin.x), std::min(mBoundingBox.mMin.y, box.mMin.y),
                std::min(mBoundingBox.mMin.z, box.mMin.z));
    mBoundingBox.mMax =
        Vector3(std::max(mBoundingBox.mMax.x, box.mMax.x), std::max(mBoundingBox.mMax.y, box.mMax.y),
                std::max(mBoundingBox.mMax.z, box.mMax.z));
    mBoundingSphere.Merge(texture.mBoundingSphere);
    mMaxObjAreaPerUVArea = std::max(mMaxObjAreaPerUVArea, texture.mMaxObjAreaPerUVArea);
    // A flag once set stays set. The table is not in bit order: texture flags 0x9 set entries 0
    // and 2, while 0x4 sets entry 3.
    for (int i = 0; i < kTextureFlagCount; ++i)
        mTextureFlags[i] = mTextureFlags[i] || (texture.mFlags.mFlags & kTextureFlagBits[i]) != 0;
}

// ---- the object ----

void* RenderObject_Mesh::operator new(size_t bytes) noexcept {
    // Looked up once and kept, even when null, so the pool must exist before the first mesh is
    // made. Because this operator is noexcept, a null result makes the new expression yield null
    // without running the constructor, and callers must check for it.
    static SizeClassPool* const pool = SizeClassPool::FindByName(kMeshPoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kMeshPoolName) : nullptr;
}

// A non-null pointer came from the pool, so the pool was found. If it was not, operator new gave
// out only nulls and the test keeps the null pool from being used.
void RenderObject_Mesh::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kMeshPoolName);
    if (p)
        pool->Free(p);
}

// The owner and scene links are set only here; UpdateRenderValues does not touch them. A null
// scene is accepted and leaves a null link.
RenderObject_Mesh::RenderObject_Mesh(Scene* scene) : RenderObjectInterface(scene) {
    mRenderValues.mpOwner = this;
    mRenderValues.mpScene = scene ? &scene->GetRenderValues() : nullptr;
    UpdateRenderValues();
}

RenderObject_Mesh::~RenderObject_Mesh() {
    ReleaseTextureInstances();
    ReleaseLightGroupInstances();
    // The base instance is not part of the list, so it needs its own teardown.
    TeardownMeshInstance(mBaseMeshInstance);
    for (MeshInstance& instance : mMeshInstanceList)
        TeardownMeshInstance(instance);
    mMeshInstanceList.Clear();
    // Must happen in this body: the base destructors run afterwards and detach the node, through
    // which the agent and its properties are found.
    if (PropertySet* const props = GetAgentPropertySet())
        props->RemoveCallbacksOf(this);
    // The node part leaves its node in its own destructor; the interface part leaves the scene's list.
}

PropertySet* RenderObject_Mesh::GetAgentPropertySet() const {
    Agent* const agent = GetAgent();
    return agent ? agent->GetAgentProps().GetObject() : nullptr;
}

RenderObject_Mesh* RenderObject_Mesh::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<RenderObject_Mesh>(Symbol(), false) : nullptr;
}

// Goes through two indices. With mTxIndex[2] = 3 and mTextureIndices[2][3] = 5, the result is
// mTextureInstances[2][5]. A bad slot, an unknown mesh or an index out of range at either step
// gives null. The pointer leads into the array, so it must not be kept once the instances are made
// again.
RenderObject_Mesh::TextureInstance*
RenderObject_Mesh::GetTriangleSetTextureInstance(int slot, const Handle<D3DMesh>& mesh,
                                                 const D3DMesh::TriangleSet& set) {
    if (slot < 0 || slot >= kTextureSlotCount)
        return nullptr;
    MeshInstance* found = nullptr;
    ForEachMeshInstance([&](MeshInstance& instance) {
        // The walk does not stop at a match, so the test on found keeps the first instance when
        // several use the same mesh.
        if (!found && instance.mhD3DMesh == mesh)
            found = &instance;
    });
    if (!found)
        return nullptr;
    const int32_t textureIndex = set.mTxIndex[slot];
    const DCArray<int32_t>& indices = found->mTextureIndices[slot];
    if (textureIndex < 0 || textureIndex >= indices.GetSize())
        return nullptr;
    const int32_t instanceIndex = indices[textureIndex];
    DCArray<TextureInstance>& instances = mTextureInstances[slot];
    if (instanceIndex < 0 || instanceIndex >= instances.GetSize())
        return nullptr;
    return &instances[instanceIndex];
}

bool RenderObject_Mesh::IsTranslucentConstantAlpha() const {
    const float alpha = mAlphaMultiply * mAlphaStreamValue;
    return mbConstantAlpha && alpha >= 0.0f && alpha < 1.0f;
}

bool RenderObject_Mesh::WritesDepthInAlphaPass(bool forcedAlphaWritesDepth) const {
    if (mbForceAsAlpha && forcedAlphaWritesDepth)
        return true;
    const float alpha = mAlphaMultiply * mAlphaStreamValue;
    // Only the exact ends count: an object at 0 or 1 writes depth here, while one at 0.5 is left
    // to mbZWriteAlpha.
    if (mbConstantAlpha && mbZ3DAlpha && (alpha == 0.0f || alpha == 1.0f))
        return true;
    return mbZWriteAlpha;
}

void RenderObject_Mesh::StorePrevViewProjection(const Matrix4& view, const Matrix4& projection) {
    // The order matters: matrix products do not commute, so view must stay on the left.
    mPrevViewProjection = view * projection;
}

// Copies the current settings, so a changed member reaches the render values only at the next
// call.
void RenderObject_Mesh::UpdateRenderValues() {
    mRenderValues.mSpecularFresnel = mSpecularFresnel;
    mRenderValues.mRecShadowsIntensity = mRecShadowsIntensity;
    mRenderValues.mbFXColorActive = mbFXColorActive;
    mRenderValues.mbReceiveShadowsNew = mbReceiveShadowsNew;
    mRenderValues.mbCastShadow = mbCastShadows;
    Agent* const agent = GetAgent();
    // An object without an agent counts as visible.
    mRenderValues.mbHidden = agent && agent->IsHidden();
    // Points into the list's own storage instead of copying it. After the list changes, this must
    // run again before the pointer and count are used.
    mRenderValues.mpLightGroups = mLightGroupList.GetData();
    mRenderValues.mLightGroupCount = mLightGroupList.GetSize();
    mRenderValues.mAmbientOcclusionValues[0] = mAmbientOcclusion;
    mRenderValues.mAmbientOcclusionValues[1] = mAmbientOcclusionLightmap;
    mRenderValues.mAmbientOcclusionValues[2] = mAmbientOcclusionFalloff;
    // World bounds: the object box, scaled, moved into the world by the object's transform.
    ComputeWorldBoxCorners(mSkinnedBoundingBox, mAxisScale * mObjectScale, mWorldTransform,
                           mRenderValues.mWorldCentre, mRenderValues.mWorldCorners);
}
