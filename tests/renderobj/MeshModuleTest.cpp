// The renderable module towards the rest of the engine: its default file, written with every key and its
// default (alone and by the authoring step of all modules), and the animation values a departing
// controller takes out of a mesh's texture and vertex animations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "foundation/Thread.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "platform/FileSystem.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentModules.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshModuleTest : public MeshRenderObjectTest {
protected:
    std::string ModuleFilePath() const {
        return mTemp.Path() + "/pack/Properties/Modules/module_renderable.prop";
    }
    bool ReadModuleFile(PropertySet& read) const {
        MetaStream stream;
        return stream.Open(ModuleFilePath().c_str(), MetaStream::eMetaStream_Read) &&
               PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>());
    }
};

template <class T> T KeyOf(PropertySet& set, const char* key, const T& absent) {
    T value = absent;
    EXPECT_TRUE(set.GetKeyValue(Symbol(key), value, false)) << key;
    return value;
}

// The file holds the 49 keys of the module with the file's defaults, those that differ from a new
// object's and those no setter reads among them.
TEST_F(MeshModuleTest, ModuleFileHoldsEveryKeyWithItsDefault) {
    ASSERT_TRUE(RenderObject_Mesh::CreateModuleProps());
    PropertySet read;
    ASSERT_TRUE(ReadModuleFile(read));
    EXPECT_EQ(read.GetNumKeys(false), 49);
    struct FloatDefault {
        const char* key;
        float value;
    };
    for (const FloatDefault& d :
         {FloatDefault{"Render Global Scale", 1.0f}, FloatDefault{"Render Constant Alpha", -1.0f},
          FloatDefault{"Fog Mesh Near Plane", 1.0f}, FloatDefault{"Fog Mesh Far Plane", 20.0f},
          FloatDefault{"Render Sorted Alpha Ref", 0.5f},
          FloatDefault{"Render Specular Fresnel", 0.027777778f},
          FloatDefault{"Render Color Correction", 0.0f},
          FloatDefault{"Render Ambient Occlusion Lightmap", 0.5f},
          FloatDefault{"Receive Shadow Intensity", 1.0f}})
        EXPECT_FLOAT_EQ(KeyOf(read, d.key, -99.0f), d.value) << d.key;
    struct BoolDefault {
        const char* key;
        bool value;
    };
    for (const BoolDefault& d :
         {BoolDefault{"Render Depth Test", true}, BoolDefault{"Render Depth Write Alpha", false},
          BoolDefault{"Receive Shadows", true}, BoolDefault{"Motion Blur Enabled", true},
          BoolDefault{"Render FX Color Enabled", true}, BoolDefault{"Render Cull", true},
          BoolDefault{"Render Receive Shadows Intensity", false}, BoolDefault{"Cast Shadow", false}})
        EXPECT_EQ(KeyOf(read, d.key, !d.value), d.value) << d.key;
    EXPECT_EQ(KeyOf(read, "Render Emission Color", Color(1, 1, 1, 1)), Color(0, 0, 0, 0));
    EXPECT_EQ(KeyOf(read, "Fog Mesh Color", Color(0, 0, 0, 0)), Color(1, 1, 1, 1));
    EXPECT_EQ(KeyOf(read, "Render Axis Scale", Vector3()), Vector3(1, 1, 1));
    EXPECT_EQ(KeyOf(read, "Render Layer", int32_t(-1)), 0);
    EXPECT_EQ(KeyOf(read, "Render Depth Test Function", ZTestFunction{1}).mZTestType, 4);
    EXPECT_EQ(KeyOf(read, "Render Mask Test", EnumRenderMaskTest{3}).mVal, 1);
    EXPECT_EQ(KeyOf(read, "Render Mask Write", EnumRenderMaskWrite{3}).mVal, 1);
    EXPECT_EQ(KeyOf(read, "Camera Facing Type", CameraFacingTypes{2}).mCameraFacingType, 0);
    EXPECT_EQ(KeyOf(read, "Render Pixel Shader", String("x")), String());
    EXPECT_TRUE(KeyOf(read, "D3D Mesh", Handle<D3DMesh>(String("hero.d3dmesh"))).IsEmpty());
    EXPECT_EQ(KeyOf(read, "D3D Mesh List", DCArray<Handle<D3DMesh>>()).GetSize(), 0);
    EXPECT_TRUE(KeyOf(read, "Render Lighting Groups", Map<Symbol, Symbol>()).empty());
    EXPECT_TRUE(KeyOf(read, "Render Texture Overrides", Map<String, String>()).empty());

    // An agent whose module set holds the file's values ends with them.
    mModule.GetObject()->ClearKeys(false);
    ASSERT_TRUE(ReadModuleFile(*mModule.GetObject()));
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->mFogMeshNearPlane, 1.0f);
    EXPECT_EQ(mesh->mFogMeshFarPlane, 20.0f);
    EXPECT_EQ(mesh->mConstantEmission, Color(0, 0, 0, 0));
}

