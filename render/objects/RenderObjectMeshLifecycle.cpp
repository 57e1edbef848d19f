// RenderObject_Mesh's life: the renderable module's set-up, attach to the agent, the lazy preparation
// that builds mesh, texture and light-group instances from the loaded meshes, and the mesh keys that
// change what is drawn.
#include <algorithm>
#include <vector>

#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"
#include "render/LightGroup.h"
#include "render/RenderChannel.h"
#include "render/effects/RenderQuality.h"
#include "render/objects/RenderObjectMeshKeys.h"
#include "render/objects/RenderObjectMeshLog.h"
#include "render/C3VertexArray.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

namespace {
// Light-group instances grow by their own count, at least this many at a time.
constexpr int kLightGroupGrowth = 4;

// The group given to a diffuse texture that has no entry in the lighting groups map. The Symbol is
// made once, on first use.
const Symbol& DefaultLightGroupName() {
    static const Symbol name("default");
    return name;
}

// A listed mesh gets an instance when its name is set and its resource is loaded or known to exist.
bool IsUsableMesh(const Handle<D3DMesh>& mesh) {
    // The tests run from cheap to costly, and Locate is asked last. A failed load rules out that
    // last step only: a record that already has its object or is marked as located still counts as
    // usable.
    HandleObjectInfo* const record = mesh.GetHandleObjectInfo();
    if (mesh.IsEmpty() || !record)
        return false;
    return record->mpObject || record->HasFlags(HandleObjectInfo::eObjInfo_Located) ||
           (!record->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed) && record->Locate());
}

// Whether some texture instance is no longer used by any set-up mesh instance (its mesh was torn down).
bool TextureInstancesOutliveTheirMeshes(RenderObject_Mesh& object) {
    // Works slot by slot: it marks the instances that some set-up mesh points to and looks for one
    // left unmarked. Example: three instances in a slot and indices {0, 2} leave number 1
    // unmarked, so the answer is true. A slot without instances has nothing to find.
    for (int slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot) {
        const int count = object.mTextureInstances[slot].GetSize();
        std::vector<bool> used(size_t(count), false);
        object.ForEachMeshInstance([&](RenderObject_Mesh::MeshInstance& instance) {
            // An instance that is not set up does not count as a user, whatever indices it may
            // hold.
            if (instance.mbSetUp)
                for (const int32_t index : instance.mTextureIndices[slot])
                    if (index >= 0 && index < count)
                        used[size_t(index)] = true;
        });
        if (std::find(used.begin(), used.end(), false) != used.end())
            return true;
    }
    return false;
}

// The per-mesh visibility key: the mesh's name, " - " and "Visible".
Symbol VisibleKey(const D3DMesh& mesh) {
    // The name comes from the mesh, not from the instance, so two instances of the same mesh
    // answer to the same key.
    return Symbol(mesh.mName + String(" - Visible"));
}
} // namespace

// ---- creation and attach ----

RenderObject_Mesh* RenderObject_Mesh::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    // Makes a mesh object only for an agent whose properties have the module's set as a parent. It
    // returns null when the properties, the module or the node are missing, or when the node
    // refuses the object.
    PropertySet* const props = agent.GetAgentProps().GetObject();
    if (!props || module.IsEmpty() || !props->IsMyParent(module, true))
        return nullptr;
    Node* const node = agent.GetNode();
    if (!node)
        return nullptr;
    RenderObject_Mesh* const mesh = new RenderObject_Mesh(agent.GetScene());
    if (!mesh) {
        ConsoleLine(eConsoleError, kRenderChannel) << "no room for the mesh of " << agent.GetName().c_str();
        return nullptr;
    }
    // Attaching runs the agent's keys through the setters, so the mesh and layer reported below
    // are already the agent's own values.
    mesh->AttachToAgent(&agent);
    // Until the node accepts the object nothing else holds it, so a refusal must delete it here.
    // On success the object is left with the node.
    if (!node->AddObjData(mesh, Symbol())) {
        delete mesh;
        return nullptr;
    }
    const Handle<D3DMesh> shown = mesh->GetD3DMesh();
    ConsoleLine(eConsoleInfo, kRenderChannel) << "mesh render object of " << agent.GetName().c_str() << ": "
                                              << (shown.IsEmpty() ? "no mesh" : shown.GetObjectName().c_str())
                                              << ", layer " << mesh->GetRenderLayer();
    return mesh;
}

