// The scene audio settings: process-wide values that every scene's audio keys write, whichever scene
// they come from, and the audio update reads each frame. This is their only store.
//
// The four levels (voice, sound effects, ambience, music) are also refreshed from the bottom scene's
// agent on every read. Each value starts at 1.0 (the reverb preset at 0); a negative value, from a
// setter or from the scene, leaves it as it is.
#pragma once
#include <cstdint>

// Read from the bottom scene when it holds the key ("Scene Audio: Voice", "Scene Audio: SFX", "Scene
// Audio: Ambient", "Scene Audio: Music"), else the last value.
float GetSceneVoiceLevel();
float GetSceneSfxLevel();
float GetSceneAmbientLevel();
float GetSceneMusicLevel();
void SetSceneVoiceLevel(float level);
void SetSceneSfxLevel(float level);
void SetSceneAmbientLevel(float level);
void SetSceneMusicLevel(float level);

// "Scene Audio: Master": the factor of the master group.
float GetSceneMasterLevel();
void SetSceneMasterLevel(float level);
// "Scene Audio Reverb": the reverb preset the audio update applies.
int32_t GetSceneReverbPreset();
void SetSceneReverbPreset(int32_t preset);
// "Scene Audio Reverb Scale": kept, read by nothing else.
float GetSceneReverbScale();
void SetSceneReverbScale(float scale);
