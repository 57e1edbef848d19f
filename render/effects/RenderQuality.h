// The renderer's quality state: the render quality level scripts read and set (1..9), and what it
// decides: the effect quality (high or low compilations of the effects) and the shadow quality (high
// .. off). A changed effect quality takes effect for effects requested afterwards.
#pragma once
#include <cstdint>

inline constexpr int32_t kMaxRenderQualityLevel = 9;
// Shadow qualities: 0 high, 1 medium, 2 low, 3 off.
inline constexpr int32_t kShadowQualityOff = 3;

// Nothing happens for the current level. Otherwise stores it and sets: 9 shadow 0; 7 and 8 shadow 1;
// 5 and 6 shadow 0, effects low; 4 shadow 2, effects low; anything else shadows off, effects low. Levels
// 7 to 9 have high-quality effects only with shader model 3 (the device's capability).
void SetRenderQualityLevel(int32_t level);
// Initially 9.
int32_t GetRenderQualityLevel();
// The highest level scripts are offered (levels 1 up to it): 9 on a device with shader model 3 vertex
// and pixel shaders, else 6.
int32_t GetMaxOfferedRenderQualityLevel();
// EffectQuality; initially high (0).
int32_t GetEffectQuality();
// Initially 0.
int32_t GetShadowQuality();
// The technique an effect binary of the quality holds: 0 "DefaultTechnique", 1
// "DefaultTechnique_Medium2", any other "Unknown".
const char* GetEffectTechniqueName(int32_t quality);
