// The light choice of a mesh's light-group instance: key lights with their weights and the fade of the
// fourth, the name order of slots 2 to 4, settle timers carried over, the larger selection sphere, and
// the further, directional and ambient lights.
#include <gtest/gtest.h>

#include <vector>

#include "render/RenderDeviceState.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/SceneLightGroup.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class LightChoiceTest : public MeshRenderObjectTest {
protected:
    LightChoiceTest() : mSavedLegacyLimits(GetRenderDeviceState().mSettings.mbLegacyLightLimits) {
        GetRenderDeviceState().mSettings.mbLegacyLightLimits = false;
        mpMesh = new RenderObject_Mesh(mpScene);
        mpMesh->mShadingMode = 0;
        mpMesh->mLightGroupInstances.PushBackDefault();
        mpGroup = mpScene->GetLightGroup(Symbol("default"), false);
    }
    ~LightChoiceTest() override {
        delete mpMesh;
        for (RenderLight& light : mLights)
            mpGroup->RemoveLight(&light);
        GetRenderDeviceState().mSettings.mbLegacyLightLimits = mSavedLegacyLimits;
    }
    // A white point light at the object's centre (inside its minimum distance 1, range 2, no
    // specular): its score is 0.5 + its intensity. Lights are added to "default" in order.
    RenderLight& AddPoint(float score, uint64_t nameCrc, float distance = 0.0f) {
        RenderLight& light = mLights[mLightCount++];
        light.mLightType = eLightType_PointLight;
        light.mPosition = {distance, 0.0f, 0.0f};
        light.mNearDistance = 1.0f;
        light.mFarDistance = 2.0f;
        light.mSpecularIntensity = 0.0f;
        light.mIntensity = score - 0.5f;
        light.mAgentNameCrc = nameCrc;
        mpGroup->AddLight(&light);
        return light;
    }
    LightGroupInstance& Instance() { return mpMesh->mLightGroupInstances[0]; }
    std::vector<const RenderLight*> Keys() {
        std::vector<const RenderLight*> out;
        for (const LightGroupInstance::KeyLightSlot& slot : Instance().mKeyLights)
            out.push_back(slot.mpLight);
        return out;
    }
    std::vector<const RenderLight*> Further() {
        std::vector<const RenderLight*> out;
        for (const LightGroupInstance::SHLightEntry& entry : Instance().mLights)
            out.push_back(entry.mpLight);
        return out;
    }

    bool mSavedLegacyLimits;
    RenderObject_Mesh* mpMesh = nullptr;
    SceneLightGroup* mpGroup = nullptr;
    RenderLight mLights[8];
    int mLightCount = 0;
};

// Scores 10, 9, 8, 7 and 6.9: four key lights, the fourth weighted (7 - 6.9) / (8 - 6.9); slot 1 the best,
// slots 2 to 4 by name; the fifth is lit as spherical harmonics.
TEST_F(LightChoiceTest, FourthKeyLightFades) {
    RenderLight& best = AddPoint(10.0f, 99);
    RenderLight& second = AddPoint(9.0f, 30);
    RenderLight& third = AddPoint(8.0f, 20);
    RenderLight& fourth = AddPoint(7.0f, 10);
    RenderLight& fifth = AddPoint(6.9f, 5);
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys(), (std::vector<const RenderLight*>{&best, &fourth, &third, &second}));
    EXPECT_EQ(Instance().mKeyLights[0].mWeight, 1.0f);
    EXPECT_NEAR(Instance().mKeyLights[1].mWeight, 0.1f / 1.1f, 1e-4f);
    EXPECT_EQ(Instance().mKeyLights[2].mWeight, 1.0f) << "shading mode 0: no fall-off weight";
    EXPECT_EQ(Further(), (std::vector<const RenderLight*>{&fifth}));
    EXPECT_EQ(Instance().mKeyLights[0].mSettleTime, 2.0f);
    EXPECT_EQ(Instance().mLights[0].mSettleTime, 2.0f);
    EXPECT_EQ(Instance().mpLocalAmbientLight, nullptr);
}

