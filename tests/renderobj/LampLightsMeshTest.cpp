// A light agent lights a mesh agent of its scene: the lamp's light reaches the mesh's light choice and
// the lighting block filled from it; turning the lamp off through its key asks the mesh to choose again
// and leaves the block without it.
#include <gtest/gtest.h>

#include "foundation/Quaternion.h"
#include "object/PropertySet.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/ShaderParams.h"
#include "scene/AgentModules.h"
#include "scene/LightInstance.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class LampLightsMeshTest : public MeshRenderObjectTest {
protected:
    LampLightsMeshTest() {
        Handle<PropertySet> lampSet = MakeSet("lamp.prop", {"module_light.prop"});
        lampSet.GetObject()->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
        lampSet.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 8.0f);
        mpLamp = mpScene->CreateAgent(String("lamp"), lampSet, Vector3(0.0f, 1.0f, 0.0f), Quaternion(), true);
    }
    // The mesh's first light-group instance chooses, and its lights fill a lighting block.
    const LightParameterBlock& ChooseAndFill(LightGroupInstance& instance) {
        mpMesh->ChooseLights(instance, false);
        instance.mbChooseAgain = false;
        MeshLightSet lights;
        instance.FillLightSet(lights, mFurther, mDirectionals, 0);
        const ShaderParams shader{mSet};
        LightFillParams fill;
        fill.mpShaderParams = &shader;
        fill.mpLightSet = &lights;
        mBlock.Fill(fill);
        mBlock.ComputeKey();
        return mBlock;
    }

    Agent* mpLamp = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
    D3DMesh::TriangleSet mSet;
    DCArray<MeshLightSet::GroupedLight> mFurther, mDirectionals;
    LightParameterBlock mBlock;
};

TEST_F(LampLightsMeshTest, TurningTheLampOffChangesTheLightingBlock) {
    mpMesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mpMesh, nullptr);
    const LightInstance* const lamp = LightInstance::FindForAgent(*mpLamp);
    ASSERT_NE(lamp, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mpMesh->mLightGroupInstances.GetSize(), 1);
    LightGroupInstance& instance = mpMesh->mLightGroupInstances[0];
    EXPECT_TRUE(instance.mbChooseAgain) << "a new instance chooses at its first draw";
    // The test mesh's textures carry no spheres: give its geometry a size, half a unit below the lamp, so
    // that the lamp's fall-off varies across it and it is a key light at whatever shading mode.
    instance.mRadius = 0.5f;

    ChooseAndFill(instance);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, &lamp->GetRenderLight());
    EXPECT_EQ(mBlock.mLights[0].mpLight, &lamp->GetRenderLight());
    const uint32_t litKey = mBlock.mKey;

    mpLamp->GetAgentProps().GetObject()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::ProcessModifiedSets();
    EXPECT_TRUE(instance.mbChooseAgain) << "the lamp's group told the instance";
    ChooseAndFill(instance);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, nullptr);
    EXPECT_EQ(mBlock.mLights[0].mpLight, nullptr);
    EXPECT_NE(mBlock.mKey, litKey);
}

} // namespace
} // namespace cvtest
