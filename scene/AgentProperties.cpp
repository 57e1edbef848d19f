// Agent property sets: wiring the agent and runtime sets, and the walks up the chain that find the scene
// set, the class sets and the nearest instantiated scene set.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "scene/Agent.h"

void Agent::SetPropertyHandles(const Handle<PropertySet>& agentProps,
                               const Handle<PropertySet>& runtimeProps) {
    mhAgentProps.SetObjectInfo(agentProps.GetHandleObjectInfo());
    mhRuntimeProps.SetObjectInfo(runtimeProps.GetHandleObjectInfo());
    if (PropertySet* const agentSet = mhAgentProps.GetObject())
        agentSet->SetRedirect(mhRuntimeProps);
}

Handle<PropertySet> Agent::GetSceneProps() const {
    PropertySet* const runtime = mhRuntimeProps.GetObject();
    if (!runtime)
        return Handle<PropertySet>();
    DCArray<Handle<PropertySet>> parents;
    runtime->GetParents(parents, false);
    return parents.IsEmpty() ? Handle<PropertySet>() : parents[0];
}

void Agent::GetClassProperties(Set<Handle<PropertySet>>& out) const {
    PropertySet* const sceneProps = GetSceneProps().GetObject();
    if (!sceneProps)
        return;
    DCArray<Handle<PropertySet>> parents;
    sceneProps->GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents) {
        const PropertySet* const set = parent.GetObject();
        if (!set || !set->IsEmbedded())
            out.insert(parent);
    }
}

namespace {

bool IsFlagged(const PropertySet& set) {
    return (set.GetPropertyFlags() & Agent::kInstantiatedScenePropsFlag) != 0;
}

// The walk along every path, breadth first: each step keeps the step it came from, so a set already on
// its own path is not entered again. Stored parent lists can name each other, and the walk would
// otherwise never end. Taken only where parent lists form a loop.
Handle<PropertySet> LastFlaggedAlongEveryPath(const Handle<PropertySet>& start, size_t& visits) {
    struct Step {
        Handle<PropertySet> mSet;
        int mFrom;
    };
    std::vector<Step> steps;
    steps.push_back({start, -1});
    Handle<PropertySet> found;
    for (size_t i = 0; i < steps.size(); ++i) {
        PropertySet* const set = steps[i].mSet.GetObject();
        if (!set)
            continue;
        bool onPath = false;
        for (int from = steps[i].mFrom; from >= 0 && !onPath; from = steps[size_t(from)].mFrom)
            onPath = steps[size_t(from)].mSet.GetObject() == set;
        if (onPath)
            continue;
        ++visits;
        if (IsFlagged(*set))
            found = steps[i].mSet;
        for (const Handle<PropertySet>& parent : set->GetParentList())
            steps.push_back({parent, int(i)});
    }
    return found;
}

// The same answer without a walk along every path, where parent lists form no loop: the walk along every
// path meets the sets level by level, so its last flagged set is the one met last on the deepest level
// that has any. Of a set met more than once on one level only its last meeting can be that one, and
// only its last meeting places its parents last on the next level: each level keeps, in order, the last
// meeting of each set. False, with nothing found, when the levels outnumber the sets: a loop.
bool LastFlaggedLevelByLevel(const Handle<PropertySet>& start, Handle<PropertySet>& found, size_t& visits) {
    std::vector<Handle<PropertySet>> level{start};
    std::unordered_set<const PropertySet*> seen;
    for (size_t depth = 0; !level.empty(); ++depth) {
        std::vector<Handle<PropertySet>> kept;
        std::unordered_set<const PropertySet*> onLevel;
        for (auto it = level.rbegin(); it != level.rend(); ++it)
            if (const PropertySet* const set = it->GetObject(); set && onLevel.insert(set).second)
                kept.push_back(*it);
        std::reverse(kept.begin(), kept.end());
        seen.insert(onLevel.begin(), onLevel.end());
        // Without a loop, a set on level `depth` ends a path of depth + 1 different sets.
        if (!kept.empty() && depth >= seen.size()) {
            found = Handle<PropertySet>();
            return false;
        }
        std::vector<Handle<PropertySet>> next;
        for (const Handle<PropertySet>& handle : kept) {
            const PropertySet* const set = handle.GetObject();
            ++visits;
            if (IsFlagged(*set))
                found = handle;
            for (const Handle<PropertySet>& parent : set->GetParentList())
                next.push_back(parent);
        }
        level = std::move(next);
    }
    return true;
}

} // namespace

Handle<PropertySet> Agent::FindFlaggedAncestorProps(size_t* visits) const {
    size_t counted = 0;
    Handle<PropertySet> found;
    if (!LastFlaggedLevelByLevel(mhRuntimeProps, found, counted))
        found = LastFlaggedAlongEveryPath(mhRuntimeProps, counted);
    if (visits)
        *visits = counted;
    return found;
}