// A fifth score equal to the fourth's weighs the fourth 0: it is lit as spherical harmonics and the next
// light takes the fourth slot.
TEST_F(LightChoiceTest, EqualFifthScoreMovesTheFourth) {
    RenderLight& best = AddPoint(10.0f, 1);
    RenderLight& second = AddPoint(9.0f, 2);
    RenderLight& third = AddPoint(8.0f, 3);
    RenderLight& fourth = AddPoint(7.0f, 4);
    RenderLight& fifth = AddPoint(7.0f, 5);
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys(), (std::vector<const RenderLight*>{&best, &second, &third, &fifth}));
    EXPECT_EQ(Instance().mKeyLights[3].mWeight, 1.0f);
    EXPECT_EQ(Further(), (std::vector<const RenderLight*>{&fourth}));
}

// A light that keeps its kind of place keeps its timer; a new one starts at 2; a settled light that
// drops out sets the settle-changed flag, one that stays does not.
TEST_F(LightChoiceTest, SettleTimersCarryOver) {
    RenderLight& stays = AddPoint(10.0f, 1);
    RenderLight& goes = AddPoint(9.0f, 2);
    mpMesh->ChooseLights(Instance(), false);
    ASSERT_EQ(Keys()[1], &goes);
    Instance().mKeyLights[0].mSettleTime = 0.0f;
    Instance().mKeyLights[0].mbSettled = true;
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_TRUE(Instance().mKeyLights[0].mbSettled);
    EXPECT_FALSE(Instance().mbSettleChanged);

    Instance().mKeyLights[1].mbSettled = true;
    goes.mbTurnedOn = false;
    RenderLight& fresh = AddPoint(8.0f, 3);
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys(), (std::vector<const RenderLight*>{&stays, &fresh, nullptr, nullptr}));
    EXPECT_TRUE(Instance().mKeyLights[0].mbSettled);
    EXPECT_EQ(Instance().mKeyLights[1].mSettleTime, 2.0f);
    EXPECT_TRUE(Instance().mbSettleChanged);
}

// With fall-off weights the key weight decides; a light whose weight is 0 is lit as spherical harmonics;
// no fall-off keeps every weight 1.
TEST_F(LightChoiceTest, FalloffWeights) {
    mpMesh->mShadingMode = 1;
    Instance().mRadius = 0.1f;
    // Far enough from a small object that its fall-off does not vary across it and it looks small.
    RenderLight& far = AddPoint(10.0f, 1, 1.9f);
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys()[0], nullptr);
    EXPECT_EQ(Further(), (std::vector<const RenderLight*>{&far}));
    Instance().mbNoFalloff = true;
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys()[0], &far);
    EXPECT_EQ(Instance().mKeyLights[0].mWeight, 1.0f);
}

// The larger sphere (10 % more) selects a light just beyond the range; without it the light is left out.
TEST_F(LightChoiceTest, LargerSelectionRadius) {
    Instance().mRadius = 1.0f;
    RenderLight& edge = AddPoint(10.0f, 1, 3.05f);
    mpMesh->ChooseLights(Instance(), false);
    EXPECT_EQ(Keys()[0], nullptr);
    EXPECT_TRUE(Further().empty());
    mpMesh->ChooseLights(Instance(), true);
    EXPECT_EQ(Keys()[0], &edge);
}

// Directional lights go to their list, the nearest local ambient light is kept; an instance whose group
// the scene lacks ends with nothing.
TEST_F(LightChoiceTest, DirectionalAmbientAndMissingGroup) {
    RenderLight& sun = mLights[mLightCount++];
    sun.mLightType = eLightType_Directional;
    RenderLight& ambient = mLights[mLightCount++];
    ambient.mLightType = eLightType_LocalAmbient;
    mpGroup->AddLight(&sun);
    mpGroup->AddLight(&ambient);
    mpMesh->ChooseLights(Instance(), false);
    ASSERT_EQ(Instance().mDirectionalLights.GetSize(), 1);
    EXPECT_EQ(Instance().mDirectionalLights[0].mpLight, &sun);
    EXPECT_EQ(Instance().mpLocalAmbientLight, &ambient);
    EXPECT_EQ(Instance().GetLightGroup(), mpGroup);

    LightGroupInstance& lonely = mpMesh->mLightGroupInstances.PushBackDefault();
    lonely.SetName(Symbol("nowhere"));
    mpMesh->ChooseLights(lonely, false);
    EXPECT_EQ(lonely.GetLightGroup(), nullptr);
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("nowhere"), false), nullptr);
    EXPECT_TRUE(lonely.mDirectionalLights.IsEmpty());
    EXPECT_EQ(lonely.mpLocalAmbientLight, nullptr);
}

} // namespace
} // namespace cvtest
