// Rollover: the agent module that marks an agent as one the cursor rolls over, holding the cursor look
// to take while the cursor is over it.
#pragma once
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class PropertySet;

// Object data of the agent's node (empty name), made for every agent that carries
// "module_rollover.prop". The held cursor look keeps one lock on its cache entry. Main thread only.
class Rollover {
public:
    static constexpr const char* kModulePropsName = "module_rollover.prop";
    static constexpr const char* kKeyCursorProps = "Rollover Cursor Props";
    static constexpr const char* kKeyMesh = "Rollover Mesh";
    static constexpr const char* kKeyText = "Rollover Text";
    static constexpr const char* kKeyTextColor = "Rollover Text Color";
    static constexpr const char* kKeyTextBackgroundColor = "Rollover Text Background Color";

    Rollover() = default;
    // The agent and the look of the other, unbound (the copy takes its own lock).
    Rollover(const Rollover& other) : mpAgent(other.mpAgent), mhCursorProps(other.mhCursorProps) {}
    Rollover& operator=(const Rollover&) = delete;
    // Unbinds its key callback; the look's lock goes with the handle.
    ~Rollover();

    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static Rollover* FindForAgent(const Agent& agent);
    // Takes the agent, binds "Rollover Cursor Props", runs it once and loads the look it names.
    void SetAgent(Agent* agent);
    // The handle takes the set; the lock moves from the old set to the new one.
    void SetCursorProps(const Handle<PropertySet>& props) {
        mhCursorProps.SetObjectInfo(props.GetHandleObjectInfo());
    }
    const Handle<PropertySet>& GetCursorProps() const { return mhCursorProps; }
    Agent* GetAgent() const { return mpAgent; }
    // Writes "module_rollover.prop" with its five keys; false when it cannot be written.
    static bool CreateModuleProps();

private:
    Agent* mpAgent = nullptr;
    HandleLock<PropertySet> mhCursorProps;
    bool mbBound = false;
};

template <> MetaClassDescription* GetMetaClassDescription<Rollover>();
