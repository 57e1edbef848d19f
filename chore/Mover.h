// Mover: an agent's per-frame mover, object data of the agent's node: the values that drive the agent's
// own node ("absoluteNode") mix in it and are applied to the node once a frame. Scripts switch it off.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "object/MetaClassGetter.h"

class Agent;
class AnimationMixerBase;
class AnimationValueInterfaceBase;
class PlaybackController;

// Every mover is in one list in creation order, which UpdateAll walks. Main thread only; the node that
// carries the mover deletes it, and with it its mixer and the values the mixer owns.
class Mover : public ListNode<Mover> {
public:
    static constexpr uint32_t eMoverFlag_HasCamera = 0x1;           // the agent's node carries a camera
    static constexpr uint32_t eMoverFlag_WalkAnimatorPresent = 0x2; // the agent walks by a walk animator
    static constexpr uint32_t eMoverFlag_Disabled = 0x4;

    Mover();
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;
    ~Mover();

    // The mover of the agent's node, made (and bound to the agent) when `create` is set; null without a
    // node.
    static Mover* Get(Agent& agent, bool create);

    // Binds the mover to the agent and notes whether the agent's node carries a camera, and whether its
    // walk animator reports a part present (that bit is only ever set here); nothing when it is bound to
    // that agent already.
    void SetAgent(Agent* agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return !(mFlags & eMoverFlag_Disabled); }
    uint32_t GetFlags() const { return mFlags; }

    // Binds a transform value of the agent's node, played by the controller, into the mover's mixer
    // (made on first use). False when the value is not a transform or nothing could be bound.
    bool AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value);
    // Unbinds (and so destroys, when the mixer owns them) every value of the controller.
    void RemoveController(PlaybackController* controller);
    // The mixer of the agent's node; null until a value was bound.
    AnimationMixerBase* GetMixer() const { return mpMixer; }

    // Enabled and bound: the mixer's result, where it contributes, becomes the node's local transform
    // (blended by its translation and rotation contributions).
    void Update();
    // Every mover, in creation order (the frame time is not needed: values carry their controllers' time).
    static void UpdateAll(float frameTime);

private:
    template <class> friend struct MetaTypeTable;

    Agent* mpAgent = nullptr; // not counted: the mover lives on the agent's own node
    uint32_t mFlags = 0;
    AnimationMixerBase* mpMixer = nullptr; // owned
};

// The walk animator's answer whether one of its parts is present on the agent (the mover's flag 2); the
// walk animator fills it. Unset: never.
extern bool (*gMoverWalkAnimatorPresent)(Agent& agent);

template <> MetaClassDescription* GetMetaClassDescription<Mover>();
