// Playing an animation onto an agent: the play record of operation 3, the value-binding interface a
// player implements (chore agent instances, the plain animation player) and the one binder that routes
// a value to the agent's skeleton, mover, mesh or property keys.
#pragma once
#include <cstdint>

class Agent;
class AnimationValueInterfaceBase;
class ChoreResource;
class PlaybackController;

// What the binder may route to.
enum AnimatedValueTarget : uint32_t {
    eAnimTarget_Skeleton = 0x1,     // bone values and whole poses
    eAnimTarget_Mover = 0x2,        // the agent's own node ("absoluteNode")
    eAnimTarget_Mesh = 0x4,         // mesh values (textures, vertices, visibility)
    eAnimTarget_PropertyKeys = 0x8, // a value named after a key of the agent's properties
    eAnimTarget_All = 0xF,
};

// The player of one agent's share of an animation or chore.
class AnimatedValueBinding {
public:
    virtual ~AnimatedValueBinding() = default;
    // The agent the values go to; null when there is none (the values are then bound nowhere).
    virtual Agent* GetAgent() const = 0;
    // Binds one value, played by the controller; false when nothing took it.
    virtual bool BindValue(AnimationValueInterfaceBase* value, PlaybackController* controller) = 0;
};

// Operation 3's argument.
struct AnimationPlayRecord {
    AnimatedValueBinding* mpAgentInstance = nullptr;
    int32_t mUnused = 0;
    ChoreResource* mpChoreResource = nullptr; // none when an animation plays by itself
    // The chore resource's flags (0x1: the resource leaves out values of the agent's own node).
    uint32_t mChoreResourceFlags = 0;
    PlaybackController* mpController = nullptr;
};
inline constexpr uint32_t kChoreResourceSkipsAbsoluteNode = 0x1;

// Where the binder sends what it routes. The skeleton route starts as the agent's skeleton instance; the
// mover and mesh owners fill theirs when they exist; an empty route refuses the value. Property keys are
// bound by the binder itself.
struct AnimatedValueRoutes {
    bool (*BindToSkeleton)(Agent& agent, AnimationValueInterfaceBase* value,
                           PlaybackController* controller) = nullptr;
    bool (*BindToMover)(Agent& agent, AnimationValueInterfaceBase* value,
                        PlaybackController* controller) = nullptr;
    bool (*BindToMesh)(Agent& agent, AnimationValueInterfaceBase* value,
                       PlaybackController* controller) = nullptr;
    // Drops what the controller drives on the agent's mesh; unset while no mesh owner is installed.
    void (*RemoveFromMesh)(Agent& agent, PlaybackController* controller) = nullptr;
    // Drops what the controller drives on the agent's own node; unset while no mover owner is installed.
    void (*RemoveFromMover)(Agent& agent, PlaybackController* controller) = nullptr;
};
extern AnimatedValueRoutes gAnimatedValueRoutes;

// Routes one value by its kind and name to what `mask` allows: bone values and poses to the skeleton,
// the agent's own node to the mover, a value named after a key of the agent's properties to that key's
// mixer (created on first use through the value type's operation 7; a value of another type than the
// mixer's is refused); anything else to the mesh. The resource is passed on for the routes that read it.
// False when no target took the value.
bool BindAnimatedValue(Agent& agent, PlaybackController* controller, AnimationValueInterfaceBase* value,
                       uint32_t mask, ChoreResource* resource);
