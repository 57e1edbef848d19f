// SpotLightParameters: the draw parameter block of the spot-light group (6): up to four spot lights,
// each with its projection and view matrices, two texture vectors, an intensity and its texture. Its
// handler fills every slot, the empty ones with intensity 0 and the built-in white texture.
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

// The built-in textures the handler falls back to (the render-object library makes them): the white
// texture and the spot-light mask. Null until installed, and then bound as none.
struct SpotLightTextures {
    C3Texture* mpWhite = nullptr;
    C3Texture* mpSpotMask = nullptr;
};
extern SpotLightTextures gSpotLightTextures;

// Group 6: each slot's values where the pass reads them; a light's own texture is sampled with U and V
// WRAP.
void ApplySpotLightParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                              const SpotLightParameters& block);
// Installs the group 6 handler on the effect runtime.
void InstallSpotLightParameterHandler();
