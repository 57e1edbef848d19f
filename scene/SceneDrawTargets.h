// ViewportInterface and RenderTextureInterface: the two kinds of object that draw a scene's render
// objects a second time, with a camera of their own, into draw lists of their own (an agent's viewport
// rectangle, a mesh texture drawn from a camera). Their classes live with the render objects; the scene
// keeps each kind in a registry through these bases, builds and empties their lists with its own, and
// hands the frame driver what it needs to execute them. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"

class Agent;
class Scene;
struct SceneTextureView;
struct SceneViewport;

// An object is in at most one scene's registry; the scene does not own it. A scene that goes first lets
// every registered object go (its GetRegistryScene becomes null), and an object that goes first leaves.
class SceneRegistryEntry {
public:
    SceneRegistryEntry() = default;
    SceneRegistryEntry(const SceneRegistryEntry&) = delete;
    SceneRegistryEntry& operator=(const SceneRegistryEntry&) = delete;

    Scene* GetRegistryScene() const { return mpRegistryScene; }

private:
    friend class Scene;
    Scene* mpRegistryScene = nullptr;
};

class ViewportInterface : public SceneRegistryEntry, public ListNode<ViewportInterface> {
public:
    // Leaves the scene's registry.
    virtual ~ViewportInterface();

    // The agent that carries the viewport; null without one (the viewport then counts as hidden).
    virtual Agent* GetAgent() const = 0;
    // Fills the viewport's lists from its camera for the pass kinds of the mask.
    virtual void BuildDrawLists(uint32_t passMask) = 0;
    // Empties the lists (end of frame).
    virtual void ResetDrawLists() = 0;
    // Its rectangle in pixels and its lists, for the frame driver (which the scene tells whether the
    // viewport's agent is visible).
    virtual void GetFrameViewport(SceneViewport& out) = 0;

    // Whether the viewport has an agent and that agent is not hidden.
    bool IsAgentVisible() const;
};

class RenderTextureInterface : public SceneRegistryEntry, public ListNode<RenderTextureInterface> {
public:
    // Leaves the scene's registry.
    virtual ~RenderTextureInterface();

    // Fills the texture's lists with the render objects of the scene (the one whose registry holds it).
    virtual void BuildDrawLists(Scene* scene) = 0;
    // Empties the lists and gives back what it held for the frame (end of frame).
    virtual void ResetDrawLists() = 0;
    // Its target, camera, clear colour and lists, for the frame driver.
    virtual void GetTextureView(SceneTextureView& out) = 0;
};