// Connects the object to an agent: takes over its placement, listens to its node, then binds and
// runs the keys. A null agent is only recorded; the rest is skipped.
void RenderObject_Mesh::AttachToAgent(Agent* agent) {
    SetAgent(agent);
    if (!agent)
        return;
    mShadingMode = GetEffectQuality();
    // The placement is read here once because the listener added below reports later changes only.
    // The light choice position starts at the same point.
    mWorldTransform = agent->GetWorldTransform();
    mLightChoicePosition = mWorldTransform.mTrans;
    Matrix4::RotationTranslation(mWorldMatrix, mWorldTransform.mRot, mWorldTransform.mTrans);
    if (Node* const node = agent->GetNode())
        node->AddListener(this);
    if (PropertySet* const props = GetAgentPropertySet()) {
        // The callbacks must be bound before they are run: running them is what pushes the values
        // already in the property set through the setters. In the other order the mesh would keep
        // its defaults until a key changed.
        BindMeshKeys(*this, *props);
        props->CallAllCallbacks(this);
    }
    // Comes last so that the render values are built from the fields the keys have just filled.
    UpdateRenderValues();
}

// ---- keys that change what is drawn ----

void RenderObject_Mesh::SetD3DMesh(const Handle<D3DMesh>& mesh) {
    // A repeated handle must not tear down the instance, which would drop its buffers and texture
    // indices for the same mesh.
    if (mesh == mBaseMeshInstance.mhD3DMesh)
        return;
    // The teardown clears the instance's mesh handle, so it must come before the new handle is
    // stored.
    TeardownMeshInstance(mBaseMeshInstance);
    mBaseMeshInstance.mhD3DMesh = mesh;
    // The base instance is no longer set up, so its share leaves the bounds at once. The new mesh
    // adds its own when PrepareToDraw sets it up.
    RebuildBounds();
    mbPreparedToDraw = false;
}

void RenderObject_Mesh::SetD3DMeshList(const DCArray<Handle<D3DMesh>>& meshes) {
    // The comparison below works on the filtered list, so a list of three meshes with one unusable
    // is the same as the two already held.
    DCArray<Handle<D3DMesh>> usable;
    for (const Handle<D3DMesh>& mesh : meshes)
        if (IsUsableMesh(mesh))
            usable.PushBack(mesh);
    // The same meshes in another order keep their instances (and their state); any other change, a
    // repeated mesh replaced by another included, rebuilds them all.
    if (usable.GetSize() == mMeshInstanceList.GetSize()) {
        // A working copy from which each match is removed, so that repeats count. Held {A, B, B}
        // against {B, A, B} matches in full; against {A, A, B} the second B finds nothing and the
        // list is rebuilt.
        DCArray<Handle<D3DMesh>> unmatched = usable;
        bool same = true;
        for (const MeshInstance& instance : mMeshInstanceList) {
            const int found = unmatched.Find(instance.mhD3DMesh);
            same = same && found >= 0;
            if (found >= 0)
                unmatched.RemoveElement(found);
        }
        if (same)
            return;
    }
    // Torn down before the array is cleared, because key callbacks hold the addresses of the
    // instances and must be removed while these still exist.
    for (MeshInstance& instance : mMeshInstanceList)
        TeardownMeshInstance(instance);
    mMeshInstanceList.Clear();
    // Room for the whole list is taken first. Callbacks are bound to the instances' addresses only
    // later, in SetupMeshInstance, when this array has its final size.
    mMeshInstanceList.Reserve(usable.GetSize());
    for (const Handle<D3DMesh>& mesh : usable)
        mMeshInstanceList.PushBackDefault().mhD3DMesh = mesh;
    RebuildBounds();
    mbPreparedToDraw = false;
}

