// A mesh's lights as its draw keeps them: the frame driver's light register after a lamp is turned off,
// a new choice after a move under a point lamp, every choice forgotten at a shading-mode change, and the
// chosen lights' settle timers counted down once a frame.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/FrameTiming.h"
#include "foundation/Quaternion.h"
#include "object/PropertySet.h"
#include "render/RenderDeviceState.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/RenderFrame.h"
#include "render/objects/LightGroupInstance.h"
#include "scene/Agent.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"
#include "scene/Node.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

class MeshDrawLightsTest : public MeshDrawTest {
protected:
    // A lamp 1.5 units above the origin reaching 8 units, and the hero's mesh there, prepared, its one
    // light-group instance made larger than 3 units (its lights are key lights at full weight whatever
    // the shading mode); null when the hero has no such instance.
    LightGroupInstance* LampOverHero() {
        Handle<PropertySet> lampSet = MakeSet("lamp.prop", {"module_light.prop"});
        lampSet.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 8.0f);
        mpLamp = mpScene->CreateAgent(String("lamp"), lampSet, Vector3(0.0f, 1.5f, 0.0f), Quaternion(), true);
        mpHero = MakeRenderableAgent("hero");
        mpMesh = MeshOf(mpHero);
        if (!mpLamp || !mpMesh)
            return nullptr;
        mpScene->PrepareRenderObjects();
        if (mpMesh->mLightGroupInstances.GetSize() != 1)
            return nullptr;
        mpMesh->mLightGroupInstances[0].mRadius = 4.0f;
        return &mpMesh->mLightGroupInstances[0];
    }

    Agent* mpLamp = nullptr;
    Agent* mpHero = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
};

// The frame driver hands the lamp's colour to the mesh effect's light register; once the lamp is turned
// off through its key, the next frame's register holds no light.
TEST_F(MeshDrawLightsTest, TurningTheLampOffClearsTheLightRegister) {
    ASSERT_TRUE(mbDevice);
    constexpr int32_t kLightRegister = 2; // where the sample payload puts sLight0Color
    constexpr uint32_t kViewTexturesAndLights = 0x19;
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    stored.mEffectType = 0;
    stored.mEffectFeatures = 0;
    stored.mEffectTechnique = GetEffectQuality();
    // The variants this mesh asks for: with one per-pixel light (0x1E) and with none (0x1F), without and
    // with fog; 0 for its set without a texture.
    for (const uint32_t variant : {0u, 0x400u, 0x1Eu, 0x41Eu, 0x1Fu, 0x41Fu}) {
        C3EffectBinaryDataHlsl_D3D* const payload = SamplePayload(variant, 1);
        payload->mPasses[0].mNeededInterface = kViewTexturesAndLights;
        stored.AddPayload(payload);
    }
    auto binary = std::make_unique<C3EffectBinary>();
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *binary));
    const String name = BuildEffectName(String("Mesh"), 0, GetEffectQuality()) + ".c3fxb";
    mCache.AddObject(name, binary.release(), GetMetaClassDescription<C3EffectBinary>());

    Handle<PropertySet> lampSet = MakeSet("lamp.prop", {"module_light.prop"});
    lampSet.GetObject()->SetKeyValue(Symbol("Light Color"), Color(0.5f, 0.25f, 1.0f, 1.0f));
    lampSet.GetObject()->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
    lampSet.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 20.0f);
    Agent* const lamp =
        mpScene->CreateAgent(String("lamp"), lampSet, Vector3(0.0f, 1.5f, 0.0f), Quaternion(), true);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    // Larger than 3 units: the lamp is a key light at full weight whatever the shading mode.
    mesh->mLightGroupInstances[0].mRadius = 4.0f;
    mpScene->PushCamera(&mCamera);

    // One frame after the register is given something else, so that only that frame can fill it.
    const auto frameRegister = [&](float before) {
        const float other[4] = {before, before, before, before};
        EXPECT_TRUE(WriteShadowRegisters(eEffectStage_Pixel, kLightRegister, other, 1));
        RenderFrame::Draw();
        const float* const value = GetShadowRegister(eEffectStage_Pixel, kLightRegister);
        return value ? Vector3(value[0], value[1], value[2]) : Vector3(-1.0f, -1.0f, -1.0f);
    };
    const Vector3 lit = frameRegister(0.0f);
    EXPECT_FLOAT_EQ(lit.x, 0.5f);
    EXPECT_FLOAT_EQ(lit.y, 0.25f);
    EXPECT_FLOAT_EQ(lit.z, 1.0f);

    lamp->GetAgentProps().GetObject()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::ProcessModifiedSets();
    const Vector3 dark = frameRegister(7.0f);
    EXPECT_EQ(dark.x, 0.0f);
    EXPECT_EQ(dark.y, 0.0f);
    EXPECT_EQ(dark.z, 0.0f);
    mpScene->PopCamera(&mCamera);
}

