// RenderObject_Mesh: the drawable an agent gains from "module_renderable.prop": its mesh instances
// (one per drawn mesh, each with triangle-set and vertex-animation instances), its texture instances per
// texture slot, its light-group instances, the render switches its keys set with the dirty bits they
// raise, and the renderer's view of it (MeshRenderValues) kept current; its life from the module's
// set-up to the end of its agent's node.
#pragma once
#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Matrix4.h"
#include "foundation/SArray.h"
#include "foundation/Sphere.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "render/C3RenderStateBlock.h"
#include "render/D3DMesh.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/MaterialParameterBlock.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/objects/LightGroupInstance.h"
#include "render/objects/MeshEnumerations.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"

class Agent;
class AnimationMixerBase;
class C3Texture;
class C3VertexArray;
class C3VertexBuffer;
class Camera;
class PropertySet;
class Skeleton;
class SkeletonInstance;

// Main thread only. Made only by the renderable module's set-up (New of its description makes nothing);
// memory from the pool "RenderObject_Mesh"; ended with its agent's node data.
class RenderObject_Mesh : public NodeListener, public RenderObjectInterface {
public:
    // Dirty masks the setters raise (combinations of the RenderDirty bits).
    static constexpr uint32_t kDirtyParametersAndStates = eRenderDirty_Parameters | eRenderDirty_RenderStates;
    static constexpr uint32_t kDirtyTexturesAndEffect = eRenderDirty_Textures | eRenderDirty_Effect;
    static constexpr uint32_t kDirtyStatesAndLightGroups =
        eRenderDirty_RenderStates | eRenderDirty_LightGroups;
    static constexpr int kTextureSlotCount = D3DMesh::kTextureSlotCount;
    static constexpr int kDiffuseSlot = 0;
    static constexpr int kLightMapSlot = 1;
    // Effect kinds a triangle set keeps a chosen effect for, and vertex arrays a mesh instance keeps.
    static constexpr int kEffectKindCount = 9;
    static constexpr int kVertexArrayCount = 5;

    // One triangle set of a drawn mesh: its chosen effects and feature mask, its cached per-draw blocks
    // and render states, its light-group instance and its own dirty word.
    struct TriangleSetInstance {
        static constexpr uint32_t kDirtyAll = 63;
        TriangleSetInstance();
        HandleBase mhEffects[kEffectKindCount];
        uint32_t mEffectFeatures = 0;
        TextureParameterBlock mTextureBlock;
        MaterialParameterBlock mMaterialBlock;
        LightParameterBlock mLightingBlock;
        C3RenderStateBlock mRenderStates;
        int32_t mLightGroupInstanceIndex = -1;
        uint32_t mDirty = kDirtyAll;
    };

    // One vertex animation of a drawn mesh: the mixers of its position and normal samples, owned (null
    // until an animation drives them). Copies share the pointers and are made only while both are null;
    // a move (an array's growth) hands the mixers over.
    struct VertexAnimationInstance {
        VertexAnimationInstance() = default;
        VertexAnimationInstance(const VertexAnimationInstance& other) = default;
        VertexAnimationInstance(VertexAnimationInstance&& other) noexcept;
        VertexAnimationInstance& operator=(const VertexAnimationInstance& other) = default;
        ~VertexAnimationInstance();
        AnimationMixerBase* mpPositionMixer = nullptr;
        AnimationMixerBase* mpNormalMixer = nullptr;
    };

    // One drawn mesh.
    struct MeshInstance {
        MeshInstance() = default;
        Sphere mBoundingSphere;
        BoundingBox mBoundingBox;
        Handle<D3DMesh> mhD3DMesh;
        HandleLock<PropertySet> mhSceneProperties;
        HandleLock<PropertySet> mhMeshProperties;
        // Per slot: for each of the mesh's textures there, its index in the owner's instances of the slot.
        DCArray<int32_t> mTextureIndices[kTextureSlotCount];
        DCArray<TriangleSetInstance> mTriangleSets;
        DCArray<VertexAnimationInstance> mVertexAnimationInstances;
        DCArray<DCArray<int32_t>> mBoneIndices;
        DCArray<int32_t> mBoneMap;
        Handle<Skeleton> mhSkeleton;
        C3VertexBuffer* mpAnimatedPositions = nullptr;
        C3VertexBuffer* mpAnimatedNormals = nullptr;
        C3VertexBuffer* mpInstanceBuffer = nullptr;
        C3VertexBuffer* mpVertexColorBuffer = nullptr;
        uint32_t mUnusedWord = 0;
        C3VertexArray* mVertexArrays[kVertexArrayCount] = {};
        bool mbNeedsVertexArrays = true;
        bool mbPositionsAnimated = false;
        bool mbNormalsAnimated = false;
        bool mbDeformable = false;
        bool mbSetUp = false;
        bool mbVisible = true;