void RenderObject_Mesh::SetLightingGroups(const Map<Symbol, Symbol>& groups) {
    // Maps are ordered by key, so equal contents mean equal pairs in equal order.
    if (groups.size() == mLightGroups.size() &&
        std::equal(groups.begin(), groups.end(), mLightGroups.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
        return;
    // The map leads from a diffuse texture's name to a light group's name. Nothing is bound here:
    // clearing the flag makes the next PrepareToDraw assign the groups again, without setting up
    // meshes that already are.
    mLightGroups = groups;
    mbPreparedToDraw = false;
}

void RenderObject_Mesh::GetLightingGroups(Map<Symbol, Symbol>& out) const {
    out = mLightGroups;
}

// ---- preparation ----

void RenderObject_Mesh::PrepareToDraw() {
    // Comes before the flag is tested, because following a reloaded mesh may clear that flag.
    // Passing false keeps a mere query from loading released meshes.
    FollowReloadedMeshes(false);
    if (mbPreparedToDraw)
        return;
    // Set before the work, not after it: a nested call returns at once, and a setter run by the
    // callbacks below that clears the flag still gets its new preparation.
    mbPreparedToDraw = true;
    // Collects the addresses of the objects whose callbacks are bound in this pass, so that only
    // these have their keys run and not the whole agent.
    DCArray<void*> fresh;
    ForEachMeshInstance([&](MeshInstance& instance) {
        if (!instance.mbSetUp)
            SetupMeshInstance(instance, fresh);
    });
    // Texture instances of meshes no longer drawn go too, though nothing new was set up.
    if (!fresh.IsEmpty() || TextureInstancesOutliveTheirMeshes(*this)) {
        // Needs all meshes set up first, since a texture is shared between them by name. The
        // bounds follow because they count only set-up instances.
        RebuildTextureInstances(fresh);
        RebuildBounds();
        if (PropertySet* const props = GetAgentPropertySet()) {
            for (void* object : fresh)
                props->CallAllCallbacks(object);
            // The diffuse overrides apply again, now to the new texture instances.
            props->CallKeyCallbacks(mesh_keys::RenderTextureOverrides(), nullptr);
        }
        // Runs after the callbacks, when the visibility keys have had their say: a hidden mesh, or
        // one that is not loaded, gets no textures and no vertex states here.
        ForEachMeshInstance([&](MeshInstance& instance) {
            D3DMesh* const mesh = instance.mbVisible && instance.mhD3DMesh.IsLoaded()
                                      ? instance.mhD3DMesh.GetObject()
                                      : nullptr;
            if (!mesh)
                return;
            LoadInstanceTextures(instance);
            UpdateInstanceVertexStates(instance, *mesh, GetScene());
        });
    }
    // Also runs when nothing was set up, as after a change of the lighting groups. It must follow
    // the texture instances, which carry the group indices.
    RebuildLightGroupInstances();
    UpdateRenderValues();
    if (!fresh.IsEmpty())
        LogMeshDrawValues(*this);
}

// Fills an instance from its mesh and binds its visibility key. It leaves the texture indices
// alone: RebuildTextureInstances fills those once all meshes are set up. TeardownMeshInstance is
// its counterpart, and what is added here must be undone there.
void RenderObject_Mesh::SetupMeshInstance(MeshInstance& instance, DCArray<void*>& fresh) {
    if (instance.mbSetUp)
        return;
    // Arrays a draw built before the set-up go with their callback on the mesh.
    instance.ReleaseVertexArrays();
    // Visible is the default. The visibility key, run from PrepareToDraw through the fresh list,
    // may switch it off again.
    instance.mbVisible = true;
    instance.mbMeshReleased = false;
    D3DMesh* const mesh = instance.mhD3DMesh.GetObject();
    // A mesh that cannot be loaded stays not set up until the next change of what is drawn.
    if (!mesh)
        return;
    // The flag and bounds are copied into the instance, so RebuildBounds can work without touching
    // the mesh resource.
    instance.mbDeformable = (mesh->mFlags.mFlags & D3DMesh::eDeformable) != 0;
    instance.mBoundingSphere = mesh->mBoundingSphere;
    instance.mBoundingBox = mesh->mBoundingBox;
    // The mesh resource's own properties are inherited below the agent's scene-instantiated set.
    if (Agent* const agent = GetAgent())
        instance.mhSceneProperties.SetObjectInfo(agent->FindFlaggedAncestorProps().GetHandleObjectInfo());
    // Both handles are kept in the instance because the teardown needs the same pair to take the
    // parent away again.
    instance.mhMeshProperties.SetObjectInfo(mesh->GetMeshProperties().GetHandleObjectInfo());
    if (PropertySet* const sceneProps = instance.mhSceneProperties.GetObject())
        sceneProps->AddParent(instance.mhMeshProperties);
    if (PropertySet* const props = GetAgentPropertySet())
        if (FunctionBase* const visible = NewCallback(&instance, &MeshInstance::SetVisible)) {
            // The callback holds this instance's address, so the instance must not move or be
            // destroyed before RemoveCallbacksOf has run for it.
            props->AddKeyCallback(VisibleKey(*mesh), visible);
            fresh.PushBack(&instance);
        }
    // One entry per triangle set of the mesh, in the same order, so that an index into the mesh's
    // sets is valid for the instance's sets too.
    instance.mTriangleSets.Clear();
    instance.mTriangleSets.Reserve(mesh->mTriangleSets.GetSize());
    for (int i = 0; i < mesh->mTriangleSets.GetSize(); ++i)
        instance.mTriangleSets.PushBackDefault();
    instance.mVertexAnimationInstances.Clear();
    for (int i = 0; i < mesh->mVertexAnimations.GetSize(); ++i)
        instance.mVertexAnimationInstances.PushBackDefault();
    CreateAnimatedVertexBuffers(instance, *mesh);
    // Reached only with a loaded mesh. The early return above leaves the flag false, which keeps
    // the instance out of the bounds and the texture instances.
    instance.mbSetUp = true;
    LoadTriangleSetEffects(instance);
}

// Returns an instance to its empty state, the mesh handle included, so a caller that wants to keep
// the mesh must save the handle first. The object's shared texture instances stay; the next
// PrepareToDraw finds the ones no mesh uses and rebuilds them.
void RenderObject_Mesh::TeardownMeshInstance(MeshInstance& instance) {
    instance.ReleaseVertexArrays();
    if (PropertySet* const props = GetAgentPropertySet())
        props->RemoveCallbacksOf(&instance);
    // The parent must be removed before the two handles are cleared, since both are needed to find
    // it. Otherwise the old mesh's properties would go on being inherited by the scene's set.
    if (PropertySet* const sceneProps = instance.mhSceneProperties.GetObject())
        if (!instance.mhMeshProperties.IsEmpty())
            sceneProps->RemoveParent(instance.mhMeshProperties);
    instance.mhSceneProperties.Clear();
    instance.mhMeshProperties.Clear();
    instance.ReleaseVertexBuffers();
    instance.mbDeformable = false;
    instance.mTriangleSets.Clear();
    instance.mVertexAnimationInstances.Clear();
    // Without indices the instance no longer counts as a user of any texture instance.
    for (DCArray<int32_t>& indices : instance.mTextureIndices)
        indices.Clear();
    instance.mhD3DMesh.Clear();
    // The bone indices are the old mesh's palettes: the next mesh binds its own before any use.
    instance.mhSkeleton.Clear();
    instance.mBoneIndices.Clear();
    instance.mBoneMap.Clear();
    // The loop variable is a reference to the pointer, so the slot itself becomes null and a
    // second teardown deletes nothing twice. Deleting a null slot does nothing.
    for (C3VertexArray*& array : instance.mVertexArrays) {
        delete array;
        array = nullptr;
    }
    instance.mbNeedsVertexArrays = true;
    instance.mbSetUp = false;
    instance.mbMeshReleased = false;
}

// Tells whether the indices made for the old contents still fit the new ones: the counts of
// triangle sets, vertex animations and textures must match, and each texture must have the same
// name at the same position. Textures {A, B} reloaded as {B, A} do not fit.
bool RenderObject_Mesh::KeepsLayout(const MeshInstance& instance, const D3DMesh& mesh) const {
    if (instance.mTriangleSets.GetSize() != mesh.mTriangleSets.GetSize() ||
        instance.mVertexAnimationInstances.GetSize() != mesh.mVertexAnimations.GetSize())
        return false;
    for (int slot = 0; slot < kTextureSlotCount; ++slot) {
        const DCArray<int32_t>& indices = instance.mTextureIndices[slot];
        const DCArray<TextureInstance>& textures = mTextureInstances[slot];
        if (indices.GetSize() != mesh.mTextures[slot].GetSize())
            return false;
        // The index is checked against the array before it is used, so a stale index means a
        // changed layout and not a read out of range.
        for (int i = 0; i < indices.GetSize(); ++i)
            if (indices[i] < 0 || indices[i] >= textures.GetSize() ||
                !(textures[indices[i]].mhTexture == mesh.mTextures[slot][i].mName))
                return false;
    }
    return true;
}

// Takes in meshes that were released and may have new contents. An instance whose layout is
// unchanged is refreshed in place and keeps its keys and effects; any other is torn down for
// PrepareToDraw to set up again.
void RenderObject_Mesh::FollowReloadedMeshes(bool loadShown) {
    bool followed = false;
    ForEachMeshInstance([&](MeshInstance& instance) {
        // An instance that is not set up is left to SetupMeshInstance, which reads the mesh
        // anyway.
        if (!instance.mbMeshReleased || !instance.mbSetUp)
            return;
        // Only the draw reads a shown mesh again (it would load it anyway); a query that prepares the
        // object follows a mesh something else loaded, so the cache's unloading of undrawn meshes holds.
        D3DMesh* const mesh = (loadShown && instance.mbVisible) || instance.mhD3DMesh.IsLoaded()
                                  ? instance.mhD3DMesh.GetObject()
                                  : nullptr;
        if (!mesh)
            return;
        followed = true;
        if (!KeepsLayout(instance, *mesh)) {
            // A copy and not a reference, because the teardown clears the handle it is taken from.
            const Handle<D3DMesh> handle = instance.mhD3DMesh;
            TeardownMeshInstance(instance);
            instance.mhD3DMesh = handle;
            return;
        }
        // From here on KeepsLayout has matched the counts and indices, so the loops below can
        // index the mesh's textures and the texture instances without checks.
        instance.mbMeshReleased = false;
        // The textures' bounds and flags take in the new contents' (their light groups' spheres follow).
        for (int slot = 0; slot < kTextureSlotCount; ++slot)
            for (int i = 0; i < instance.mTextureIndices[slot].GetSize(); ++i)
                mTextureInstances[slot][instance.mTextureIndices[slot][i]].MergeMeshTexture(
                    mesh->mTextures[slot][i]);
        // Arrays and buffers were made from the old contents. They are released before
        // CreateAnimatedVertexBuffers makes new ones from the reloaded mesh.
        instance.ReleaseVertexArrays();
        instance.ReleaseVertexBuffers();
        instance.mbDeformable = (mesh->mFlags.mFlags & D3DMesh::eDeformable) != 0;
        instance.mBoundingSphere = mesh->mBoundingSphere;
        instance.mBoundingBox = mesh->mBoundingBox;
        CreateAnimatedVertexBuffers(instance, *mesh);
        // The bone palettes are bound again, by name, to the new contents' palettes.
        instance.mhSkeleton.Clear();
        instance.mBoneIndices.Clear();
        instance.mBoneMap.Clear();
        UpdateInstanceVertexStates(instance, *mesh, GetScene());
    });
    // With nothing followed the bounds and the prepared flag stay as they are, so an ordinary call
    // causes no redo.
    if (!followed)
        return;
    RebuildBounds();
    // The sets' light groups follow the new sets' diffuse textures.
    mbPreparedToDraw = false;
}

void RenderObject_Mesh::RebuildBounds() {
    // The first set-up instance is copied and later ones are merged into it, so the sphere's start
    // value never becomes part of the result. With no instance set up the box stays empty and the
    // sphere stays at its default.
    bool first = true;
    mbHasDeformable = false;
    mBoundingBox = BoundingBox::Empty();
    mBoundingSphere = Sphere();
    ForEachMeshInstance([&](MeshInstance& instance) {
        if (!instance.mbSetUp)
            return;
        mbHasDeformable = mbHasDeformable || instance.mbDeformable;
        if (first) {
            mBoundingBox = instance.mBoundingBox;
            mBoundingSphere = instance.mBoundingSphere;
            first = false;
            return;
        }
        // Adding both corners covers the whole box: (0,0,0)-(1,1,1) extended by (2,0,0)-(3,1,1)
        // gives (0,0,0)-(3,1,1).
        mBoundingBox.Extend(instance.mBoundingBox.mMin);
        mBoundingBox.Extend(instance.mBoundingBox.mMax);
        mBoundingSphere.Merge(instance.mBoundingSphere);
    });
    // The skinned box restarts from the unskinned one, so it never keeps the extent of meshes that
    // are gone.
    mSkinnedBoundingBox = mBoundingBox;
    SetRenderDirty(kRenderDirtyAll);
}

// Makes one instance per distinct texture in each slot, shared by the meshes that use it, and
// gives each mesh its indices into them. Example: meshes with {A, B} and {B, C} give the instances
// A, B, C and the indices {0, 1} and {1, 2}.
void RenderObject_Mesh::RebuildTextureInstances(DCArray<void*>& fresh) {
    ReleaseTextureInstances();
    for (int slot = 0; slot < kTextureSlotCount; ++slot) {
        DCArray<TextureInstance>& instances = mTextureInstances[slot];
        ForEachMeshInstance([&](MeshInstance& instance) {
            DCArray<int32_t>& indices = instance.mTextureIndices[slot];
            indices.Clear();
            // The indices are cleared before this test, so a mesh that is not set up ends with
            // none instead of keeping old ones.
            D3DMesh* const mesh = instance.mbSetUp ? instance.mhD3DMesh.GetObject() : nullptr;
            if (!mesh)
                return;
            for (const D3DMesh::Texture& texture : mesh->mTextures[slot]) {
                int found = -1;
                for (int i = 0; i < instances.GetSize() && found < 0; ++i)
                    if (instances[i].mhTexture == texture.mName)
                        found = i;
                if (found >= 0) {
                    // A shared texture takes in each further mesh's bounds and flags, so one
                    // instance answers for all its users.
                    instances[found].MergeMeshTexture(texture);
                } else {
                    // The size before the push is the index of the new entry. The reference to it
                    // is used only until the next push, which may move the array.
                    found = instances.GetSize();
                    TextureInstance& made = instances.PushBackDefault();
                    made.mhTexture = texture.mName;
                    made.mhCurrentTexture = texture.mName;
                    made.mTextureName = Symbol(texture.mName.GetObjectName());
                    made.mName = texture.mNameSymbol;
                    made.mpOwner = this;
                    made.mMaxObjAreaPerUVArea = texture.mMaxObjAreaPerUVArea;
                    made.mBoundingBox = texture.mBoundingBox;
                    made.mBoundingSphere = texture.mBoundingSphere;
                    made.MergeMeshTexture(texture);
                }
                // One index is pushed per texture of the mesh, found or made, so a position here
                // equals the position in the mesh's own texture list.
                indices.PushBack(found);
            }
        });
    }
    // Keys are bound once every slot's array has its final size: callbacks hold the instances' addresses.
    if (PropertySet* const props = GetAgentPropertySet())
        for (int slot = 0; slot < kTextureSlotCount; ++slot)
            for (TextureInstance& instance : mTextureInstances[slot]) {
                BindTextureInstanceKeys(instance, slot, *props);
                fresh.PushBack(&instance);
            }
}

void RenderObject_Mesh::ReleaseTextureInstances() {
    PropertySet* const props = GetAgentPropertySet();
    for (DCArray<TextureInstance>& slot : mTextureInstances) {
        // Instances are detached from the property set before the array is cleared, because the
        // callbacks bound to them hold their addresses.
        for (TextureInstance& instance : slot)
            instance.Detach(props);
        slot.Clear();
    }
}

// Drops bindings to light groups the scene no longer lists. The bound pointer may belong to a
// group already deleted, so it is only compared with the scene's groups and never followed.
// Without a scene all bindings are dropped.
void RenderObject_Mesh::ForgetDeletedLightGroups() {
    Scene* const scene = GetScene();
    for (LightGroupInstance& instance : mLightGroupInstances) {
        const LightGroup* const bound = instance.GetLightGroup();
        if (!bound)
            continue;
        bool held = false;
        if (scene)
            for (const SceneLightGroup* group = scene->GetLightGroups().GetHead(); group && !held;
                 group = LinkedList<SceneLightGroup>::GetNext(group))
                held = static_cast<const LightGroup*>(group) == bound;
        if (!held)
            instance.ForgetLightGroup();
    }
}

// The render values point into the group list's storage, so pointer and count are reset together
// with it; otherwise they would describe entries that are gone.
void RenderObject_Mesh::ReleaseLightGroupInstances() {
    DetachLightGroups();
    mLightGroupList.Clear();
    mRenderValues.mpLightGroups = nullptr;
    mRenderValues.mLightGroupCount = 0;
}

// Gives each diffuse texture a light group by name, binds one instance per distinct name, and
// passes the resulting index on to the triangle sets. Only slot 0 takes part.
void RenderObject_Mesh::RebuildLightGroupInstances() {
    ReleaseLightGroupInstances();
    Scene* const scene = GetScene();
    for (TextureInstance& texture : mTextureInstances[0]) {
        const auto mapped = mLightGroups.find(texture.mTextureName);
        texture.mLightGroupName = mapped != mLightGroups.end() ? mapped->second : DefaultLightGroupName();
        // Textures with the same group name share one instance. The search stops at the first
        // match, and -1 means that one must be made.
        int index = -1;
        for (int i = 0; i < mLightGroupInstances.GetSize() && index < 0; ++i)
            if (mLightGroupInstances[i].GetName() == texture.mLightGroupName)
                index = i;
        if (index < 0) {
            index = mLightGroupInstances.GetSize();
            // Grows only when full, by the present count but at least by four: from 0 to 4, from 4
            // to 8, from 8 to 16.
            if (index == mLightGroupInstances.GetCapacity())
                mLightGroupInstances.Reserve(index + (index > kLightGroupGrowth ? index : kLightGroupGrowth));
            LightGroupInstance& made = mLightGroupInstances.PushBackDefault();
            made.SetName(texture.mLightGroupName);
            // Without a scene the instance is kept with no group, so its index stays valid, and
            // IsLitByLight tries again to bind it.
            made.SetLightGroup(scene ? scene->GetLightGroup(texture.mLightGroupName, true) : nullptr,
                               &mRenderValues);
        }
        texture.mLightGroupIndex = index;
    }
    // Done once all instances exist, since a push could outdate the list and the pointer the
    // render values hold.
    RefreshLightGroupList();
    ForEachMeshInstance([&](MeshInstance& instance) {
        D3DMesh* const mesh = instance.mbSetUp ? instance.mhD3DMesh.GetObject() : nullptr;
        if (!mesh)
            return;
        const DCArray<int32_t>& diffuse = instance.mTextureIndices[0];
        for (int i = 0; i < instance.mTriangleSets.GetSize() && i < mesh->mTriangleSets.GetSize(); ++i) {
            // Follows a chain of indices: the set's texture number, the mesh's texture index, the
            // texture instance, its light group. Example: texture number 1 with indices {0, 2}
            // leads to texture instance 2 and takes its group index. A link out of range leaves
            // -1, meaning no group.
            const int32_t textureIndex = mesh->mTriangleSets[i].mTxIndex[0];
            int32_t groupIndex = -1;
            if (textureIndex >= 0 && textureIndex < diffuse.GetSize()) {
                const int32_t instanceIndex = diffuse[textureIndex];
                if (instanceIndex >= 0 && instanceIndex < mTextureInstances[0].GetSize())
                    groupIndex = mTextureInstances[0][instanceIndex].mLightGroupIndex;
            }
            instance.mTriangleSets[i].mLightGroupInstanceIndex = groupIndex;
        }
    });
    RebuildLightGroupBounds();
}

// Asks the bound light groups for the light. It prepares the object first, because the instances
// to ask are made there, so a query can do the work of a first draw.
bool RenderObject_Mesh::IsLitByLight(const RenderLight* light) {
    PrepareToDraw();
    // Must come before the groups are used below: ContainsLight would otherwise be called on a
    // group the scene has deleted.
    ForgetDeletedLightGroups();
    Scene* const scene = GetScene();
    for (LightGroupInstance& instance : mLightGroupInstances) {
        // An instance without a group looks its name up again, which finds a group that was added
        // to the scene after the preparation.
        if (!instance.GetLightGroup() && scene)
            instance.SetLightGroup(scene->GetLightGroup(instance.GetName(), false), &mRenderValues);
    }
    // Bindings may have been dropped or made above, so the list the draw reads is filled again
    // before the answer is given.
    RefreshLightGroupList();
    for (const LightGroupInstance& instance : mLightGroupInstances)
        if (instance.GetLightGroup() && instance.GetLightGroup()->ContainsLight(light))
            return true;
    return false;
}

// Keeps the list parallel to the instances: an instance without a group adds a null entry, so the
// index stored in a triangle set fits both arrays. Call it after each change to the instances or
// their bindings.
void RenderObject_Mesh::RefreshLightGroupList() {
    mLightGroupList.Clear();
    for (const LightGroupInstance& instance : mLightGroupInstances)
        mLightGroupList.PushBack(instance.GetLightGroup());
    // Taken after the pushes, since these may move the storage.
    mRenderValues.mpLightGroups = mLightGroupList.GetData();
    mRenderValues.mLightGroupCount = mLightGroupList.GetSize();
}
