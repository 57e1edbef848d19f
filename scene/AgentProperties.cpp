// Agent property sets: wiring the agent and runtime sets, and the walks up the chain that find the scene
// set, the class sets and the nearest instantiated scene set.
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

Handle<PropertySet> Agent::FindFlaggedAncestorProps() const {
    // Breadth first: each step keeps the step it came from, so a set already on its own path is not
    // entered again. Stored parent lists can name each other, and the walk would never end.
    struct Step {
        Handle<PropertySet> mSet;
        int mFrom;
    };
    std::vector<Step> steps;
    steps.push_back({mhRuntimeProps, -1});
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
        if (set->GetPropertyFlags() & kInstantiatedScenePropsFlag)
            found = steps[i].mSet;
        for (const Handle<PropertySet>& parent : set->GetParentList())
            steps.push_back({parent, int(i)});
    }
    return found;
}
