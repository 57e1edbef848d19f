// SceneInstData: the object data of a scene's own scene agent that ties the agent's scene keys to the
// setters of its Scene, from the agent's set-up until its node goes.
#pragma once
#include <cstdint>

#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class PropertySet;
class Scene;

class SceneInstData {
public:
    // Binds every scene key of the agent's property set to its scene's setter, then applies the keys'
    // current values (keys without a value anywhere up the parent chain are not applied).
    explicit SceneInstData(Agent* agent);
    SceneInstData(const SceneInstData&) = delete;
    SceneInstData& operator=(const SceneInstData&) = delete;
    // Removes every binding: no later key change reaches the scene.
    ~SceneInstData();

    // The scene module's set-up: the agent gets a SceneInstData when it is not from a referenced scene,
    // it carries the module and it is its scene's own scene agent (named like the scene). Any other agent
    // that carries the module gets nothing.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The number of keys bound (tests).
    static int32_t GetKeyCount();

    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }

private:
    // The key table (an array of the .cpp's bindings) and its length.
    static const void* GetBindings(int32_t& count);

    Agent* mpAgent = nullptr;         // the scene agent (not counted: the object goes with its node)
    Scene* mpScene = nullptr;         // the agent's scene when the object was made
    Handle<PropertySet> mhAgentProps; // the set whose keys are bound
};

// Made only by the scene module (reflection makes and copies none); ended through its destructor.
template <> MetaClassDescription* GetMetaClassDescription<SceneInstData>();