// Moving an object out of its point lamp's reach makes it choose its lights again at the next draw.
TEST_F(MeshDrawLightsTest, MovingUnderAPointLampChoosesAgain) {
    ASSERT_TRUE(mbDevice);
    Handle<PropertySet> lampSet = MakeSet("lamp.prop", {"module_light.prop"});
    lampSet.GetObject()->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
    lampSet.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 8.0f);
    Agent* const lamp =
        mpScene->CreateAgent(String("lamp"), lampSet, Vector3(0.0f, 1.5f, 0.0f), Quaternion(), true);
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    LightGroupInstance& instance = mesh->mLightGroupInstances[0];
    instance.mRadius = 4.0f;
    Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(instance.mKeyLights[0].mpLight, &LightInstance::FindForAgent(*lamp)->GetRenderLight());

    // A step too small to count keeps the choice; 40 units away the lamp no longer reaches.
    hero->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 0.02f));
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_NE(instance.mKeyLights[0].mpLight, nullptr);
    hero->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 40.0f));
    mesh->mbCulling = false;
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_FALSE(instance.mbChooseAgain);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, nullptr);
    EXPECT_EQ(instance.mDirty, 0u) << "cleared once the sets took it";
}

// An object creeping out of its point lamp's reach in steps each too small to count still chooses
// again once the steps add up: 0.02 units a frame (0.0004 squared) taken 700 times carries it 14 units
// off, where the lamp no longer reaches.
TEST_F(MeshDrawLightsTest, CreepingOutOfAPointLampsReachChoosesAgain) {
    ASSERT_TRUE(mbDevice);
    LightGroupInstance* const group = LampOverHero();
    ASSERT_NE(group, nullptr);
    LightGroupInstance& instance = *group;
    RenderObject_Mesh* const mesh = mpMesh;
    Agent* const hero = mpHero;
    mesh->mbCulling = false;
    Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(instance.mKeyLights[0].mpLight, &LightInstance::FindForAgent(*mpLamp)->GetRenderLight());

    // Two small steps, 0.04 units (0.0016 squared) from where the lamp was chosen, count as a move: the
    // lamp is woken (its settle time raised to 5 seconds) and chosen again.
    instance.mKeyLights[0].mSettleTime = 0.5f;
    for (const float z : {0.02f, 0.04f}) {
        hero->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, z));
        Draw(*mesh, 0x08, &mCamera);
    }
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 5.0f) << "the steps added up to a move";
    for (int step = 3; step <= 700; ++step) {
        hero->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 0.02f * float(step)));
        Draw(*mesh, 0x08, &mCamera);
    }
    EXPECT_EQ(instance.mKeyLights[0].mpLight, nullptr);
}

// A change of the renderer's shading mode forgets every light choice and chooses again: at the high
// mode the lamp is a per-pixel key light, at the low one the same lamp is one of the further lights.
TEST_F(MeshDrawLightsTest, ShadingModeChangeChoosesAnew) {
    ASSERT_TRUE(mbDevice);
    const int32_t savedLevel = GetRenderQualityLevel();
    LightGroupInstance* const group = LampOverHero();
    ASSERT_NE(group, nullptr);
    LightGroupInstance& instance = *group;
    RenderObject_Mesh* const mesh = mpMesh;
    const RenderLight* const light = &LightInstance::FindForAgent(*mpLamp)->GetRenderLight();
    // The highest level, set afresh: the high shading mode on this device.
    SetRenderQualityLevel(1);
    SetRenderQualityLevel(kMaxRenderQualityLevel);
    Draw(*mesh, 0x08, &mCamera);
    ASSERT_EQ(instance.mKeyLights[0].mpLight, light);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 2.0f);
    instance.mKeyLights[0].mSettleTime = 0.5f;
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 0.5f) << "no new choice without a reason";

    SetRenderQualityLevel(0);
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, nullptr);
    ASSERT_EQ(instance.mLights.GetSize(), 1);
    EXPECT_EQ(instance.mLights[0].mpLight, light);
    SetRenderQualityLevel(savedLevel);
}

// A fake millisecond clock for the frame clock.
uint32_t gFakeMilliseconds = 0;
uint32_t FakeMilliseconds() {
    return gFakeMilliseconds;
}

