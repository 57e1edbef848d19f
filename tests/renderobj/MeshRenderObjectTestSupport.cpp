// The mesh render-object tests' game.
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

#include "anim/PlaybackController.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "scene/AgentModules.h"

namespace cvtest {

// Builds what the mesh tests run on: a playing controller, a two-texture mesh, and a fixture that
// assembles the module sets, the cached mesh and an open scene. The constructor goes from property
// sets to module loading, then the mesh, then the scene, so agents made later find all of them in
// place. MakeRenderableAgent derives a class set from the module set and creates the agent from
// it, and MeshOf gets from that agent to its render object. PlayingController stands apart: its
// raw result stays valid while `keep` holds the reference.
PlaybackController* PlayingController(float contribution, std::vector<Ptr<PlaybackController>>& keep) {
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(10.0f);
    controller->SetContribution(contribution);
    controller->Play();
    constexpr float kFrame = 0.01f;
    PlaybackController::UpdateAll(kFrame, kFrame);
    keep.push_back(controller);
    return controller.get();
}

namespace {

// The module file's values of the keys whose file default differs from a new object's, and a few more.
void FillModuleDefaults(PropertySet& set) {
    set.SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>());
    set.SetKeyValue(Symbol("Render Global Scale"), 1.0f);
    set.SetKeyValue(Symbol("Render Depth Test"), true);
    set.SetKeyValue(Symbol("Render Depth Test Function"), ZTestFunction());
    set.SetKeyValue(Symbol("Render Mask Write"), EnumRenderMaskWrite());
    set.SetKeyValue(Symbol("Render Constant Alpha"), -1.0f);
    set.SetKeyValue(Symbol("Fog Override settings"), false);
    set.SetKeyValue(Symbol("Fog Mesh Enabled"), false);
    set.SetKeyValue(Symbol("Fog Mesh Color"), Color(1.0f, 1.0f, 1.0f, 1.0f));
    set.SetKeyValue(Symbol("Fog Mesh Near Plane"), 1.0f);
    set.SetKeyValue(Symbol("Fog Mesh Far Plane"), 20.0f);
    set.SetKeyValue(Symbol("Render Color Correction"), 0.0f);
    // About 0.028.
    set.SetKeyValue(Symbol("Render Specular Fresnel"), 1.0f / 36.0f);
    set.SetKeyValue(Symbol("Render Sorted Alpha Ref"), 0.5f);
    set.SetKeyValue(Symbol("Render FX Color Enabled"), true);
    set.SetKeyValue(Symbol("Render Emission Color"), Color(0.0f, 0.0f, 0.0f, 0.0f));
    set.SetKeyValue(Symbol("Render Layer"), int32_t(0));
}

} // namespace

D3DMesh::Texture MeshTexture(const char* file, const char* name) {
    D3DMesh::Texture texture;
    texture.mName = Handle<C3Texture>(String(file));
    texture.mNameSymbol = Symbol(name);
    texture.mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    texture.mMaxObjAreaPerUVArea = 1.0f;
    return texture;
}

D3DMesh* HeroMesh() {
    D3DMesh* const mesh = new D3DMesh();
    mesh->mName = String("hero.d3dmesh");
    mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    mesh->mTextures[0].PushBack(MeshTexture("skin.d3dtx", "skin"));
    mesh->mTextures[0].PushBack(MeshTexture("cloth.d3dtx", "cloth"));
    // Each value indexes mTextures[0], so the push order above matters: 0 is skin, 1 is cloth, and
    // -1 leaves the third set without a diffuse texture.
    for (const int32_t diffuse : {0, 1, -1}) {
        D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
        set.mTxIndex[0] = diffuse;
    }
    return mesh;
}

MeshRenderObjectTest::MeshRenderObjectTest() {
    mModule = MakeSet("module_renderable.prop");
    FillModuleDefaults(*mModule.GetObject());
    // Lamps of these tests inherit the light module's set (its keys' defaults are the light's own).
    MakeSet("module_light.prop");
    // Screens of the movie tests inherit the movie player's set (they fill in its keys).
    MakeSet("module_movieplayer.prop");
    // Runs after the three MakeSet calls, so that the module sets exist by name when they are
    // loaded.
    AgentModules::LoadPropertySets();
    InstallRenderObjectSeams();

    // The cache name must match the default mesh name of MakeRenderableAgent, which reaches the
    // mesh only through a handle of that name.
    mCache.AddObject(String("hero.d3dmesh"), HeroMesh(), GetMetaClassDescription<D3DMesh>());

    mpScene = MakeScene("mesh.scene");
    mpScene->Open();
}

Agent* MeshRenderObjectTest::MakeRenderableAgent(const char* name, const char* mesh) {
    // The set is named after the agent, "hero" giving "hero_class.prop", so a mesh set for one
    // agent does not reach agents of other names.
    const Handle<PropertySet> base = MakeSet(std::string(name) + "_class.prop", {"module_renderable.prop"});
    // Null or empty writes no key, which leaves the empty mesh handle inherited from the module
    // set. The key is written before CreateAgent, so the agent starts with its mesh.
    if (mesh && *mesh)
        base.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)));
    return mpScene->CreateAgent(String(name), base, Vector3(), Quaternion(), true);
}

RenderObject_Mesh* MeshRenderObjectTest::MeshOf(Agent* agent) {
    // Passing null through lets a test nest MakeRenderableAgent in this call and check just the
    // final pointer.
    return agent ? RenderObject_Mesh::FindForAgent(*agent) : nullptr;
}

} // namespace cvtest
