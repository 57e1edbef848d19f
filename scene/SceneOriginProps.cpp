// Cross-scene parents of agent records: a record taken from a referenced scene inherits the scene keys
// of the same agent there, and those links are dropped whenever the record is written or torn down.
#include "foundation/Console.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

// Scenes reached through origins before a walk gives up: references that loop back would otherwise
// walk for ever; no real chain of referenced scenes comes near this.
constexpr int kMaxOriginDepth = Scene::kMaxReferenceDepth;

SceneAgentInfo* OriginRecord(const SceneAgentInfo& record) {
    Scene* const origin = record.GetLoadedOriginScene();
    return origin ? origin->FindAgentInfo(record.mAgentNameSymbol) : nullptr;
}

void ReportOriginLoop(const SceneAgentInfo& record) {
    ConsoleLine(eConsoleError, kSceneConsoleChannel)
        << "the referenced scenes of the agent " << record.mAgentName.c_str() << " loop back on themselves";
}

} // namespace

Scene* SceneAgentInfo::GetLoadedOriginScene() const {
    return !mhOriginScene.IsEmpty() && mhOriginScene.IsLoaded() ? mhOriginScene.GetObject() : nullptr;
}

void SceneAgentInfo::LinkOriginProps() {
    SceneAgentInfo* current = this;
    for (int depth = 0; SceneAgentInfo* const originRecord = OriginRecord(*current); ++depth) {
        // A parent refused closes a loop (or is linked already): the chain ends there.
        if (depth >= kMaxOriginDepth ||
            !current->mAgentSceneProps.AddParent(originRecord->mAgentSceneProps.GetHandle())) {
            if (depth >= kMaxOriginDepth || originRecord == this)
                ReportOriginLoop(*this);
            return;
        }
        current = originRecord;
    }
}

void SceneAgentInfo::UnlinkOriginProps() {
    if (!GetLoadedOriginScene())
        return;
    // Only this record's own links go. The links further along the chain belong to the referenced
    // scenes' records, which every scene referencing them shares: dropped here, another open scene's
    // agent of the name would lose the keys it inherits through them when this scene closes. Those
    // records drop their links around their own writes.
    // Only scene sets of instantiated records carry the flag; the base sets the file lists stay.
    DCArray<Handle<PropertySet>> parents;
    mAgentSceneProps.GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents) {
        const PropertySet* const set = parent.IsLoaded() ? parent.GetObject() : nullptr;
        if (set && (set->GetPropertyFlags() & Agent::kInstantiatedScenePropsFlag))
            mAgentSceneProps.RemoveParent(parent);
    }
    // A referenced scene is never opened, so its record made no agent and its set lacks the flag: the
    // link to that set is dropped by identity, or it would be written into this scene's file.
    if (SceneAgentInfo* const originRecord = OriginRecord(*this))
        mAgentSceneProps.RemoveParent(originRecord->mAgentSceneProps.GetHandle());
}

void Scene::UnlinkAllOriginProps() {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        info->UnlinkOriginProps();
}
