// A game for mesh render-object tests: the scene tests' game with "module_renderable.prop" holding the
// module's file defaults, the renderable module installed, an open scene, and a small mesh "hero.d3dmesh"
// in the cache whose diffuse slot holds two textures and whose third triangle set has none.
#pragma once
#include <string>
#include <vector>

#include "foundation/Ptr.h"
#include "render/D3DMesh.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/scene/SceneTestSupport.h"

class PlaybackController;

namespace cvtest {

// A playing controller (10 seconds long) of the contribution, stepped once so that it counts; `keep`
// holds it.
PlaybackController* PlayingController(float contribution, std::vector<Ptr<PlaybackController>>& keep);

// A mesh texture of the file, whose keys are named after `name`, with a small box.
D3DMesh::Texture MeshTexture(const char* file, const char* name);

// A new mesh of what "hero.d3dmesh" holds: skin and cloth in the diffuse slot and three triangle sets
// whose diffuse textures are skin, cloth and none.
D3DMesh* HeroMesh();

class MeshRenderObjectTest : public SceneTest {
protected:
    MeshRenderObjectTest();

    // An agent of the scene whose class set inherits the module set (set up at once); its class set
    // holds the given mesh name under "D3D Mesh" unless the name is empty.
    Agent* MakeRenderableAgent(const char* name, const char* mesh = "hero.d3dmesh");
    // The agent's mesh render object, null when it has none.
    static RenderObject_Mesh* MeshOf(Agent* agent);

    Handle<PropertySet> mModule;
    Scene* mpScene = nullptr;
};

} // namespace cvtest
