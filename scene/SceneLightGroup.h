// SceneLightGroup: one named light group of a scene: the renderer's light group with its name and its
// link in the scene's list. Meshes bind to groups by name; every open scene has "default".
#pragma once
#include <cstddef>

#include "foundation/LinkedList.h"
#include "foundation/Symbol.h"
#include "render/LightGroup.h"

class Scene;

// Groups come from the size-class pool that fits them, tagged "LightGroup". Main thread only.
class SceneLightGroup : public LightGroup, public ListNode<SceneLightGroup> {
public:
    SceneLightGroup(Scene* scene, const Symbol& name) : mpScene(scene), mName(name) {}
    SceneLightGroup(const SceneLightGroup&) = delete;
    SceneLightGroup& operator=(const SceneLightGroup&) = delete;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    Scene* GetScene() const { return mpScene; }
    const Symbol& GetName() const { return mName; }

private:
    Scene* mpScene; // not counted: the scene owns its groups
    Symbol mName;
};
