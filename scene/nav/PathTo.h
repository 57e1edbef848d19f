// PathTo: the agent module that sets up path movement for one agent: whether it may path at all, how far
// one path may take it, the distance it has walked, and the radius and direction the script functions use
// to place another agent beside it.
#pragma once
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class PropertySet;

// Object data of the agent's node (empty name), made for every agent that carries "module_path_to.prop".
// Its fields follow the agent's keys through key callbacks. Main thread only.
class PathTo {
public:
    static constexpr const char* kModulePropsName = "module_path_to.prop";
    static constexpr const char* kKeyEnablePathTo = "Enable Path To (script-enforced)";
    static constexpr const char* kKeyEnablePathing = "Enable Pathing";
    static constexpr const char* kKeyDistanceTraveled = "Distance Traveled";
    static constexpr const char* kKeyMaxPathLength = "Max Path Length";
    static constexpr const char* kKeyWalkRadius = "Walk Radius";
    static constexpr const char* kKeyUseDirection = "Use Direction";
    static constexpr float kDefaultMaxPathLength = 1000.0f;

    PathTo() = default;
    // Every field, the same agent; the copy binds no keys of its own.
    PathTo(const PathTo& other);
    PathTo& operator=(const PathTo&) = delete;
    // Takes its key callbacks off the agent's set.
    ~PathTo();

    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The agent's path-to object, never created; null when it has none.
    static PathTo* FindForAgent(const Agent& agent);
    // Takes the agent, binds the five keys it follows and runs them once.
    void SetAgent(Agent* agent);
    // Writes "module_path_to.prop" with its six keys and their defaults (authoring only).
    static bool CreateModuleProps();

    // ---- the keys' setters: the value is stored, nothing else changes ----
    void SetEnablePathing(bool enable) { mEnablePathing = enable; }
    void SetDistanceTraveled(float distance) { mDistanceTraveled = distance; }
    void SetMaxPathLength(float length) { mMaxPathLength = length; }
    void SetRadius(float radius) { mRadius = radius; }
    void SetUseDir(Vector3 direction) { mUseDir = direction; }

    Agent* GetAgent() const { return mpAgent; }

    // Before the first key callback the keys' defaults hold.
    bool mEnablePathing = true;
    float mDistanceTraveled = 0.0f;
    float mMaxPathLength = kDefaultMaxPathLength;
    float mRadius = 0.0f;
    Vector3 mUseDir;

private:
    Agent* mpAgent = nullptr; // not counted: the object lives on the agent's own node
    bool mbBound = false;
};

// "PathTo": mEnablePathing, mDistanceTraveled, mMaxPathLength, mRadius, mUseDir; reflection can make,
// construct, copy, destroy and delete one.
template <> MetaClassDescription* GetMetaClassDescription<PathTo>();
