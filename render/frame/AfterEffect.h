// AfterEffect: the agent module of the post effects: one object per agent whose property set has the
// module's set ("module_after_effect.prop") among its parents, keeping the agent's "Selectable" flag
// for the selection effect through a key callback. The objects are kept in one global list; an agent's
// object is found there (the script setter "RenderSetAgentSelectableAE" uses FindForAgent).
//
// Nothing reads mSelectable back yet: the selection effect dims through its own inputs. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "object/Handle.h"

class Agent;
class PropertySet;

class AfterEffect : public ListNode<AfterEffect> {
public:
    static constexpr const char* kModulePropsName = "module_after_effect.prop";
    static constexpr const char* kKeySelectable = "Selectable";

    // For a new agent with its property set: only when the set has the module's set as a parent, makes
    // the agent's object, binds "Selectable" to it and runs the set's callbacks for it once. Answers the
    // object, or null.
    static AfterEffect* SetupAgentModule(Agent* agent, PropertySet* agentProps,
                                         const Handle<PropertySet>& moduleProps);
    // Writes the module's default set (key "Selectable" = false) as "module_after_effect.prop" in the
    // pack folder's "Properties\Modules\", writable while written. False when nothing could be
    // written.
    static bool CreateModuleProps();
    // The agent's object; null when it has none (none is made).
    static AfterEffect* FindForAgent(const Agent* agent);
    // Destroys the agent's object, when it has one (the agent goes).
    static void ReleaseAgent(const Agent* agent);
    static int32_t GetCount();

    AfterEffect(const AfterEffect&) = delete;
    AfterEffect& operator=(const AfterEffect&) = delete;
    // Removes its callback from the agent's set and leaves the list.
    ~AfterEffect();

    // The key callback, and the script setter's way in.
    void SetSelectable(bool selectable) { mSelectable = selectable; }
    bool IsSelectable() const { return mSelectable; }
    Agent* GetAgent() const { return mpAgent; }

    bool mSelectable = false;

private:
    AfterEffect(Agent* agent, PropertySet* agentProps) : mpAgent(agent), mpAgentProps(agentProps) {}

    Agent* mpAgent;
    PropertySet* mpAgentProps; // the agent's, which outlives this object
};
