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

void UnlinkOriginPropsAt(SceneAgentInfo& record, int depth) {
    if (!record.GetLoadedOriginScene())
        return;
    if (depth >= kMaxOriginDepth) {
        ReportOriginLoop(record);
        return;
    }
    SceneAgentInfo* const originRecord = OriginRecord(record);
    if (originRecord)
        UnlinkOriginPropsAt(*originRecord, depth + 1);
    // Only scene sets of instantiated records carry the flag; the base sets the file lists stay.
    DCArray<Handle<PropertySet>> parents;
    record.mAgentSceneProps.GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents) {
        const PropertySet* const set = parent.IsLoaded() ? parent.GetObject() : nullptr;
        if (set && (set->GetPropertyFlags() & Agent::kInstantiatedScenePropsFlag))
            record.mAgentSceneProps.RemoveParent(parent);
    }
    // A referenced scene is never opened, so its record made no agent and its set lacks the flag: the
    // link to that set is dropped by identity, or it would be written into this scene's file.
    if (originRecord)
        record.mAgentSceneProps.RemoveParent(originRecord->mAgentSceneProps.GetHandle());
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
    UnlinkOriginPropsAt(*this, 0);
}

void Scene::UnlinkAllOriginProps() {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        info->UnlinkOriginProps();
}