// The authoring step of all modules writes the renderable module's file too.
TEST_F(MeshModuleTest, AuthoringStepWritesTheFile) {
    ASSERT_FALSE(platform::PathExists(ModuleFilePath()));
    AgentModules::CreateModuleProps();
    PropertySet read;
    ASSERT_TRUE(ReadModuleFile(read));
    EXPECT_EQ(read.GetNumKeys(false), 49);
}

// A controller that goes away takes its values out of every texture-animation mixer of the diffuse
// textures and both mixers of every vertex animation; the values of other controllers stay. The agent's
// animation record tells the mesh when the controller leaves the agent.
TEST_F(MeshModuleTest, ControllerLeavesTheMeshMixers) {
    RecordMainThread();
    D3DMesh* const hero = Handle<D3DMesh>(String("hero.d3dmesh")).GetObject();
    ASSERT_NE(hero, nullptr);
    hero->mVertexAnimations.PushBackDefault();
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_EQ(mesh->mTextureInstances[0].GetSize(), 2);
    ASSERT_EQ(mesh->mBaseMeshInstance.mVertexAnimationInstances.GetSize(), 1);

    const Ptr<PlaybackController> leaving(new PlaybackController());
    const Ptr<PlaybackController> staying(new PlaybackController());
    animtest::FixedValue<float> value(1.0f);
    static constexpr float kWeight[1] = {1.0f};
    std::vector<AnimationMixer<float>*> mixers;
    auto fill = [&](AnimationMixerBase*& slot) {
        AnimationMixer<float>* const mixer = new AnimationMixer<float>();
        ASSERT_TRUE(mixer->AddEntry(leaving.get(), &value, kWeight));
        ASSERT_TRUE(mixer->AddEntry(staying.get(), &value, kWeight));
        slot = mixer;
        mixers.push_back(mixer);
    };
    RenderObject_Mesh::TextureInstance& skin = mesh->mTextureInstances[0][1];
    skin.mpAnimationMixers = new RenderObject_Mesh::TextureInstance::AnimationMixers();
    fill(skin.mpAnimationMixers->mpMixers[0]);
    fill(skin.mpAnimationMixers->mpMixers[14]);
    RenderObject_Mesh::VertexAnimationInstance& morph = mesh->mBaseMeshInstance.mVertexAnimationInstances[0];
    fill(morph.mpPositionMixer);
    fill(morph.mpNormalMixer);
    auto entries = [](const AnimationMixer<float>* m) {
        return m->GetActiveEntries().GetCount() + m->GetInactiveEntries().GetCount();
    };

    AnimationManager* const record = AnimationManager::Get(*agent, true);
    ASSERT_NE(record, nullptr);
    record->mpAgent = agent; // as the animation player binds it
    record->RemoveController(leaving.get());
    for (const AnimationMixer<float>* mixer : mixers)
        EXPECT_EQ(entries(mixer), 1);
    EXPECT_EQ(leaving->GetBoundEntryCount(), 0);
    EXPECT_EQ(staying->GetBoundEntryCount(), 4);

    mesh->RemovePlaybackController(staying.get());
    for (const AnimationMixer<float>* mixer : mixers)
        EXPECT_EQ(entries(mixer), 0);
    mesh->RemovePlaybackController(nullptr);
}

} // namespace
} // namespace cvtest
