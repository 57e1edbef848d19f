// The scene audio settings' one store, and the refresh of the four levels from the bottom scene.
#include "app/SceneAudioLevels.h"

#include "app/seams/SubsystemSeams.h"
#include "foundation/Symbol.h"

namespace {

struct SceneAudioSettings {
    float mVoice = 1.0f;
    float mSfx = 1.0f;
    float mAmbient = 1.0f;
    float mMusic = 1.0f;
    float mMaster = 1.0f;
    float mReverbScale = 1.0f;
    int32_t mReverbPreset = 0;
};
SceneAudioSettings gSettings;

// A negative value is ignored; so is one that is no number at all, which would silence the mix.
void StoreLevel(float& level, float value) {
    if (value >= 0.0f)
        level = value;
}

// A level keeps its last value while the bottom scene lacks the key (or there is no scene).
float RefreshLevel(const Symbol& key, float& level) {
    float value = 0.0f;
    if (gSceneSeams.GetBottomSceneFloat(key, value))
        StoreLevel(level, value);
    return level;
}

} // namespace

float GetSceneVoiceLevel() {
    static const Symbol key("Scene Audio: Voice");
    return RefreshLevel(key, gSettings.mVoice);
}

float GetSceneSfxLevel() {
    static const Symbol key("Scene Audio: SFX");
    return RefreshLevel(key, gSettings.mSfx);
}

float GetSceneAmbientLevel() {
    static const Symbol key("Scene Audio: Ambient");
    return RefreshLevel(key, gSettings.mAmbient);
}

float GetSceneMusicLevel() {
    static const Symbol key("Scene Audio: Music");
    return RefreshLevel(key, gSettings.mMusic);
}

void SetSceneVoiceLevel(float level) {
    StoreLevel(gSettings.mVoice, level);
}

void SetSceneSfxLevel(float level) {
    StoreLevel(gSettings.mSfx, level);
}

void SetSceneAmbientLevel(float level) {
    StoreLevel(gSettings.mAmbient, level);
}

void SetSceneMusicLevel(float level) {
    StoreLevel(gSettings.mMusic, level);
}

float GetSceneMasterLevel() {
    return gSettings.mMaster;
}

void SetSceneMasterLevel(float level) {
    StoreLevel(gSettings.mMaster, level);
}

int32_t GetSceneReverbPreset() {
    return gSettings.mReverbPreset;
}

void SetSceneReverbPreset(int32_t preset) {
    if (preset >= 0)
        gSettings.mReverbPreset = preset;
}

float GetSceneReverbScale() {
    return gSettings.mReverbScale;
}

void SetSceneReverbScale(float scale) {
    StoreLevel(gSettings.mReverbScale, scale);
}