        // The per-mesh visibility key's setter.
        void SetVisible(bool visible) { mbVisible = visible; }
    };

    // One texture of one slot of the drawn meshes, with its animation values.
    struct TextureInstance {
        // The six texture-flag bits merged, in the order of mTextureFlags.
        static constexpr int kTextureFlagCount = 6;
        static constexpr int kAnimationMixerCount = 15;
        // The texture-animation record: its mixers, owned.
        struct AnimationMixers {
            AnimationMixers() = default;
            AnimationMixers(const AnimationMixers&) = delete;
            AnimationMixers& operator=(const AnimationMixers&) = delete;
            ~AnimationMixers();
            AnimationMixerBase* mpMixers[kAnimationMixerCount] = {};
        };

        TextureInstance() = default;
        // Copies share the owned record and are made only while it is null; a move (an array's growth)
        // hands it over.
        TextureInstance(const TextureInstance& other) = default;
        TextureInstance(TextureInstance&& other) noexcept;
        TextureInstance& operator=(const TextureInstance& other) = default;
        ~TextureInstance();

        Symbol GetName() const { return mName; }
        // Grows the bounds, area ratio and flags to cover another mesh texture mapped to this instance.
        void MergeMeshTexture(const D3DMesh::Texture& texture);
        // Draws another texture (the mesh's own comes back through mhTexture); the owner redoes its
        // texture, lighting and render-state work.
        void SetTexture(const Handle<C3Texture>& texture);
        // The "<texture> - Texture" key: a texture that loads is drawn instead (and kept by the overrides);
        // anything else brings the mesh's own texture back.
        void SetTextureKey(const Handle<C3Texture>& texture);

        Handle<C3Texture> mhTexture;
        Symbol mTextureName;
        Symbol mName;
        Symbol mLightGroupName{"default"};
        int32_t mLightGroupIndex = -1;
        bool mbHidden = false;
        bool mbUnusedFlag = false;
        BoundingBox mBoundingBox;
        Sphere mBoundingSphere;
        float mMaxObjAreaPerUVArea = 0.0f;
        bool mTextureFlags[kTextureFlagCount] = {};
        bool mbTextureSet = false;
        Vector3 mRenderScale{1.0f, 1.0f, 1.0f};
        BlendMode mAlphaMode;
        float mMoveU = 0.0f, mMoveV = 0.0f;
        float mScaleU = 1.0f, mScaleV = 1.0f;
        float mScaleOriginU = 0.0f, mScaleOriginV = 0.0f;
        float mShearU = 0.0f, mShearV = 0.0f;
        float mShearOriginU = 0.0f, mShearOriginV = 0.0f;
        float mRotate = 0.0f;
        float mRotateOriginU = 0.0f, mRotateOriginV = 0.0f;
        float mAlpha = 1.0f;
        float mAlphaRef = -1.0f;
        float mGlowIntensity = -1.0f;
        float mBumpScale = 1.0f;
        float mLightIntensityDiffuse = 1.0f;
        float mLightIntensitySpecular = 1.0f;
        float mLightIntensity = 1.0f;
        Color mLightColorDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
        AnimationMixers* mpAnimationMixers = nullptr;
        void* mpRenderTexture = nullptr;
        RenderObject_Mesh* mpOwner = nullptr;
        Handle<C3Texture> mhCurrentTexture;
        C3Texture* mpBoundTexture = nullptr;
        void* mpMoviePlayer = nullptr;
    };

    using TextureInstanceArrays = SArray<DCArray<TextureInstance>, kTextureSlotCount>;

