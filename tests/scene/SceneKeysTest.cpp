// Scene keys: the scene agent's property set drives its scene's render settings, state and the scene
// audio settings; a changed render setting marks the render objects once per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/SceneAudioLevels.h"
#include "foundation/Callbacks.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "render/frame/FrameSeams.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneInstData.h"
#include "scene/SoundReverbPreset.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// A render object that only keeps its dirty bits.
class KeyMarker : public RenderObjectInterface {
public:
    explicit KeyMarker(Scene* scene) : RenderObjectInterface(scene) {}
};

class SceneKeysTest : public SceneTest {
public:
    SceneKeysTest() {
        MakeSet("module_scene.prop");
        AgentModules::LoadPropertySets();
        mpScene = OpenSceneWithAgent("a.scene");
    }
    Scene* OpenSceneWithAgent(const std::string& name) {
        Scene* const scene = MakeScene(name);
        scene->AddAgent(String(name.c_str()), MakeSet(name + "_agent.prop", {"module_scene.prop"}));
        scene->Open();
        return scene;
    }
    PropertySet& Props(Scene* scene) { return *scene->GetSceneAgent()->GetAgentProps().GetObject(); }
    // A script's write: the scene follows at the next drain of modified sets.
    template <class T> void Write(const char* key, const T& value, Scene* scene = nullptr) {
        Props(scene ? scene : mpScene).SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    Scene* mpScene = nullptr;
};

// Only the scene's own scene agent carries the bindings: another agent that inherits the scene module
// gets nothing, and its keys leave the scene alone.
TEST_F(SceneKeysTest, OnlyTheScenesOwnAgentDrivesTheScene) {
    Node* const node = mpScene->GetSceneAgent()->GetNode();
    SceneInstData* const data = node->GetObjData<SceneInstData>(Symbol(), false);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetScene(), mpScene);
    EXPECT_EQ(SceneInstData::GetKeyCount(), 60);

    Agent* const other = mpScene->CreateAgent(
        String("impostor"), MakeSet("impostor.prop", {"module_scene.prop"}), Vector3(), Quaternion(), false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetNode()->GetObjData<SceneInstData>(Symbol(), false), nullptr);
    other->GetAgentProps().GetObject()->SetKeyValue(Symbol("Fog Near Plane"), 9.0f);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(mpScene->GetFogNearPlane(), 0.0f);
}

// Values as the setters store them: the tone-map values clamped, the rest as given, a NaN stored. The
// first write clamps to the initial 0, so it changes nothing: the renderer's view must hold the initial
// values from the start.
TEST_F(SceneKeysTest, RenderSettingWrites) {
    struct Case {
        const char* key;
        float value;
        float (*read)(Scene&);
        float stored;
    };
    const auto intensity = [](Scene& s) { return s.GetRenderValues().mFXTonemapIntensity; };
    const auto white = [](Scene& s) { return s.GetRenderValues().mFXTonemapWhitePoint; };
    const auto black = [](Scene& s) { return s.GetRenderValues().mFXTonemapBlackPoint; };
    const auto fogNear = [](Scene& s) { return s.GetFogNearPlane(); };
    const auto specular = [](Scene& s) { return s.GetRenderValues().mSpecularColorMultiplier.g; };
    const auto cartoon = [](Scene& s) { return s.GetFXCartoonSize(); };
    const Case cases[] = {
        {"FX Tonemap Intensity", -2.0f, intensity, 0.0f},    {"FX Tonemap Intensity", 0.5f, intensity, 0.5f},
        {"FX Tonemap White Point", 0.0f, white, 0.000001f},  {"FX Tonemap White Point", 3.0f, white, 3.0f},
        {"FX Tonemap Black Point", -1.0f, black, 0.0f},      {"Fog Near Plane", 3.0f, fogNear, 3.0f},
        {"Specular Color Multiplier", 2.0f, specular, 2.0f}, {"FX Cartoon Size", 1.5f, cartoon, 1.5f},
    };
    for (const Case& c : cases) {
        Write(c.key, c.value);
        EXPECT_EQ(c.read(*mpScene), c.stored) << c.key << " " << c.value;
    }
    Write("Fog Far Plane", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(mpScene->GetFogFarPlane()));
}

// The audio keys write the engine-wide scene audio settings; negative values are ignored.
TEST_F(SceneKeysTest, AudioKeys) {
    SetSceneMusicLevel(0.25f);
    Write("Scene Audio: Music", -1.0f);
    EXPECT_EQ(GetSceneMusicLevel(), 0.25f);
    Write("Scene Audio: Music", 0.75f);
    EXPECT_EQ(GetSceneMusicLevel(), 0.75f);
    Write("Scene Audio: Master", 0.5f);
    Write("Scene Audio: Master", -3.0f);
    EXPECT_EQ(GetSceneMasterLevel(), 0.5f);
    Write("Scene Audio Reverb", SoundReverbPreset{3});
    Write("Scene Audio Reverb", SoundReverbPreset{-2});
    EXPECT_EQ(GetSceneReverbPreset(), 3);
    Write("Scene Audio Reverb Scale", 0.0f);
    EXPECT_EQ(GetSceneReverbScale(), 0.0f);
    SetSceneMasterLevel(1.0f);
    SetSceneMusicLevel(1.0f);
    SetSceneReverbPreset(0);
    SetSceneReverbScale(1.0f);
}