// Once an engine frame the chosen lamp's settle timer counts down by the frame's time: a new choice
// starts it at 2 seconds, so it settles at the sixteenth frame of an eighth of a second after the
// choice; a second draw in the same frame counts nothing.
TEST_F(MeshDrawLightsTest, ChosenLightSettlesAfterTwoSecondsOfFrames) {
    ASSERT_TRUE(mbDevice);
    FrameClock& clock = FrameClock::Get();
    gFakeMilliseconds = 1000;
    clock.SetClock(&FakeMilliseconds);
    clock.RecordStartTime();
    const auto nextFrame = [&clock] {
        gFakeMilliseconds += 125;
        clock.UpdateFrameTime();
    };
    LightGroupInstance* const group = LampOverHero();
    ASSERT_NE(group, nullptr);
    LightGroupInstance& instance = *group;
    RenderObject_Mesh* const mesh = mpMesh;

    nextFrame();
    Draw(*mesh, 0x08, &mCamera);
    ASSERT_NE(instance.mKeyLights[0].mpLight, nullptr);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 2.0f);
    for (int32_t frame = 1; frame <= 15; ++frame) {
        nextFrame();
        Draw(*mesh, 0x08, &mCamera);
        Draw(*mesh, 0x08, &mCamera);
    }
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 0.125f);
    EXPECT_FALSE(instance.HasSettledLight());
    nextFrame();
    Draw(*mesh, 0x08, &mCamera);
    EXPECT_EQ(instance.mKeyLights[0].mSettleTime, 0.0f);
    EXPECT_TRUE(instance.mKeyLights[0].mbSettled);
    EXPECT_TRUE(instance.mbSettleChanged);
    clock.SetClock(nullptr);
}

// A lamp that goes between two frames leaves its old key slot behind until the next choice; the frame's
// settle-timer countdown must not read it (it reads a light's colour correction for an alpha-sensitive
// material and the first slot's specular intensity for a specular one). The next draw chooses no light.
TEST_F(MeshDrawLightsTest, LampDestroyedBetweenFramesIsNotReadAgain) {
    ASSERT_TRUE(mbDevice);
    LightGroupInstance* const group = LampOverHero();
    ASSERT_NE(group, nullptr);
    LightGroupInstance& instance = *group;
    UpdateFrameTime();
    Draw(*mpMesh, 0x08, &mCamera);
    ASSERT_NE(instance.mKeyLights[0].mpLight, nullptr);
    instance.mbAlphaSensitive = true;
    instance.mbHasSpecular = true;

    mpScene->DestroyAgent(mpLamp);
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_TRUE(instance.mbChooseAgain);
    UpdateFrameTime();
    Draw(*mpMesh, 0x08, &mCamera);
    EXPECT_EQ(instance.mKeyLights[0].mpLight, nullptr);
}

// A directional lamp lights a specular material through its spherical-harmonics term, and is a specular
// entry of the set's lighting block only while the renderer's "Extended Specular" setting is on: the
// draw hands the setting to the block it fills, so a game that turns it on gets those highlights.
TEST_F(MeshDrawLightsTest, ExtendedSpecularReachesTheLightingBlock) {
    ASSERT_TRUE(mbDevice);
    Mesh().mTriangleSets[0].mfReflectivity = 1.0f;
    Mesh().mTriangleSets[0].mSpecularColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Handle<PropertySet> lampSet = MakeSet("sun.prop", {"module_light.prop"});
    lampSet.GetObject()->SetKeyValue(Symbol("Light Type"), LightType{0});
    lampSet.GetObject()->SetKeyValue(Symbol("Light Intensity Specular"), 0.5f);
    ASSERT_NE(mpScene->CreateAgent(String("sun"), lampSet, Vector3(0.0f, 10.0f, 0.0f), Quaternion(), true),
              nullptr);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    RenderSettings& settings = GetRenderDeviceState().mSettings;
    const bool saved = settings.mbExtendedSpecular;
    for (const bool extended : {false, true, false}) {
        SCOPED_TRACE(extended ? "extended specular on" : "extended specular off");
        settings.mbExtendedSpecular = extended;
        mesh->SetRenderDirty(RenderObjectInterface::eRenderDirty_Colors);
        Draw(*mesh, 0x08, &mCamera);
        ASSERT_EQ(mesh->mLightGroupInstances[0].mDirectionalLights.GetSize(), 1);
        const LightParameterBlock& block = mesh->mBaseMeshInstance.mTriangleSets[0].mLightingBlock;
        EXPECT_EQ((block.mFlags & LightParameterBlock::eFlagSpecularEntries) != 0, extended);
        EXPECT_EQ((block.mVariantBits & eEffectVariant_VNSSH) == 0, extended);
    }
    settings.mbExtendedSpecular = saved;
}

} // namespace
} // namespace cvtest
