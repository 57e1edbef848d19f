// SpotLightParameters: the draw parameter block of the spot-light group (6): up to four spot lights,
// each with its projection and view matrices, two texture vectors, an intensity and its texture. Its
// handler fills every slot, the empty ones with intensity 0 and the built-in white texture
// (BuiltInTextures.h), and binds the built-in spot-light mask when it exists.
#pragma once
#include <cstdint>

#include "foundation/Matrix4.h"
#include "foundation/Vector.h"

class C3Texture;
class EffectParameterSink;
struct C3EffectParameters;

inline constexpr int32_t kSpotLightSlots = 4;

struct SpotLightParameters {
    struct Spot {
        Matrix4 mMatrix;
        Matrix4 mViewMatrix;
        Vector4 mTextureMatrix0;
        Vector4 mTextureMatrix1;
        float mIntensity = 0.0f;
        C3Texture* mpTexture = nullptr; // none: the built-in white texture
    };
    Spot mSpots[kSpotLightSlots];
    int32_t mCount = 0; // slots in use, from slot 0
};

// Group 6: each slot's values where the pass reads them; a light's own texture is sampled with U and V
// WRAP.
void ApplySpotLightParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                              const SpotLightParameters& block);
// Installs the group 6 handler on the effect runtime.
void InstallSpotLightParameterHandler();
