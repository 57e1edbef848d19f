// SceneAgentInfo (Scene::AgentInfo): a scene's record of one agent, whether or not the agent exists: its
// name, the scene property set with the agent's start state and base sets, the runtime set that keeps
// run-time changes across closing and reopening, and the live agent while the scene has one.
#pragma once
#include "foundation/IntrusiveSet.h"
#include "foundation/LinkedList.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/PropertySet.h"

class Agent;
class MetaStream;
class Scene;
struct TagSceneAgentMap {};

// Records are linked into their scene's agent list (explicit order) and agent map (by name Symbol);
// every record is in both, except while it is being destroyed. Main thread only.
class SceneAgentInfo : public ListNode<SceneAgentInfo, 0>, public IntrusiveSetHook<TagSceneAgentMap> {
public:
    SceneAgentInfo() = default;
    // A copy of the record outside any list and map: the agent, the name, the scene property set (its
    // keys imported into a new set) and both handles.
    SceneAgentInfo(const SceneAgentInfo& other)
        : ListNode<SceneAgentInfo, 0>(), IntrusiveSetHook<TagSceneAgentMap>(), mpAgent(other.mpAgent),
          mAgentName(other.mAgentName), mAgentNameSymbol(other.mAgentNameSymbol),
          mAgentSceneProps(other.mAgentSceneProps), mhRuntimeProps(other.mhRuntimeProps),
          mhOriginScene(other.mhOriginScene) {}
    SceneAgentInfo& operator=(const SceneAgentInfo&) = delete;

    const Symbol& GetKey() const { return mAgentNameSymbol; }
    // Lets both handles go, empties the scene property set and the name, drops the agent and leaves the
    // agent map.
    void Clear();
    // Writes the seven start keys ("Scene: Start Position" ... "Scene: Attach Node") with their
    // defaults into the scene property set.
    void SetDefaultSceneKeys();
    // "Scene: Transient" of the scene property set, parents searched (false when absent).
    bool IsTransient();
    // The record's ".scene" form (operation 20): its name and scene property set; the name's Symbol
    // follows the name read. False when anything failed.
    bool Serialize(MetaStream& stream);
    // Adds, as a parent of the scene property set, the same agent's scene set in the origin scene, then
    // does the same there, so a chain of references becomes a chain of parents, nearest scene first.
    // Stops at an origin that is not loaded, has no record of the name, or would close a loop.
    void LinkOriginProps();
    // The origin scene when the record has one and it is loaded (never loads it); null otherwise.
    Scene* GetLoadedOriginScene() const;
    // Drops this record's cross-scene parents (scene sets of instantiated records, and its origin
    // record's set); parents the file lists stay, and so do the links of the records further along the
    // origin chain, which other scenes referencing them share.
    void UnlinkOriginProps();

    Agent* mpAgent = nullptr; // the live agent, owned by the scene while it lives
    String mAgentName;
    Symbol mAgentNameSymbol;
    PropertySet mAgentSceneProps;
    Handle<PropertySet> mhRuntimeProps;
    Handle<Scene> mhOriginScene; // the referenced scene the agent came from; empty for the scene's own
};

template <> MetaClassDescription* GetMetaClassDescription<SceneAgentInfo>();
// The scene's agent list: never written member-wise (flag 0x1); its state check checks every record.
template <> MetaClassDescription* GetMetaClassDescription<LinkedList<SceneAgentInfo, 0>>();