// The audio update reads the bottom scene's levels straight from its scene agent's keys, before any
// key callback ran; while every scene is hidden the level keeps its last value.
TEST_F(SceneKeysTest, AudioLevelsReadFromTheBottomScene) {
    SetSceneVoiceLevel(1.0f);
    Props(mpScene).SetKeyValue(Symbol("Scene Audio: Voice"), 0.4f);
    EXPECT_EQ(GetSceneVoiceLevel(), 0.4f);
    mpScene->SetHidden(true);
    Props(mpScene).SetKeyValue(Symbol("Scene Audio: Voice"), 0.9f);
    EXPECT_EQ(GetSceneVoiceLevel(), 0.4f);
    PropertySet::ProcessModifiedSets();
    SetSceneVoiceLevel(1.0f);
}

// Within one frame each bit reaches the render objects once; an unchanged value marks nothing; a
// combined mask hands on the bits not yet pending (0x10 with 0x01 pending); the next frame marks again.
TEST_F(SceneKeysTest, RenderObjectsMarkedOncePerFrame) {
    KeyMarker a(mpScene);
    KeyMarker b(mpScene);
    mpScene->ClearPendingRenderDirty();
    struct Step {
        const char* what;
        void (*write)(SceneKeysTest&);
        uint32_t marked; // the bits each object gets from the step
    };
    const Step steps[] = {
        {"fog colour unchanged",
         [](SceneKeysTest& t) { t.Write("Fog Color", Color(0.0f, 0.0f, 0.0f, 1.0f)); }, 0},
        {"fog near", [](SceneKeysTest& t) { t.Write("Fog Near Plane", 5.0f); }, 0x01},
        {"fog near again", [](SceneKeysTest& t) { t.Write("Fog Near Plane", 6.0f); }, 0},
        {"fx colour on", [](SceneKeysTest& t) { t.Write("FX Color Enabled", true); }, 0x10},
        {"ambient", [](SceneKeysTest& t) { t.Write("Ambient Color", Color(0.2f, 0.2f, 0.2f, 1.0f)); }, 0x04},
        {"radius", [](SceneKeysTest& t) { t.Write("FX Ambient Occlusion Radius", 2.0f); }, 0},
        {"next frame", [](SceneKeysTest& t) { t.mpScene->ClearPendingRenderDirty(); }, 0},
        {"fog near next frame", [](SceneKeysTest& t) { t.Write("Fog Near Plane", 7.0f); }, 0x01},
    };
    for (const Step& step : steps) {
        a.ClearAllRenderDirty();
        b.ClearAllRenderDirty();
        step.write(*this);
        EXPECT_EQ(a.GetRenderDirty(), step.marked) << step.what;
        EXPECT_EQ(b.GetRenderDirty(), step.marked) << step.what;
    }
    EXPECT_EQ(mpScene->GetFogNearPlane(), 7.0f);
}

// The active camera's filter, when on, replaces the scene's tint and opacity; either switch turns the
// filter on; the renderer's view of the scene carries both.
TEST_F(SceneKeysTest, CameraColourFilterReplacesTheScenes) {
    Write("FX Color Tint", Color(0.0f, 0.0f, 1.0f, 1.0f));
    Write("FX Color Opacity", 0.25f);
    EXPECT_FALSE(mpScene->IsFXColorActive());
    Write("FX Color Enabled", true);
    EXPECT_TRUE(mpScene->IsFXColorActive());
    EXPECT_EQ(mpScene->GetFXColor(), Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(mpScene->GetFXColorOpacity(), 0.25f);

    Write("FX Color Enabled", false);
    mpScene->SetFXColorActive(true);
    mpScene->SetFXColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    mpScene->SetFXColorOpacity(0.5f);
    EXPECT_TRUE(mpScene->IsFXColorActive());
    EXPECT_EQ(mpScene->GetFXColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mpScene->GetFXColorOpacity(), 0.5f);
    const SceneRenderValues& values = mpScene->GetRenderValues();
    EXPECT_TRUE(values.mbFXColorOverrideActive);
    EXPECT_EQ(values.mFXColorOverride, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(values.mFXColorOverrideOpacity, 0.5f);
    EXPECT_EQ(values.mFXColor, Color(0.0f, 0.0f, 1.0f, 1.0f));
}

// State keys: the save-game flag bit, input, time scale, and the render priority that re-sorts an open
// scene behind the open scenes of equal priority.
TEST_F(SceneKeysTest, StateKeys) {
    Write("Exclude From Save Games", true);
    EXPECT_EQ(mpScene->GetSceneFlags() & Scene::eSceneFlag_ExcludeFromSaveGames, 1u);
    Write("Exclude From Save Games", false);
    EXPECT_EQ(mpScene->GetSceneFlags() & Scene::eSceneFlag_ExcludeFromSaveGames, 0u);
    Write("Scene Input Enabled", false);
    EXPECT_FALSE(mpScene->IsInputEnabled());
    Write("Scene Time Scale", 0.5f);
    EXPECT_EQ(mpScene->GetTimeScale(), 0.5f);

    Scene* const b = OpenSceneWithAgent("b.scene");
    Write("Scene Render Priority", 5, b);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"a.scene", "b.scene"}));
    Write("Scene Render Priority", 5);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"b.scene", "a.scene"}));
}