    // The renderable module's set-up: when the agent carries the module, a new object for the agent's
    // scene, attached to the agent (every key bound and applied) and to its node under the empty Symbol.
    // Answers the object (null when the agent is not renderable or no memory is left).
    static RenderObject_Mesh* SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The mesh object attached to the agent's node under the empty Symbol; null when none.
    static RenderObject_Mesh* FindForAgent(const Agent& agent);

    // Joins the scene's render-object list; binds nothing.
    explicit RenderObject_Mesh(Scene* scene);
    RenderObject_Mesh(const RenderObject_Mesh&) = delete;
    RenderObject_Mesh& operator=(const RenderObject_Mesh&) = delete;
    // Releases the instances, light-group instances and key callbacks, then leaves scene and node.
    ~RenderObject_Mesh() override;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // Binds the agent, copies its world transform, listens to its node and binds every key, applying the
    // agent's current values at once.
    virtual void AttachToAgent(Agent* agent);

    // ---- NodeListener ----
    void OnGlobalTransformChanged() override { mbTransformChanged = true; }

    // ---- RenderObjectInterface ----
    RenderObject_Mesh* AsMesh() override { return this; }
    // Builds the instances from the loaded meshes once after each change of what is drawn.
    void PrepareToDraw() override;
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetMetaObject() override { return this; }

    // ---- queries ----
    Handle<D3DMesh> GetD3DMesh() const { return mBaseMeshInstance.mhD3DMesh; }
    // The texture instance a triangle set of one of the drawn meshes uses in a slot; null when no
    // instance draws the mesh or the set's index leaves the instance's table.
    TextureInstance* GetTriangleSetTextureInstance(int slot, const Handle<D3DMesh>& mesh,
                                                   const D3DMesh::TriangleSet& set);
    bool IsAlpha() const { return mbHasAlpha || mbForceAsAlpha || mbConstantAlpha; }
    bool IsForcedAlpha() const { return mbConstantAlpha || mbForceAsAlpha; }
    bool IsTranslucentConstantAlpha() const;
    // Whether the alpha pass writes depth for this object; forcedAlphaWritesDepth is the renderer's switch.
    bool WritesDepthInAlphaPass(bool forcedAlphaWritesDepth) const;
    void StorePrevViewProjection(const Matrix4& view, const Matrix4& projection);
    bool IsPreparedToDraw() const { return mbPreparedToDraw; }
    // Whether one of the object's light groups holds the light (the shadow passes collect casters so);
    // prepares the object first and binds, without making one, a group an instance lacks.
    bool IsLitByLight(const RenderLight* light);
    // The skeleton that poses the mesh: the one of the agent named by "Render Share Skeleton With Agent"
    // when that agent has one, else the own agent's; null when neither has one.
    SkeletonInstance* GetSkeletonInstance() const;
    // The agent's world transform moved by how far the skeleton's "root" bone has left its rest pose
    // (relative to the skeleton's agent); the agent's transform alone without a skeleton or root bone.
    Transform GetRootBoneAdjustedTransform(SkeletonInstance* skeleton) const;
    const MeshRenderValues& GetRenderValues() const { return mRenderValues; }
    // Every instance (base first, then the list) in order.
    template <class F> void ForEachMeshInstance(F&& visit) {
        visit(mBaseMeshInstance);
        for (MeshInstance& instance : mMeshInstanceList)
            visit(instance);
    }

    // ---- light groups and the light choice ----
    // Recomputes every light-group instance's bounds and material flags from the slot-0 texture instances
    // that use it (a group no material uses keeps zero bounds), then clears the light-group dirty bit.
    void RebuildLightGroupBounds();
    // Grows the instance's box and sphere over the texture instance's and sets the flags it brings.
    static void MergeIntoLightGroup(LightGroupInstance& group, const TextureInstance& texture);
    // ORs the object's dirty bits, and the light-group instance's, into every triangle-set instance.
    void PropagateRenderDirty();
    // Every instance leaves its group and goes.
    void DetachLightGroups();
    // The first instance of that group name with its index; null with the instance count when none.
    LightGroupInstance* FindLightGroupInstance(const Symbol& name, int32_t& index);
    int32_t FindLightGroupInstanceIndex(const Symbol& name);
    // The instance's bound group, binding (and making) it by name when it has none.
    LightGroup* GetLightGroup(LightGroupInstance& instance);
    // Chooses the instance's lights from its group for its geometry's sphere: up to four key lights (the
    // fourth fading out as the fifth-ranked light comes near), further and directional lights, the
    // nearest local ambient light. `largerRadius` selects within a sphere 10 % larger.
    void ChooseLights(LightGroupInstance& instance, bool largerRadius);

