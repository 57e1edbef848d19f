// The scene audio settings' store: what the scene keys' setters keep, and the four levels' refresh
// from the bottom scene.
#include "app/SceneAudioLevels.h"
#include "app/seams/Seams.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FloatSetting {
    const char* name;
    void (*set)(float);
    float (*get)();
};
const FloatSetting kFloatSettings[] = {
    {"voice", &SetSceneVoiceLevel, &GetSceneVoiceLevel},
    {"sfx", &SetSceneSfxLevel, &GetSceneSfxLevel},
    {"ambient", &SetSceneAmbientLevel, &GetSceneAmbientLevel},
    {"music", &SetSceneMusicLevel, &GetSceneMusicLevel},
    {"master", &SetSceneMasterLevel, &GetSceneMasterLevel},
    {"reverb scale", &SetSceneReverbScale, &GetSceneReverbScale},
};

class SceneAudioLevelsTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetAllSeams();
        for (const FloatSetting& s : kFloatSettings)
            s.set(1.0f);
        SetSceneReverbPreset(0);
    }
};

// Each setter keeps what it is given, 0 included; -1 (and a value that is no number) leaves the
// value as it was, so one scene's "no opinion" cannot silence the game.
TEST_F(SceneAudioLevelsTest, SettersIgnoreNegativeValues) {
    struct Write {
        float value;
        float kept;
    };
    const Write writes[] = {{0.25f, 0.25f}, {-1.0f, 0.25f},        {0.0f, 0.0f},
                            {-0.5f, 0.0f},  {std::nanf(""), 0.0f}, {2.0f, 2.0f}};
    for (const FloatSetting& s : kFloatSettings) {
        for (const Write& w : writes) {
            s.set(w.value);
            EXPECT_FLOAT_EQ(s.get(), w.kept) << s.name << " after " << w.value;
        }
    }
    const int32_t presets[][2] = {{3, 3}, {-1, 3}, {0, 0}, {12, 12}, {-7, 12}};
    for (const auto& p : presets) {
        SetSceneReverbPreset(p[0]);
        EXPECT_EQ(GetSceneReverbPreset(), p[1]) << "preset after " << p[0];
    }
}

// The levels follow the bottom scene's key; a missing key keeps the last value, whether the scene or
// a setter wrote it, and a negative value in the scene is ignored like a setter's. Each level reads
// its own key.
TEST_F(SceneAudioLevelsTest, RefreshFromTheBottomSceneKeepsTheLastValue) {
    static bool hasKey = false;
    static float sceneValue = 0.0f;
    gSceneSeams.GetBottomSceneFloat = [](const Symbol& key, float& out) {
        if (!hasKey || key != Symbol("Scene Audio: SFX"))
            return false;
        out = sceneValue;
        return true;
    };
    struct Step {
        bool hasKey;
        float sceneValue;
        float setterValue; // written first when not negative
        float level;
    };
    const Step steps[] = {
        {true, 0.5f, -1.0f, 0.5f}, {false, 0.0f, -1.0f, 0.5f}, {true, -2.0f, -1.0f, 0.5f},
        {false, 0.0f, 0.3f, 0.3f}, {true, 0.75f, 0.3f, 0.75f}, {true, 0.0f, -1.0f, 0.0f},
    };
    for (const Step& s : steps) {
        hasKey = s.hasKey;
        sceneValue = s.sceneValue;
        if (s.setterValue >= 0.0f)
            SetSceneSfxLevel(s.setterValue);
        EXPECT_FLOAT_EQ(GetSceneSfxLevel(), s.level)
            << s.hasKey << " " << s.sceneValue << " " << s.setterValue;
        EXPECT_FLOAT_EQ(GetSceneMusicLevel(), 1.0f) << "music reads its own key";
    }
    // The master factor is not read from the scene.
    EXPECT_FLOAT_EQ(GetSceneMasterLevel(), 1.0f);
}

} // namespace