// The frame driver's view of the scene (through its seam) comes from the keys.
TEST_F(SceneKeysTest, FrameValues) {
    Write("After Effects Enabled", true);
    Write("Glow Clear Color", Color(0.1f, 0.2f, 0.3f, 1.0f));
    Write("FX Ambient Occlusion Enabled", true);
    Write("FX Ambient Occlusion Radius", 0.75f);
    Write("FX Sharp Shadows Enabled", true);
    SceneFrameValues values;
    gFrameSeams.GetSceneValues(mpScene, values);
    EXPECT_TRUE(values.mbAfterEffectEnabled);
    EXPECT_EQ(values.mGlowClearColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_TRUE(values.mbAmbientOcclusionEnabled);
    EXPECT_EQ(values.mAmbientOcclusionRadius, 0.75f);
    EXPECT_TRUE(values.mbSharpShadowsEnabled);
    EXPECT_FALSE(values.mb2DShadowEnabled);
}

// A key written with another type than its setter takes (a script's number where a colour belongs) does
// not reach the setter: read as a colour, four bytes of number would be taken for sixteen.
TEST_F(SceneKeysTest, KeyOfTheWrongTypeIsNotPassed) {
    Write("Fog Color", Color(0.5f, 0.5f, 0.5f, 1.0f));
    Props(mpScene).RemoveKey(Symbol("Fog Color"));
    Write("Fog Color", 2.0f);
    Write("Fog Near Plane", true);
    EXPECT_EQ(mpScene->GetFogColor(), Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(mpScene->GetFogNearPlane(), 0.0f);
}

// "Walk Boxes" is bound to the scene's walk-box setter: a handle passed through the binding is held
// locked by the scene, an empty one lets it go.
TEST_F(SceneKeysTest, WalkBoxesKeyBound) {
    FunctionBase* const like = NewCallback(mpScene, &Scene::SetWalkBoxes);
    EXPECT_TRUE(Props(mpScene).HasKeyCallback(Symbol("Walk Boxes"), like));
    HandleObjectInfo* const entry = MakeSet("street.wbox").GetHandleObjectInfo();
    const int32_t locks = entry->mLockCount;
    const Handle<WalkBoxes> walkBoxes(entry);
    like->Call(&walkBoxes, nullptr);
    EXPECT_EQ(mpScene->GetWalkBoxes().GetHandleObjectInfo(), entry);
    EXPECT_EQ(entry->mLockCount, locks + 1);
    const Handle<WalkBoxes> none;
    like->Call(&none, nullptr);
    EXPECT_TRUE(mpScene->GetWalkBoxes().IsEmpty());
    EXPECT_EQ(entry->mLockCount, locks);
    delete like;
}

// A "Walk Boxes" key of any other type (a number, a name) from a damaged file or a script is not read
// as a walk-box handle, even though the handle type has no description of its own yet.
TEST_F(SceneKeysTest, WalkBoxesKeyOfAnotherTypeIsNotPassed) {
    Write("Walk Boxes", 2.0f);
    EXPECT_TRUE(mpScene->GetWalkBoxes().IsEmpty());
    Props(mpScene).RemoveKey(Symbol("Walk Boxes"));
    Write("Walk Boxes", String("street.wbox"));
    EXPECT_TRUE(mpScene->GetWalkBoxes().IsEmpty());
}

// Once the scene agent's object data is gone, its keys no longer reach the scene.
TEST_F(SceneKeysTest, BindingsEndWithTheObjectData) {
    Write("Fog Near Plane", 1.0f);
    mpScene->GetSceneAgent()->GetNode()->DeleteAllObjData();
    Write("Fog Near Plane", 2.0f);
    EXPECT_EQ(mpScene->GetFogNearPlane(), 1.0f);
}

} // namespace
} // namespace cvtest