    // ---- key setters (bound by AttachToAgent) ----
    void SetD3DMesh(const Handle<D3DMesh>& mesh);
    void SetD3DMeshList(const DCArray<Handle<D3DMesh>>& meshes);
    void SetCameraFacing(bool value);
    void SetCameraFacingType(const CameraFacingTypes& value);
    void SetGlobalScale(float value);
    void SetAxisScale(const Vector3& value);
    void SetDepthTest(bool value);
    void SetDepthWrite(bool value);
    void SetDepthWriteAlpha(bool value);
    void Set3DAlpha(bool value);
    void SetLightingGroups(const Map<Symbol, Symbol>& groups);
    // Texture file name to replacing texture file name, an empty one hiding the texture, for
    // the diffuse slot; the light-map variant matches the current texture's file name, any case. Both
    // act only on prepared instances: the preparation applies the diffuse overrides again.
    void SetTextureOverrides(const Map<String, String>& overrides);
    void SetLightMapOverrides(const Map<String, String>& overrides);
    void GetLightingGroups(Map<Symbol, Symbol>& out) const;
    void SetConstantAlpha(float value);
    void SetConstantAlphaMultiply(float value);
    void SetColorWrite(bool value);
    void SetForceAsAlpha(bool value);
    void SetDepthTestFunction(const ZTestFunction& value);
    void SetShareSkeletonWithAgent(const String& name);
    void SetCull(bool value);
    void SetCastShadow(bool value);
    void SetHighQualityShadow(bool value);
    void SetReceiveShadows(bool value);
    void SetReceiveShadowIntensity(float value);
    void SetMotionBlur(bool value);
    void SetCast2DShadow(bool value);
    void SetFogOverride(bool value);
    void SetFogMeshEnabled(bool value);
    void SetFogMeshColor(const Color& value);
    void SetFogMeshNearPlane(float value);
    void SetFogMeshFarPlane(float value);
    void SetFXCartoon(bool value);
    void SetSortedAlphaRef(float value);
    void SetSpecularFresnel(float value);
    void SetFXColorEnabled(bool value);
    void SetEmissionColor(const Color& value);
    void SetColorCorrection(float value);
    void SetAmbientOcclusion(float value);
    void SetAmbientOcclusionLightmap(float value);
    void SetAmbientOcclusionFalloff(float value);
    void SetDiffuseColor(const Color& value);
    void SetCartoonSmooth(float value);
    void SetRenderStatic(bool value);
    void SetRenderMaskWrite(const EnumRenderMaskWrite& value);
    void SetRenderMaskTest(const EnumRenderMaskTest& value);
    void SetOutlineModifySize(float value);
    void SetOutlineMaxSize(float value);
    void SetOutlineMinSize(float value);

