// Scene: a named resource ("scene") whose agents live while it is open. The open scenes form one list in
// ascending render priority; scripts only queue open, add and remove requests, which Scene::UpdateAll
// carries out once a frame. An open scene instantiates its agent records, owns its agents, its light
// groups and the list of its render objects.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/ContainersFwd.h"
#include "foundation/DCArray.h"
#include "foundation/IntrusiveSet.h"
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "render/frame/ShadowLayer.h"
#include "render/effects/RenderInputs.h"
#include "scene/SceneAgentInfo.h"
#include "scene/SceneDrawLists.h"

class Agent;
class Camera;
struct BoundingBox;
struct DrawContext;
class CameraLayer;
class HandleObjectInfo;
class PropertySet;
class RenderObjectInterface;
class RenderTextureInterface;
struct RenderLight;
class MetaStream;
class Node;
class SceneLightGroup;
struct SceneFrameValues;
struct SoundReverbPreset;
class ViewportInterface;
class WalkBoxes;
struct Quaternion;
struct Vector3;

template <> struct IntrusiveSetKeyOf<SceneAgentInfo, TagSceneAgentMap> {
    using type = Symbol;
    const Symbol& operator()(const SceneAgentInfo& info) const { return info.mAgentNameSymbol; }
};

// Main thread only: the frame step, the script functions and the renderer all run there.
//
// A scene object belongs to the object cache; the open-scene list holds plain pointers. Opening a scene
// raises its own cache entry's handle and lock counts by one, so an open scene is never evicted; removing
// it lowers both again.
class Scene : public WeakPointerID, public ListNode<Scene, 0> {
public:
    using AgentInfo = SceneAgentInfo;
    using OpenSceneList = LinkedList<Scene, 0>;
    using AgentList = LinkedList<AgentInfo, 0>;
    using AgentMap = IntrusiveMultiSet<Symbol, AgentInfo, TagSceneAgentMap, SymbolLess>;

    // One pending "SceneAdd" request.
    struct AddSceneInfo {
        String mSceneName;
        String mScript; // script text run once the scene is open; may be empty
    };

    // mSceneFlags bits.
    static constexpr uint32_t eSceneFlag_ExcludeFromSaveGames = 0x1;
    // Runtime property sets of agents that are not saved ("Exclude From Save Games", transient agents).
    static constexpr uint32_t kNotSavedPropsFlag = 0x200;
    // The resource extension of scenes.
    static constexpr const char* kExtension = "scene";

    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Removes the scene (Remove), then frees its records; weak pointers read null afterwards.
    ~Scene() override;

    // ---- the open-scene list and the requests of scripts ----
    static OpenSceneList& GetOpenScenes();
    // The first open scene whose name has the Symbol; null when none.
    static Scene* FindScene(const Symbol& name);
    // The first open scene that is not hidden (the visible scene of lowest priority); null when none.
    static Scene* GetBottomScene();
    // The first open scene's name (hidden or not) while some open scene is visible; else empty.
    static String GetFirstSceneName();
    // Whether an open scene has the name, ignoring letter case.
    static bool IsActive(const String& name);
    // "SceneOpen": the next UpdateAll closes every open scene and opens this one (a later request in
    // the same frame replaces an earlier one), then runs the script text.
    static void RequestSwitch(const String& name, const String& script);
    // Calls the global script function "EngineOnScenePreOpen" (when it exists) with the name of the
    // switch just requested, then runs the deferred key callbacks.
    static void CallPreOpenHook();
    // "SceneAdd": queued unless a request of the same name (byte-wise) is pending already.
    static void Add(const String& name, const String& script);
    // "SceneRemove": queued; carried out at the end of the next UpdateAll.
    static void RequestRemove(const String& name);
    // The frame's scene step: queued agent destructions of every open scene, then a pending switch, the
    // pending adds (both only while the script host has a state) and the pending removals.
    static void UpdateAll();
    // Closes every open scene (the acting, dialog, trigger and physics resets first).
    static void RemoveAll();
    // The requests waiting for the next UpdateAll.
    static const String& GetPendingSwitchName();
    static const DCArray<AddSceneInfo>& GetPendingAdds();
    static const DCArray<String>& GetPendingRemoves();

