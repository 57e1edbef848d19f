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
#include "foundation/WeakPointer.h"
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
class AnimationValueInterfaceBase;
class C3Texture;
class C3VertexArray;
class C3VertexBuffer;
class C3HlslEffect_D3D;
class Camera;
class PlaybackController;
struct DrawItem;
struct MeshSetDrawFrame;
class PropertySet;
class RenderMoviePlayer;
class RenderTexture;
class Skeleton;
class SkeletonInstance;
struct SkinningBlock;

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
    static constexpr int kBumpSlot = 2;
    static constexpr int kDetailSlot = 4;
    static constexpr int kDetailBumpSlot = 5;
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
    // until an animation drives them). Only one instance owns a mixer: a copy holds none, assigning over
    // an instance ends its own, and a move (an array's growth) hands the mixers over.
    struct VertexAnimationInstance {
        VertexAnimationInstance() = default;
        VertexAnimationInstance(const VertexAnimationInstance& other);
        VertexAnimationInstance(VertexAnimationInstance&& other) noexcept;
        VertexAnimationInstance& operator=(const VertexAnimationInstance& other);
        VertexAnimationInstance& operator=(VertexAnimationInstance&& other) noexcept;
        ~VertexAnimationInstance();
        AnimationMixerBase* mpPositionMixer = nullptr;
        AnimationMixerBase* mpNormalMixer = nullptr;
        // The animation's run or mixed samples did not fit the mesh's rest samples, and it was said once.
        bool mbMisfitReported = false;
    };

    // One drawn mesh. It owns its vertex buffers and vertex arrays: a copy gets animated buffers of its
    // own and builds its arrays before it draws; a move hands the buffers over and drops the arrays,
    // whose mesh-change callback names the old address.
    struct MeshInstance {
        MeshInstance() = default;
        MeshInstance(const MeshInstance& other);
        MeshInstance(MeshInstance&& other) noexcept;
        MeshInstance& operator=(const MeshInstance& other);
        MeshInstance& operator=(MeshInstance&& other) noexcept;
        // Releases the arrays (leaving the mesh's callback list) and the buffers.
        ~MeshInstance();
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
        // The skeleton instance's bones the palettes were bound to (SkeletonInstance::GetSkeletonSerial):
        // a skeleton read again under mhSkeleton gives the instance other bones, bound again. Beside the
        // word above, in what would be padding: the object fits its pool's elements.
        uint32_t mSkeletonSerial = 0;
        C3VertexArray* mVertexArrays[kVertexArrayCount] = {};
        bool mbNeedsVertexArrays = true;
        bool mbPositionsAnimated = false;
        bool mbNormalsAnimated = false;
        bool mbDeformable = false;
        bool mbSetUp = false;
        bool mbVisible = true;
        // The mesh let its buffers go since the set-up: the cache freed it or reads it again, maybe with
        // other contents under the same handle. The next preparation follows what the mesh holds then.
        bool mbMeshReleased = false;

        // The per-mesh visibility key's setter.
        void SetVisible(bool visible) { mbVisible = visible; }
        // The mesh is about to let its buffers go: the arrays that bind them go first, and the next draw
        // builds them again; the set-up is checked against the mesh's contents then (mbMeshReleased).
        void OnMeshChanged(D3DMesh* mesh);
        // The five vertex arrays go, with this instance's callback on the mesh when the mesh is loaded.
        void ReleaseVertexArrays();
        // The animated position and normal buffers, the further buffer and the vertex-colour buffer go.
        void ReleaseVertexBuffers();

    private:
        // Every field but the owned buffers and arrays.
        template <class Source> void AssignValues(Source&& other);
    };

    // One texture of one slot of the drawn meshes, with its animation values.
    struct TextureInstance {
        // The six texture-flag bits merged, in the order of mTextureFlags.
        static constexpr int kTextureFlagCount = 6;
        static constexpr int kAnimationMixerCount = 15;
        // The texture-animation record: its mixers, owned.
        struct AnimationMixers {
            AnimationMixers();
            AnimationMixers(const AnimationMixers&) = delete;
            AnimationMixers& operator=(const AnimationMixers&) = delete;
            ~AnimationMixers();
            // The records alive in the process: with none, no texture anywhere is animated.
            static int32_t GetLiveCount();
            AnimationMixerBase* mpMixers[kAnimationMixerCount] = {};
        };

        TextureInstance() = default;
        // A copy takes the values but neither the owned animation record and render texture nor the
        // binding to the drawn texture (each has one holder); a move hands the owned objects over. Either
        // way the drawn texture is resolved again from the new place.
        TextureInstance(const TextureInstance& other);
        TextureInstance(TextureInstance&& other) noexcept;
        TextureInstance& operator=(const TextureInstance& other);
        TextureInstance& operator=(TextureInstance&& other) noexcept;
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

        // The drawn texture, loaded on first use and marked used at every call; the instance then hears when
        // it is reset (and resolves it again next time). Null when it does not load.
        C3Texture* GetTexture();
        // The bound texture was reset: resolve it again, and the owner redoes its texture block.
        void OnTextureChanged(C3Texture* texture);
        // Stops listening to the bound texture.
        void UnbindTexture();
        // Unbinds the instance's keys from `props` and its texture, and leaves its owner.
        void Detach(PropertySet* props);

        // The "<texture> - <suffix>" keys: each stores a changed value and marks what the owner's next draw
        // redoes (a NaN is always a change).
        void SetAlpha(float value);
        void SetMoveU(float value);
        void SetMoveV(float value);
        void SetScaleU(float value);
        void SetScaleV(float value);
        void SetScaleOriginU(float value);
        void SetScaleOriginV(float value);
        void SetShearU(float value);
        void SetShearV(float value);
        void SetShearOriginU(float value);
        void SetShearOriginV(float value);
        void SetRotateOriginU(float value);
        void SetRotateOriginV(float value);
        void SetRotate(float value);
        void SetBumpScale(float value);
        void SetAlphaMode(const BlendMode& value);
        void SetAlphaRef(float value);
        void SetGlowIntensity(float value);
        void SetLightIntensity(float value);
        void SetLightIntensityDiffuse(float value);
        void SetLightIntensitySpecular(float value);
        // Red, green and blue are stored (alpha stays 1); a change of any channel marks.
        void SetLightColorDiffuse(const Color& value);
        // Hides or shows the texture's triangle sets; marks nothing.
        void SetVisible(bool value) { mbHidden = !value; }
        // The scripting layer's hiding: a hidden texture also counts as set, so the overrides' restore
        // step leaves it hidden.
        void SetHidden(bool hidden) {
            mbHidden = hidden;
            mbTextureSet = hidden;
        }
        // A move shorter than 1e-4 (squared distance below 1e-8) is no change; a change redoes the
        // parameters and render states.
        void SetRenderScale(const Vector3& scale);
        // Passed on to the render texture, made for the first value that differs from its default.
        void SetRenderScene(const Symbol& value);
        void SetRenderCamera(const Symbol& value);
        void SetRenderSize(int value);
        void SetRenderClearColor(const Color& value);
        // Shows a movie's frames instead of the texture (null: the texture again); a change redoes the
        // texture block and the effect choice.
        void SetOverrideTexture(RenderMoviePlayer* player);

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
        RenderTexture* mpRenderTexture = nullptr;
        RenderObject_Mesh* mpOwner = nullptr;
        Handle<C3Texture> mhCurrentTexture;
        C3Texture* mpBoundTexture = nullptr;
        // The movie shown instead of the texture (not owned: the movie player binds and unbinds itself).
        RenderMoviePlayer* mpMoviePlayer = nullptr;

    private:
        // Every field but the owned objects and the binding to the drawn texture.
        void CopyValues(const TextureInstance& other);
        // Stops listening to the drawn texture and frees the animation record and the render texture.
        void ReleaseOwned();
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
    // The "Render Force As Alpha" switch alone.
    bool IsForceAsAlpha() const { return mbForceAsAlpha; }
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
    // Processor vertex lighting: while some chosen light has settled, every instance's sets are lit into
    // its colour buffer, otherwise their lighting blocks' vertex-colour factors go back to (1, 1, 1, 0);
    // the draw refreshes it each frame while mbVertexLightingValid is set.
    void UpdateVertexLighting();
    // Lights the sets of one instance (its colour buffer and vertex array 4 made on first use); a mesh
    // without indices, positions or normals resets the instance's factors instead.
    void LightMeshInstance(MeshInstance& instance);
    void ResetVertexLightFactors(MeshInstance& instance);
    // Fills the instance's bone palettes (mBoneIndices) and bone map with the indices of the skeleton
    // instance's bones by name (-1 for a bone it lacks); nothing when it is bound to those bones already
    // (the same skeleton handle and the serial the bones were built from), or the skeleton or mesh does
    // not load (a later call tries again).
    void BindSkeleton(MeshInstance& instance, const SkeletonInstance& skeleton);
    // At most once per engine frame: poses the skeleton, binds every instance to its bones and replaces
    // the skinned box by the box around the posed bones' spheres (kept when no bone contributes).
    void UpdateSkinnedBounds(SkeletonInstance& skeleton);
    // Grows `box` by the posed spheres of the instance's bone palette entries that move vertices; answers
    // how many contributed.
    int32_t AccumulateBoneBounds(MeshInstance& instance, const SkeletonInstance& skeleton, BoundingBox& box);
    // The skinning block of a set that has its own (feature bit 0x1): the pose's palette for a skinned
    // set, the local transforms for a locally animated one, else identities. Null without memory.
    SkinningBlock* MakeSetSkinningBlock(const MeshSetDrawFrame& frame, const MeshInstance& instance,
                                        const D3DMesh& mesh, int32_t setIndex, const Vector3& V,
                                        const Vector3& S) const;
    const MeshRenderValues& GetRenderValues() const { return mRenderValues; }
    // The object whose renderer's view these values are; null for values no mesh object keeps.
    static RenderObject_Mesh* FromRenderValues(const MeshRenderValues& values) {
        return static_cast<RenderObject_Mesh*>(values.mpOwner);
    }
    // The object's box in the world (prepared first): its eight corners, scaled by the object's scaled
    // axis and carried by the agent's world transform, and their mean.
    void GetWorldBoundsCorners(Vector3& centre, Vector3* corners);
    // The agent was hidden or shown: the shadow passes read it from the renderer's view.
    void OnAgentHidden(bool hidden) { mRenderValues.mbHidden = hidden; }
    // The first diffuse texture instance of that texture file name (prepares first); null when none.
    TextureInstance* FindTextureInstance(const Symbol& textureName);
    // The first diffuse texture instance drawing that texture (prepares first); null when none.
    TextureInstance* FindTextureInstanceByTexture(const Handle<C3Texture>& texture);
    // The instances of a slot (prepare first): their count (0 for a slot outside 0 to 10), and one of
    // them (null for a slot or index outside).
    int GetTextureInstanceCount(int slot);
    TextureInstance* GetTextureInstanceOfSlot(int slot, int index);
    TextureInstance* GetTextureInstance(int index) { return GetTextureInstanceOfSlot(kDiffuseSlot, index); }
    int GetLightMapInstanceCount() { return GetTextureInstanceCount(kLightMapSlot); }
    TextureInstance* GetLightMapInstance(int index) { return GetTextureInstanceOfSlot(kLightMapSlot, index); }

    // Binds the "<texture> - <suffix>" keys of one texture instance of `slot` on `props`, those of the
    // slot's kind in their fixed order; a key whose value has another type than its setter is passed over.
    static void BindTextureInstanceKeys(TextureInstance& instance, int slot, PropertySet& props);

    // ---- texture animation ----
    // Takes an animation value of a texture kind (17 to 31) aimed at a diffuse texture by its file name:
    // it joins the instance's mixer of that kind with the controller. False for any other value, an
    // unknown texture or a value type the kind cannot mix.
    bool ApplyTextureAnimation(PlaybackController* controller, AnimationValueInterfaceBase* value);
    // Mixes every animated diffuse texture's values into its fields once a frame.
    void UpdateTextureAnimations();
    // Drops every animation value the controller drives on the object's textures and vertex animations.
    void RemovePlaybackController(PlaybackController* controller);

    // ---- vertex animation ----
    // Takes an animation value aimed at a vertex animation by its name (prepares first): every mesh
    // instance whose mesh has an animation of that name (the first one of it) binds a position value
    // (kind 65) or a normal value (kind 66) to that animation's mixer with the controller. A value of
    // another kind, or of a type the mixer cannot hold, is taken without being bound. False when no
    // instance's mesh has an animation of that name.
    bool ApplyVertexAnimation(PlaybackController* controller, AnimationValueInterfaceBase* value);
    // The frame's vertex animation of one instance: each mixer that contributes blends its samples over
    // the mesh's rest samples from its animation's first vertex (then adds its additive samples), in the
    // mesh's order; the positions and the normals that changed are uploaded into the instance's animated
    // buffers, and mbPositionsAnimated / mbNormalsAnimated tell the draw to use them. An animation whose
    // run, or whose mixed samples, do not fit the rest samples is skipped (said once).
    void UpdateVertexAnimation(MeshInstance& instance);
    // Every instance (base first, then the list) in order.
    template <class F> void ForEachMeshInstance(F&& visit) {
        visit(mBaseMeshInstance);
        for (MeshInstance& instance : mMeshInstanceList)
            visit(instance);
    }

    // ---- the scripting layer's shading calls ----
    // Kept for the script call that once adjusted the alpha buffer: does nothing.
    void AdjustAlphaBuffer(const void* first, const void* second, float a, float b);
    // The mean vertex-colour alpha (0 to 1) over the vertices of every drawn mesh that is loaded; 0 when
    // none has vertices.
    float GetAverageVertexAlpha() const;

    // ---- mesh instances ----
    // The instance's five vertex arrays over the mesh's index buffer and streams (the renderer's default
    // streams standing in for a missing colour or blend-weight component), with the animated buffers, the
    // constant colour stream and the vertex-colour buffer where they apply; the instance then follows the
    // mesh's changes. Nothing when the mesh is not the instance's loaded one.
    void BuildVertexArrays(MeshInstance& instance, D3DMesh& mesh);
    // Loads the drawn texture of every texture instance the instance uses, all slots.
    void LoadInstanceTextures(MeshInstance& instance);
    // Every shown texture instance of every slot: one with a render texture updates it (joins the scene
    // it draws, finds its camera, takes a target for the frame) unless the draw is nested; the others
    // resolve their texture, which the cache then keeps.
    void UpdateRenderTextures(bool nested);
    // Writes "module_renderable.prop" with every key of the module and its default (an authoring step);
    // false when it could not be written.
    static bool CreateModuleProps();
    // ---- drawing (RenderObjectMeshDraw.cpp, RenderObjectMeshSetDraw.cpp, RenderObjectMeshEffects.cpp) ----
    // Culls the object against the context's camera and adds the items of its visible triangle sets to
    // the context's lists for the pass kinds of its mask.
    void Draw(DrawContext& context) override;
    // Hints only: notes where this draw finds what it reads (the object, its skeleton and skinning rows,
    // agent, node and set instances) as the frame's next draw, and brings in what the draw after it
    // found last frame (RenderObjectMeshPrefetch.cpp).
    void NoteDrawAndPrefetchNext(const SkeletonInstance* skeleton);
    // A step of the draw: the next few lines of the next draw's hints.
    static void PaceDrawHints();
    // The set instance's feature word and the effects of its nine kinds, from the set's material and
    // the object's state; clears the instance's effect bit.
    void UpdateTriangleSetVertexState(MeshInstance& instance, Scene* scene, const D3DMesh::TriangleSet& set,
                                      TriangleSetInstance& setInstance);
    // Chooses the effects and vertex state of each of the instance's triangle sets again.
    void UpdateInstanceVertexStates(MeshInstance& instance, const D3DMesh& mesh, Scene* scene);
    // The effect of one kind for an item's variant bits; null when the kind has none or it does not load.
    static C3HlslEffect_D3D* GetTriangleSetEffect(const TriangleSetInstance& setInstance, int32_t kind,
                                                  uint32_t variant);
    // The item's vertex array, vertex range and primitives for the set (strips last first, then the list).
    void SetupDrawItemGeometry(DrawItem& item, MeshInstance& instance, const D3DMesh& mesh,
                               const D3DMesh::TriangleSet& set) const;
    // Per local-transform palette of the mesh, one matrix per entry for this frame: rigid entries their
    // own transform, camera-facing ones turned to the camera at their place under the object's world
    // transform. From the main thread's scratch buffer (valid until the draw's mark is released); null
    // without palettes or scratch memory.
    Matrix4** ComputeLocalTransforms(const D3DMesh& mesh, Camera* camera) const;
    // One visible, set-up mesh instance's items: its vertex arrays built when it needs them, the local
    // transforms of a deformable mesh for the frame's camera, then each of its triangle sets in order.
    void DrawMeshInstance(MeshSetDrawFrame& frame, MeshInstance& instance);
    // One triangle set's items; false when the set is hidden or outside the view (nothing added).
    bool DrawTriangleSet(const MeshSetDrawFrame& frame, MeshInstance& instance, const D3DMesh& mesh,
                         int32_t setIndex);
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
    // The draw's light upkeep: the object follows its agent (an object that turned, or moved under point
    // lights, chooses its lights again), every instance that asks chooses, and the triangle sets take the
    // dirty bits of the object and of their light groups. True when some instance chose.
    bool MaintainLights(const Transform& agentTransform);
    // Once per engine frame: every light-group instance counts its lights' settle timers down by the
    // frame's time (a light that stays unchanged long enough settles, and the vertex lighting may take it);
    // an instance that is to choose its lights again waits for the choice.
    void UpdateSettleTimers();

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
    // Weak: a camera deleted since, or another made in its memory, is no longer the previous one.
    WeakPtr<Camera> mpPrevCamera;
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
    // Where the object stood when its move last counted for the light choice: small steps that each
    // stay under the move threshold still add up to a move from here.
    Vector3 mLightChoicePosition;
    Matrix4 mWorldMatrix;
    bool mbTransformChanged = false;
    EnumMeshDebugRenderType mDebugRender;
    bool mbDebugRenderBoneBounds = false;
    bool mbShowNormals = false;
    bool mbShowTangents = false;
    bool mbShowBounds = false;
    // The engine frame whose time the settle timers last counted down.
    int32_t mSettleTimersFrame = -1;

    // The shading mode of a new object, before attach copies the renderer's effect quality (0 or 1).
    static constexpr int32_t kShadingModeUnset = 2;

private:
    // Sets up a mesh instance from its loaded mesh; new key-bearing objects go into `fresh`.
    void SetupMeshInstance(MeshInstance& instance, DCArray<void*>& fresh);
    void TeardownMeshInstance(MeshInstance& instance);
    // Instances whose mesh let its buffers go and is loaded again: the same layout (sets, vertex
    // animations, textures) keeps the instance and the texture instances and refreshes what the mesh's
    // contents give (bounds, buffers, effects, bone binding); another layout sets the instance up anew.
    // Either way the object prepares again. A mesh not loaded is read again only for a shown instance
    // with `loadShown` (the draw's call).
    void FollowReloadedMeshes(bool loadShown);
    bool KeepsLayout(const MeshInstance& instance, const D3DMesh& mesh) const;
    // Set-up steps: the dynamic buffers of a mesh with animated vertices, and the effects the instance's
    // triangle sets already name.
    static void CreateAnimatedVertexBuffers(MeshInstance& instance, const D3DMesh& mesh);
    static void LoadTriangleSetEffects(MeshInstance& instance);
    // One texture instance per distinct texture of the set-up instances, per slot.
    // Collects the texture instances whose keys it binds in `fresh`.
    void RebuildTextureInstances(DCArray<void*>& fresh);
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