    // ---- fields, in the object's order ----
    MeshInstance mBaseMeshInstance;
    DCArray<MeshInstance> mMeshInstanceList;
    TextureInstanceArrays mTextureInstances;
    DCArray<LightGroupInstance> mLightGroupInstances;
    bool mbVertexLightingValid = false;
    int32_t mShadingMode = kShadingModeUnset;
    Sphere mBoundingSphere;
    BoundingBox mBoundingBox;
    BoundingBox mSkinnedBoundingBox;
    bool mbHasDeformable = false;
    bool mbDraw = true;
    bool mbCameraFacing = false;
    CameraFacingTypes mCamFacingType;
    bool mbZTest = true;
    bool mbZWrite = true;
    bool mbZWriteAlpha = false;
    bool mbZ3DAlpha = false;
    ZTestFunction mZFunc;
    bool mbColorWrite = true;
    bool mbCulling = true;
    bool mbForceAsAlpha = false;
    bool mbHasGlow = false;
    bool mbHasAlpha = false;
    float mObjectScale = 1.0f;
    Vector3 mAxisScale{1.0f, 1.0f, 1.0f};
    bool mbScaleAboveOne = false;
    Symbol mSharedSkeletonAgentName;
    float mSortedAlphaRef = 0.0f;
    // Red, green, blue: the emission colour; alpha: the colour correction.
    Color mConstantEmission{0.0f, 0.0f, 0.0f, 1.0f};
    Color mDiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    EnumRenderMaskWrite mRenderMaskWrite;
    EnumRenderMaskTest mRenderMaskTest;
    Map<Symbol, Symbol> mLightGroups;
    Transform mPrevTransform;
    Camera* mpPrevCamera = nullptr;
    float mPrevObjectScale = 0.0f;
    Vector3 mPrevAxisScale;
    Matrix4 mPrevViewProjection;
    int32_t mMotionBlurHoldFrames = 0;
    Vector3 mPrevCameraPosition;
    Vector3 mPrevCameraDirection;
    bool mbCastShadows = false;
    bool mbHighQualityShadow = false;
    bool mbReceiveShadowsNew = true;
    float mRecShadowsIntensity = 1.0f;
    bool mbMotionBlur = true;
    bool mbFogOverride = false;
    bool mbFogMeshEnabled = false;
    Color mFogMeshColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mFogMeshNearPlane = 10.0f;
    float mFogMeshFarPlane = 100.0f;
    bool mbCast2DShadows = false;
    bool mbFXColorActive = false;
    bool mbFXCartoon = false;
    float mOutlineModifySize = 0.0f;
    float mOutlineMaxSize = 1000.0f;
    float mOutlineMinSize = 0.0f;
    float mCartoonSmooth = 1.0f;
    float mAlphaStreamValue = -1.0f;
    float mAlphaMultiply = 1.0f;
    bool mbConstantAlpha = false;
    float mSpecularFresnel = 0.0f;
    float mAmbientOcclusion = 1.0f;
    float mAmbientOcclusionLightmap = 0.5f;
    float mAmbientOcclusionFalloff = 1.0f;
    bool mbPreparedToDraw = false;
    bool mbRenderStatic = false;
    int32_t mSkinnedBoundsFrame = -1;
    Transform mWorldTransform;
    Matrix4 mWorldMatrix;
    bool mbTransformChanged = false;
    EnumMeshDebugRenderType mDebugRender;
    bool mbDebugRenderBoneBounds = false;
    bool mbShowNormals = false;
    bool mbShowTangents = false;
    bool mbShowBounds = false;

    // The shading mode of a new object, before attach copies the renderer's effect quality (0 or 1).
    static constexpr int32_t kShadingModeUnset = 2;

private:
    // Sets up a mesh instance from its loaded mesh; new key-bearing objects go into `fresh`.
    void SetupMeshInstance(MeshInstance& instance, DCArray<void*>& fresh);
    void TeardownMeshInstance(MeshInstance& instance);
    // One texture instance per distinct texture of the set-up instances, per slot.
    // Collects the texture instances whose keys it binds in `fresh`.
    void RebuildTextureInstances(DCArray<void*>& fresh);
    // Binds the keys of one texture instance of `slot` on the agent's set.
    static void BindTextureInstanceKeys(TextureInstance& instance, int slot, PropertySet& props);
    void ReleaseTextureInstances();
    void RebuildLightGroupInstances();
    void ReleaseLightGroupInstances();
    // A scene deletes its light groups before its agents' objects go: instances bound to a group the
    // scene no longer holds forget it instead of leaving it.
    void ForgetDeletedLightGroups();
    // The groups the renderer's view lists, one per light-group instance (null while unbound).
    void RefreshLightGroupList();
    // The union of the set-up instances' bounds.
    void RebuildBounds();
    // Copies the fields the renderer reads into mRenderValues.
    void UpdateRenderValues();
    PropertySet* GetAgentPropertySet() const;

    // The renderer's view: the parameter blocks and shadow passes read it; light groups hold it.
    MeshRenderValues mRenderValues;
    // The light groups of mLightGroupInstances, in their order (MeshRenderValues points at it).
    DCArray<const LightGroup*> mLightGroupList;
};

template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh>();
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::MeshInstance>();
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::TriangleSetInstance>();
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::TextureInstance>();
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Mesh::VertexAnimationInstance>();

// Builds the descriptions of the mesh render object, its records and its key types, so that property
// files holding such keys find their types by name.
void RegisterRenderObjectMetaClassDescriptions();