    // ---- one scene ----
    // Opens the scene: its agents are instantiated and set up, it joins the open-scene list at its
    // render priority, and it gets the light group "default". An open scene is reported and left alone.
    void Open();
    // Closes the scene: light groups go, agents are torn down (their records kept unless transient), the
    // scene leaves the open-scene list. Runs also on a scene that was never opened, then touching no
    // cache counts.
    void Remove();
    // When the scene is preloadable: prepares every render object of a visible agent and marks the scene
    // prepared.
    void Preload();
    // Once per opening: prepares every render object of a visible agent, in list order.
    void PrepareRenderObjects();

    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }
    bool IsOpen() const { return mbActive; }
    bool IsClosing() const { return mbClosing; }
    bool IsHidden() const { return mbHidden; }
    void SetHidden(bool hidden) { mbHidden = hidden; }
    bool IsPreloadable() const { return mbPreloadable; }
    void SetPreloadable(bool preloadable) { mbPreloadable = preloadable; }
    bool IsRenderObjectsPrepared() const { return mbRenderObjectsPrepared; }
    float GetTimeScale() const { return mTimeScale; }
    // Stores a changed scale and tells the time-scale hooks (the scene's playback controllers follow).
    void SetTimeScale(float scale);
    int32_t GetRenderPriority() const { return mRenderPriority; }
    // Stores the priority; an open scene moves behind the open scenes of lower or equal priority.
    void SetRenderPriority(int32_t priority);
    uint32_t& GetSceneFlags() { return mSceneFlags; }
    // The scene's walk boxes ("Walk Boxes"): the resource held so far loses the scene's lock, the new
    // one is locked and loaded. An empty handle leaves the scene without walk boxes.
    void SetWalkBoxes(const Handle<WalkBoxes>& walkBoxes);
    const HandleLock<WalkBoxes>& GetWalkBoxes() const { return mhWalkBoxes; }
    // The 2D-shadow depth range ("2D Shadow Min Z", "2D Shadow Max Z").
    void Get2DShadowDistances(float& nearDistance, float& farDistance) const {
        nearDistance = m2DShadowZMin;
        farDistance = m2DShadowZMax;
    }
    // The scenes whose agents this scene also shows, each held locked.
    DCArray<HandleLock<Scene>>& GetReferencedScenes() { return mReferencedScenes; }
    HandleObjectInfo* GetCacheEntry() const { return mpCacheEntry; }
    void SetCacheEntry(HandleObjectInfo* entry) { mpCacheEntry = entry; }
    DCArray<String>& GetCameraChangeCallbacks() { return mCameraChangeCallbacks; }

    // ---- agent records and agents ----
    AgentList& GetAgentList() { return mAgentList; }
    AgentInfo* FindAgentInfo(const Symbol& name);
    // The record of the name; a new one (default start keys, the base set as parent) appended when
    // missing. For an existing record without agent only a transient request changes anything: start
    // position, rotation and "Scene: Transient" are written and the base set replaced.
    AgentInfo* FindOrAddAgentInfo(const String& name, const Handle<PropertySet>& baseProps,
                                  const Vector3& position, const Quaternion& rotation, bool transient);
    // A record without agent at the origin ("SceneAddAgent").
    AgentInfo* AddAgent(const String& name, const Handle<PropertySet>& baseProps);
    // The record's agent, created now ("AgentCreate"); an existing agent of the name is reported and
    // returned. The agent of a scene that is not open exists but waits for its set-up until it opens.
    // While the scene's removal runs, nothing is made (null, with a report).
    Agent* CreateAgent(const String& name, const Handle<PropertySet>& baseProps, const Vector3& position,
                       const Quaternion& rotation, bool transient);
    // Creates the record's agent with its property-set chain and start transform.
    void InstantiateAgent(AgentInfo& info);
    // Drops the cross-scene parents of every record (done before the agents are torn down).
    void UnlinkAllOriginProps();
    // The base set (or, when it carries flag 0x2, its parents) become the only parents of the record's
    // scene property set.
    void SetAgentInfoBaseProps(AgentInfo& info, const Handle<PropertySet>& baseProps);
    // Queues the agent for destruction at the next UpdateAll (once per agent); refused, with a report,
    // while the scene closes. An agent already being torn down (its destroy callbacks run) is not queued
    // again: it is gone before the queue could reach it.
    void DestroyAgent(Agent* agent);
    // Tears the queued agents down and forgets their records for good.
    void ProcessPendingAgentDestroys();
    // Tears the record's agent down at once (when it has one) and forgets the record, transient or not
    // ("SceneDeleteAgent"); nothing when no record has the name.
    void DeleteAgent(const Symbol& name);
    const DCArray<Ptr<Agent>>& GetPendingAgentDestroys() const { return mPendingAgentDestroys; }
    // The agent of the record named like the scene (instantiated first by Open); null when none.
    Agent* GetSceneAgent();
    // The names of a record's sets: a quotation mark, the agent's name, ':', the scene's name, a
    // quotation mark, then " transient Properties", " Runtime Properties", " Scene Properties" or
    // " Agent Properties".
    String GetAgentTransientPropsName(const String& agentName) const;
    String GetAgentRuntimePropsName(const String& agentName) const;
    String GetAgentScenePropsName(const String& agentName) const;
    String GetAgentPropsName(const String& agentName) const;
    // Unlinks, clears and frees every record.
    void DeleteAllAgentInfo();
    // Renames the agent with its record; the record's scene and runtime sets take the names built with
    // the new name, and the agents hanging from its node name it as their attach agent.
    void RenameAgent(Agent* agent, const String& newName);
    // Moves the record of `name` in front of the record whose name equals `before` (byte-wise); nothing
    // when either is missing. Here and below, the record of an agent being torn down (a destroy
    // callback asking) stays where it is.
    void InsertAgent(const String& name, const String& before);
    // The agent's record to the front or back of the list, or one place forward or backward (nothing
    // at the respective end).
    void MoveAgentToFront(Agent* agent);
    void MoveAgentToBack(Agent* agent);
    void MoveAgentForward(Agent* agent);
    void MoveAgentBackward(Agent* agent);
    // The flags of UpdateAgentInfo and RestoreAgent: the start transform with the attachment, the start
    // visibility, and (any of the top four bits) the other sets: a capture writes into the record's first
    // base set, a restore reads the origin scene's record of the agent instead of the runtime set.
    static constexpr uint32_t eAgentState_Transform = 0x1;
    static constexpr uint32_t eAgentState_Visibility = 0x2;
    static constexpr uint32_t eAgentState_OtherSets = 0xF0000000;
    static constexpr uint32_t eAgentState_All = 0x0FFFFFFF;
    // Records the agent's present state as start keys ("SceneCaptureAgentInfo"), each key made local to
    // the target first; an unattached agent keeps its attach keys. Nothing without a record or target.
    void UpdateAgentInfo(Agent* agent, uint32_t flags);
    // UpdateAgentInfo for every record with an agent; a record without one is reported and dropped.
    void CaptureAllAgentInfo(uint32_t flags);
    // The agent takes back the start state ("AgentRestore"): transform first, then the attachment (a
    // parent that cannot be found leaves the node where it hangs). Nothing without a record or source.
    void RestoreAgent(Agent* agent, uint32_t flags);
    // RestoreAgent for every record with an agent, in list order.
    void RestoreAllAgents(uint32_t flags);
    // The agent's modules made again, then its whole start state restored.
    void ResetAgent(Agent* agent);

    // ---- referenced scenes: their agents appear here as records whose origin is the referenced scene ----
    // References that loop back are never entered twice; no walk along references or origins goes deeper.
    static constexpr int kMaxReferenceDepth = 64;
    // A handle to the scene's own cache entry; empty for a scene outside the cache.
    Handle<Scene> GetHandle() const;
    // Appends the scene (locked; while this scene is open, also locked with everything it reaches) and
    // brings in its agents, whether or not this scene is open (while its removal runs, only their records:
    // the next opening makes them). False, changing nothing, for a scene that
    // cannot be had or is referenced already; false with a report for one that reaches this scene.
    bool AddReference(const Handle<Scene>& scene);
    // While open, the scene holds one lock on every scene reachable through its references (depth first),
    // taken at opening and given back at removal: exactly the locks it took, whatever the references
    // reached meanwhile.
    void LockReferencedScenes();
    void UnlockReferencedScenes();
    // Every record of every referenced scene gets a record here (made without keys when missing) and, when
    // its record has no agent yet, its agent; a record that has one is reported.
    void AddReferencedAgents();
    // In every scene reachable from this one, the record of the agent's name takes as its origin the last
    // of its scene's own references that holds a record of the name.
    void FindAgentOrigin(const AgentInfo& agent);
    // Takes the reference out (with the open scene's locks) and queues the destruction of the agents that
    // came from it; nothing for a scene not referenced.
    void RemoveReference(const Handle<Scene>& scene);
    // The reference goes first, the others keep their order (a reference listed twice keeps one place).
    void MoveReferenceToFront(const Handle<Scene>& scene);
    // A record and agent here for every record of the source whose name contains the filter (all for an
    // empty one): its keys and base sets, its origin and a copy of its run-time values. A name this scene
    // has already is reported and skipped. The names copied.
    Set<String> CopyAgentsFrom(const Handle<Scene>& source, const String& filter);
    // Adds every record's name.
    void GetAgentNames(Set<String>& names);
    // A handle to the record's scene property set; empty when no record has the name.
    Handle<PropertySet> GetAgentSceneProps(const String& name);
    // The record's runtime set; empty when no record has the name or it has none.
    Handle<PropertySet> GetAgentRuntimeProps(const String& name);
    // Lists every record on the console: its name, whether it has no agent, and the names of every
    // set its scene property set inherits.
    void DumpAgents();
    // The ".scene" form (operation 20): the members, then the agent records in a size block inside a
    // property-set batch. Reading files the records in the agent map and drops transient ones; a read
    // that fails keeps none of the records it read and reports once. False when anything failed.
    bool Serialize(MetaStream& stream);
    // The agent's record, found under its old key, takes the new name and key; the agent map files it
    // anew (a namesake's record stays where it is). Called by Agent::SetName.
    void RenameAgentRecord(Agent& agent, const Symbol& oldKey, const String& newName);

    // ---- light groups ----
    // The first group of the name; made when missing and create is set, else null.
    SceneLightGroup* GetLightGroup(const Symbol& name, bool create);
    // A new empty group of the name, appended to the scene's groups.
    SceneLightGroup* CreateLightGroup(const Symbol& name);
    // Deletes the first group of the name; nothing when there is none.
    void DeleteLightGroup(const Symbol& name);
    const LinkedList<SceneLightGroup>& GetLightGroups() const { return mLightGroups; }
    void DeleteAllLightGroups();

    // ---- camera layers and the active camera (newest layer first, the scene's own layer last) ----
    // A new layer at the front; the active camera is updated when the layer has a camera already.
    CameraLayer* CreateCameraLayer(const String& name, uintptr_t owner);
    // Deletes the first layer of that name (byte-wise) and owner; the active camera is updated when the
    // layer supplied it. Any removal of a layer skips the next frame's rendering.
    void RemoveCameraLayer(const String& name, uintptr_t owner);
    void DeleteAllCameraLayers();
    const LinkedList<CameraLayer, 0>& GetCameraLayers() const { return mCameraLayers; }
    // The scene's own layer (the last); null before the scene opened.
    CameraLayer* GetOwnCameraLayer() const;
    // On the scene's own layer; nothing when the scene has none.
    void PushCamera(Camera* camera);
    void PopCamera(Camera* camera);
    void PopCameraAll(Camera* camera);
    // A dying camera that is still the active one: every layer lets go of it and the scene chooses again,
    // as popping it would.
    void ReleaseDyingActiveCamera(Camera* camera);
    // The camera becomes the only one of the scene's own layer.
    void ActivateCamera(Camera* camera);
    // The cached camera while it lives, else the top camera of the newest layer that has one.
    Camera* GetActiveCamera();
    // Recomputes the active camera, tells the old and new one, and calls the camera-change callbacks
    // with the new camera's agent name (also when the camera did not change).
    void UpdateActiveCamera();
    // "Active Camera": "layer:agent" (a value without ':' is both) sets that layer's camera.
    void SetActiveCameraByName(const String& value);
    // The camera of every live agent of the scene that has one.
    void GetCameras(Set<Ptr<Camera>>& cameras);
    // The name of every record whose agent has a camera, and of every record without an agent whose
    // scene properties inherit the camera module (so a camera not yet created still counts).
    void GetCameraAgentNames(Set<String>& names);
    // Extends the box by the node's world position seen from the frame node (offset from its position,
    // turned back by its rotation); with `recursive`, also by the node's later siblings and all their
    // descendants and its own descendants. Nothing for a null node or frame.
    static void AddNodeTreeToBounds(BoundingBox& box, Node* frame, Node* node, bool recursive);
    // The cameras of the scene that see the agent's face (its mesh in view and, with a head bone, the head
    // turned towards the camera and in full view), appended nearest first. Nothing for an agent without
    // a mesh.
    void GetCamerasViewingAgent(Agent* agent, DCArray<Ptr<Camera>>& cameras);

    // ---- render objects ----
    // Every render object of a visible agent adds its items to the context's lists, in list order.
    void DrawRenderObjects(DrawContext& context);
    // The camera of the agent the record of that name holds; null when the record, its agent or the
    // camera is missing.
    Camera* FindAgentCamera(const Symbol& agentName);
    void AddRenderObject(RenderObjectInterface* object);
    void RemoveRenderObject(RenderObjectInterface* object);
    const LinkedList<RenderObjectInterface>& GetRenderObjects() const { return mRenderObjects; }
    // A render setting changed: unless one of the mask's bits is pending already, every render object
    // gets the bits and they become pending until the scene's draw lists are built.
    void InvalidateRenderObjects(uint32_t mask);
    uint32_t GetPendingRenderDirty() const { return mPendingRenderDirty; }
    void ClearPendingRenderDirty() { mPendingRenderDirty = 0; }

    // ---- viewports and render textures that draw the scene again (not owned; see SceneDrawTargets.h) ----
    // Appends the object (taken from the registry of another scene first); nothing for null.
    void AddViewport(ViewportInterface* viewport);
    // Nothing for an object of another registry.
    void RemoveViewport(ViewportInterface* viewport);
    const LinkedList<ViewportInterface>& GetViewports() const { return mViewports; }
    // Viewports whose agent is there and not hidden.
    int32_t CountVisibleViewports() const;
    void AddRenderTexture(RenderTextureInterface* texture);
    void RemoveRenderTexture(RenderTextureInterface* texture);
    const LinkedList<RenderTextureInterface>& GetRenderTextures() const { return mRenderTextures; }
    // Every light group of every open scene has its meshes choose their lights again.
    static void InvalidateAllLightGroups();

    // ---- draw lists and shadow layers ----
    // The frame's draw lists: visible render objects add their items for the camera and pass mask (none
    // without a camera), which are then sorted. Nothing for a hidden scene.
    void BuildDrawLists(Camera* camera, uint32_t passMask);
    // End of frame: the scene's lists, then each viewport's and each render texture's, in list order.
    void ResetDrawLists();
    SceneDrawLists& GetDrawLists() { return mDrawLists; }
    // The scene's lights, in the order they joined; each change makes the shadow layers stale.
    void AddLightInstance(RenderLight* light);
    // Leaves the list and every light group of the scene.
    void RemoveLightInstance(RenderLight* light);
    const DCArray<RenderLight*>& GetLightInstances() const { return mLightInstances; }
    void ResetShadowLayers() { mShadowLayers.MarkStale(); }
    void BuildShadowLayers();
    // Rebuilds stale layers; whether one layer exists (some group receives shadows).
    bool EnsureShadowLayers();
    const SceneShadowLayers& GetShadowLayers() const { return mShadowLayers; }

    // ---- render settings (the scene keys write them; the renderer and the mesh draw read them) ----
    // The setter of a render-setting key: a changed value (NaN always counts as changed) is stored, the
    // renderer's view of the scene follows, and the render objects get the mask (0: none).
    template <auto Field, uint32_t Mask, class Arg> void SetRenderSetting(Arg value);
    // Clamped before the comparison: intensity and black point to at least 0, the white point to at
    // least kMinTonemapWhitePoint.
    static constexpr float kMinTonemapWhitePoint = 0.000001f;
    void SetFXTonemapIntensity(float value);
    void SetFXTonemapWhitePoint(float value);
    void SetFXTonemapBlackPoint(float value);
    // The active camera's colour filter: while it is on it replaces the scene's tint and opacity.
    void SetFXColorActive(bool active);
    void SetFXColor(const Color& color);
    void SetFXColorOpacity(float opacity);
    bool IsFXColorActive() const { return mFXColorActive || mbCameraFXColorActive; }
    const Color& GetFXColor() const { return mbCameraFXColorActive ? mCameraFXColor : mFXColor; }
    float GetFXColorOpacity() const {
        return mbCameraFXColorActive ? mCameraFXColorOpacity : mFXColorOpacity;
    }
    const Color& GetAmbientColor() const { return mAmbientColor; }
    const Color& GetShadowColor() const { return mShadowColor; }
    bool IsFogEnabled() const { return mbFogEnabled; }
    bool IsFXAmbientOcclusionEnabled() const { return mbFXAmbientOcclusionEnabled; }
    const Color& GetFogColor() const { return mFogColor; }
    float GetFogNearPlane() const { return mFogNearPlane; }
    float GetFogFarPlane() const { return mFogFarPlane; }
    bool IsFXCartoonEnabled() const { return mbFXCartoonEnabled; }
    float GetFXCartoonSize() const { return mFXCartoonSize; }
    float GetFXCartoonColorSize() const { return mFXCartoonColorSize; }
    bool IsHDRLightmapsEnabled() const { return mbHDRLightmapsEnabled; }
    float GetHDRLightmapsIntensity() const { return mHDRLightmapsIntensity; }
    bool IsFrameBufferScaleOverride() const { return mbFrameBufferScaleOverride; }
    float GetFrameBufferScaleFactor() const { return mFrameBufferScaleFactor; }
    // The renderer's view of the scene's settings, kept current by the setters (meshes point at it).
    const SceneRenderValues& GetRenderValues() const { return mRenderValues; }
    // What the frame driver and the post effects read of the scene (shadow layers not included).
    void GetFrameValues(SceneFrameValues& out) const;
    // "Scene Input Enabled", "Exclude From Save Games" (bit 0 of the scene flags).
    void SetInputEnabled(bool enabled) { mbInputEnabled = enabled; }
    bool IsInputEnabled() const { return mbInputEnabled; }
    void SetExcludeFromSaveGames(bool exclude);
    // The audio keys set the engine-wide scene audio settings, whichever scene they come from; Store is
    // one of the setters of app/SceneAudioLevels.h.
    template <void (*Store)(float)> void SetAudioSetting(float value) { Store(value); }
    void SetAudioReverb(const SoundReverbPreset& preset);

