// Agent: a named game object of a scene (character, camera, light, mesh, text, trigger or the scene
// itself): its name, its node, its scene and the property sets that give it its settings, with the
// global indexes every agent is in.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"
#include "foundation/ContainersFwd.h"
#include "foundation/IntrusiveSet.h"
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "object/PropertySet.h"
#include "render/RenderSceneInputs.h"
#include "scene/Node.h"
#include "script/ScriptObjectFwd.h"

class Camera;
class Scene;
struct TagAgentSet {};

// Main thread only. Agents come from the "Agent" pool and are not counted: one lives until it is deleted
// (its scene tears it down), and weak pointers are the safe way to keep one.
//
// Every live agent is in the all-agents list (creation order) and in the global agent set, ordered by
// the name's Symbol, where agents of one name (in different scenes) keep the order of their insertion.
// A new agent also waits in the pending-agents list until its set-up completes.
//
// Its settings are read through the agent property set, whose parents are the transient set (held in
// the agent), the runtime set, then the agent's scene property set with its class and module sets
// above; writes through the agent set land in the runtime set.
class Agent : public WeakPointerID,
              public ListNode<Agent, 0>,
              public ListNode<Agent, 1>,
              public IntrusiveSetHook<TagAgentSet>,
              public RenderAgent {
public:
    using AllAgentsList = LinkedList<Agent, 0>;
    using PendingAgentsList = LinkedList<Agent, 1>;

    // Property-set flag bits an agent sets or reads.
    // The transient set's mark, set when the agent is made.
    static constexpr uint32_t kTransientPropsFlag = 0x80000;
    // A scene property set of an agent record whose agent was instantiated.
    static constexpr uint32_t kInstantiatedScenePropsFlag = 0x1;
    // The agent set's flags: scripts' writes are not saved (0x80), it is never in save games (0x200), a
    // read keeps the values in memory (0x8000), and 0x20000.
    static constexpr uint32_t kAgentPropsFlags = 0x28280;

    // Unnamed, without node or scene, visible; appended to the all-agents and pending-agents lists but in
    // no agent set until it gets a name (Create).
    Agent();
    // Deletes the node's module objects, leaves both lists, releases the property sets and the node,
    // and leaves the agent set; weak pointers then read null.
    ~Agent() override;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // An agent of that name in the scene (which may be null), with a node of its own carrying the name's
    // Symbol, inserted into the agent set. Null (with a console line) when no agent or node can be had.
    static Agent* Create(const String& name, Scene* scene);
    // The oldest agent whose name has the Symbol; null when none. Symbols fold case.
    static Agent* FindAgent(const Symbol& name);
    static AllAgentsList& GetAllAgents();
    static PendingAgentsList& GetPendingAgents();

    const String& GetName() const { return mName; }
    const Symbol& GetNameSymbol() const { return mNameSymbol; }
    // Renames the agent, its node and its scene's record of it; only this agent's entries move.
    void SetName(const String& name);
    Node* GetNode() const { return mpNode.get(); }
    Scene* GetScene() const { return mpScene; }
    // The active camera of the agent's scene; null without a scene or an active camera.
    Camera* GetActiveCamera() const;
    // The node of that name: first the one the node's object data knows (bones of a skeleton), else
    // the first in the node's own subtree and later siblings (the agent's node by the agent's name).
    Ptr<Node> FindNode(const Symbol& name);
    CallbackList& GetDestroyCallbacks() { return mDestroyCallbacks; }
    bool IsReferenced() const { return mbReferenced; }
    // Set by the scene when the agent comes from a referenced scene.
    void SetReferenced(bool referenced) { mbReferenced = referenced; }
    int32_t GetScriptLockCount() const { return mScriptLockCount; }

    // ---- property sets: each a new handle ----
    Handle<PropertySet> GetAgentProps() const { return mhAgentProps; }
    Handle<PropertySet> GetTransientProps() { return mAgentTransientProps.GetHandle(); }
    Handle<PropertySet> GetRuntimeProps() const { return mhRuntimeProps; }
    // The runtime set's first parent: the agent's scene property set. Empty when the runtime set is
    // missing or has no parent.
    Handle<PropertySet> GetSceneProps() const;
    // Adds the scene property set's own parents (not theirs) to `out`, except the embedded ones; a
    // parent that cannot be loaded stays.
    void GetClassProperties(Set<Handle<PropertySet>>& out) const;
    // The last set marked kInstantiatedScenePropsFlag met in a breadth-first walk up from the runtime set
    // (a set reachable along two paths is met twice); empty when none. `visits`, when given, counts the
    // sets the walk looked at.
    Handle<PropertySet> FindFlaggedAncestorProps(size_t* visits = nullptr) const;
    // The agent set and the runtime set, each locked while held; the agent set's writes go to the
    // runtime set from now on.
    void SetPropertyHandles(const Handle<PropertySet>& agentProps, const Handle<PropertySet>& runtimeProps);

    // ---- visibility ----
    bool IsHidden() const { return mbHidden; }
    // Nothing when the agent already is so; otherwise the agent-hidden hooks hear of it, and hiding or
    // showing the scene agent hides or shows its scene.
    void SetVisible(bool visible);
    void SetHidden(bool hidden) { SetVisible(!hidden); }
    // Every agent attached below `start` (the agent's node when null) is hidden or shown, with its
    // "Runtime: Visible" key, and so are the agents below it; nodes of this agent itself (bones) are
    // passed through, nodes of no agent skipped.
    void SetChildrenHidden(bool hidden, Node* start = nullptr);

    // ---- life cycle: the scene creates an agent and wires its sets; set-up waits for the scene to open ----
    // The agent set of that name in the object cache, registered when missing: emptied (no parents, no
    // keys), non-purgeable, flagged kAgentPropsFlags. Empty without a cache.
    static Handle<PropertySet> CreateAgentProps(const String& setName);
    // Completes the set-up of every pending agent whose scene is open (the others wait), in list order;
    // then applies their attach keys and runs the deferred key callbacks. A nested call returns at once.
    static void ProcessPendingAgents();
    // The second phase: "Runtime: Visible" made when missing and bound to SetVisible (applied at once),
    // the modules attached, then the script set-up callbacks called with the agent.
    static void CompleteSetup(Agent& agent);
    // Deletes the node's modules and runs the second phase again; nothing for null.
    static void ResetModules(Agent* agent);
    // Unhooks the agent from the hierarchy and from what refers to it, deletes its modules, its script
    // object and the agent itself; the pointer is null afterwards.
    static void Teardown(Agent*& agent);
    // From the start of Teardown on: the destroy callbacks run, and nothing may queue the agent again.
    bool IsBeingTornDown() const { return mbTearingDown; }
    // The node's children move up to the node's parent (or become roots), keeping their world
    // transforms; then the node leaves its parent, keeping its own.
    void DetachNodeHierarchy();
    // The agent set lets its redirection go, is emptied and becomes purgeable; when nothing holds or
    // used it this frame it is unloaded, the handle let go and the set's entry leaves the cache at once.
    static void ReleaseAgentProps(Handle<PropertySet>& agentProps);
    // Makes "Runtime: Visible" in the runtime set when the chain has none: the start visibility when the
    // chain has it, else shown.
    void EnsureRuntimeVisibleKey();
    // The agent's script object, made on first use.
    Ptr<ScriptObject> GetScriptObject();

    // ---- world transform (of the node) ----
    Transform GetWorldTransform() override;
    Vector3 GetWorldPosition() { return GetWorldTransform().mTrans; }
    Quaternion GetWorldRotation() { return GetWorldTransform().mRot; }
    void Get2DShadowDistances(float& nearDistance, float& farDistance) override;

private:
    template <class> friend struct MetaTypeTable;

    CallbackList mDestroyCallbacks;
    String mName;
    Symbol mNameSymbol;
    Ptr<Node> mpNode;
    Scene* mpScene = nullptr; // not counted
    HandleLock<PropertySet> mhAgentProps;
    PropertySet mAgentTransientProps;
    HandleLock<PropertySet> mhRuntimeProps;
    bool mbHidden = false;
    bool mbReferenced = false;
    bool mbTearingDown = false;
    int32_t mScriptLockCount = 0;
};

template <> MetaClassDescription* GetMetaClassDescription<Agent>();
