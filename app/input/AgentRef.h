// A weak reference to an agent: the agent while it lives, null once it is gone. Agents belong to the
// scene library above the application; its seam says which object their weak pointers refer to.
#pragma once
#include "foundation/WeakPointer.h"

class Agent;

class AgentRef {
public:
    AgentRef() = default;
    explicit AgentRef(Agent* agent) { Set(agent); }

    // Null lets go. An agent that the scene cannot hold weakly counts as gone at once.
    void Set(Agent* agent);
    void Clear() { Set(nullptr); }
    Agent* Get() const { return mWeak.GetObject() ? mpAgent : nullptr; }
    // An agent was set and has since been destroyed (not merely never set or let go).
    bool IsGone() const { return mpAgent && !mWeak.GetObject(); }

private:
    // Valid only while the weak pointer still sees its object.
    Agent* mpAgent = nullptr;
    WeakPointer mWeak;
};