private:
    template <class> friend struct MetaTypeTable;

    void PlaceInOpenScenes();
    // A viewport or render texture joins one of the registries (leaving another scene's first), or
    // leaves it; nothing for null or for an object of another registry.
    template <class T> void JoinRegistry(LinkedList<T> Scene::*registry, T* object);
    template <class T> void LeaveRegistry(LinkedList<T> Scene::*registry, T* object);
    // The open scene's locks on a reference and what it reaches, taken or given back.
    void LockReachedScenes(Scene& referenced);
    void UnlockReachedScenes(Scene& referenced);
    // Every viewport and render texture leaves the registries (the scene is going).
    void DetachDrawTargets();
    // The frame's post-effect values from the scene and the drawing camera (which may be null).
    void PublishPostEffects(Camera* camera) const;
    // The agent's own record, null when none or for null.
    AgentInfo* FindAgentInfoOfAgent(Agent* agent);
    // Unlinks the record from the agent map and the list, clears and frees it.
    void DropAgentInfo(AgentInfo* info);
    void PrepareVisibleRenderObjects();
    // The agent's own record among those filed under the key; null when there is none.
    AgentInfo* FindAgentInfoOf(Agent& agent, const Symbol& key);
    // Whether the record's agent is being torn down: the record is on its way out and must not move.
    static bool IsRecordGoing(const AgentInfo* info);
    // Decides whether the runtime set survives the record's agent; its parents are cleared in any case.
    void ReleaseRuntimeProps(AgentInfo& info);
    void FreeAgentInfo(AgentInfo* info);
    // Unlinks the record, tears its agent down and frees it.
    void DeleteAgentInfo(AgentInfo* info);
    // Empties every queue slot that holds the agent.
    void ForgetPendingDestroy(const Agent& agent);

    DCArray<String> mCameraChangeCallbacks;
    LinkedList<CameraLayer, 0> mCameraLayers;
    WeakPtr<Camera> mActiveCamera;
    float mTimeScale = 1.0f;
    bool mbActive = false;
    bool mbHidden = false;
    bool mbRenderObjectsPrepared = false;
    bool mbClosing = false;
    // A removal runs: one that a script callback asks for meanwhile is left to it.
    bool mbRemoving = false;
    bool mbPreloadable = true;
    String mName;
    AgentList mAgentList;
    AgentMap mAgentMap;
    uint32_t mSceneFlags = 0;
    int32_t mRenderPriority = 0;
    DCArray<Ptr<Agent>> mPendingAgentDestroys;
    LinkedList<SceneLightGroup> mLightGroups;
    LinkedList<RenderObjectInterface> mRenderObjects;
    LinkedList<ViewportInterface> mViewports;
    LinkedList<RenderTextureInterface> mRenderTextures;
    HandleObjectInfo* mpCacheEntry = nullptr;
    uint32_t mPendingRenderDirty = 0;
    HandleLock<WalkBoxes> mhWalkBoxes;
    DCArray<HandleLock<Scene>> mReferencedScenes;
    // The locks of the open scene on what its references reach (a scene reached twice is locked twice).
    DCArray<HandleLock<Scene>> mReferenceLocks;
    // Render settings a ".scene" file holds (the scene keys change them while the scene is open).
    bool mbAfterEffectEnabled = false;
    Color mGlowClearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mb2DShadowEnabled = false;
    float m2DShadowSize = 0.0f;
    float m2DShadowCIntensity = 0.0f;
    float m2DShadowBIntensity = 0.0f;
    float m2DShadowZMin = 0.0f;
    float m2DShadowZMax = 0.0f;
    bool mFXColorActive = false;
    Color mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXColorOpacity = 0.0f;
    bool mFXLevelsActive = false;
    float mFXLevelsBlack = 0.0f;
    float mFXLevelsWhite = 0.0f;
    float mFXLevelsIntensity = 0.0f;
    SceneDrawLists mDrawLists;
    bool mbDrawListsReported = false; // the first build of each opening writes a progress line
    DCArray<RenderLight*> mLightInstances;
    SceneShadowLayers mShadowLayers;
    // Render settings only the scene keys write. The saturations start neutral, the cartoon outline off.
    Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mbInputEnabled = true;
    bool mbCameraFXColorActive = false;
    Color mCameraFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mCameraFXColorOpacity = 0.0f;
    bool mbFXSharpShadowsEnabled = false;
    bool mbFXCartoonEnabled = false;
    float mFXCartoonSize = 0.0f;
    float mFXCartoonColorSize = 0.0f;
    float mFXLevelsSaturationR = 1.0f;
    float mFXLevelsSaturationG = 1.0f;
    float mFXLevelsSaturationB = 1.0f;
    float mFXLevelsSaturationRGB = 1.0f;
    bool mbFXTonemapEnabled = false;
    float mFXTonemapIntensity = 0.0f;
    float mFXTonemapWhitePoint = 1.0f;
    float mFXTonemapBlackPoint = 0.0f;
    bool mbFXAmbientOcclusionEnabled = false;
    float mFXAmbientOcclusionIntensity = 0.0f;
    float mFXAmbientOcclusionFalloff = 0.0f;
    float mFXAmbientOcclusionRadius = 0.0f;
    float mFXAmbientOcclusionLightmap = 0.0f;
    bool mbHDRLightmapsEnabled = false;
    float mHDRLightmapsIntensity = 1.0f;
    bool mbFogEnabled = false;
    Color mFogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFogNearPlane = 0.0f;
    float mFogFarPlane = 0.0f;
    bool mbSpecularMultiplierEnabled = false;
    float mSpecularColorMultiplier = 1.0f;
    float mSpecularIntensityMultiplier = 1.0f;
    float mSpecularExponentMultiplier = 1.0f;
    bool mbFrameBufferScaleOverride = false;
    float mFrameBufferScaleFactor = 1.0f;
    SceneRenderValues mRenderValues;

    friend class SceneInstData;
    // The renderer's view of the settings, from the constructor on.
    void RefreshRenderValues();
    // The renderer's view follows a changed setting; then the mask goes to the render objects.
    void RenderSettingChanged(uint32_t mask);
};

template <auto Field, uint32_t Mask, class Arg> void Scene::SetRenderSetting(Arg value) {
    auto& field = this->*Field;
    // A NaN equals nothing, so it always counts as a change.
    if (field == value)
        return;
    field = value;
    RenderSettingChanged(Mask);
}

template <> MetaClassDescription* GetMetaClassDescription<Scene>();
