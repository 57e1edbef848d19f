// Mover: an agent's per-frame mover, object data of the agent's node. Scripts switch it off and on.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class Agent;

// Main thread only; the node that carries the mover deletes it.
class Mover {
public:
    static constexpr uint32_t eMoverFlag_HasCamera = 0x1;           // the agent's node carries a camera
    static constexpr uint32_t eMoverFlag_WalkAnimatorPresent = 0x2; // the agent walks by a walk animator
    static constexpr uint32_t eMoverFlag_Disabled = 0x4;

    // Binds the mover to the agent and notes whether the agent's node carries a camera; nothing when it is
    // bound to that agent already.
    void SetAgent(Agent* agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return !(mFlags & eMoverFlag_Disabled); }
    uint32_t GetFlags() const { return mFlags; }

private:
    template <class> friend struct MetaTypeTable;

    Agent* mpAgent = nullptr; // not counted: the mover lives on the agent's own node
    uint32_t mFlags = 0;
};

template <> MetaClassDescription* GetMetaClassDescription<Mover>();
