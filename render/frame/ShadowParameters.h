// ShadowParameters: the draw parameter block of the shadow group (5): which shadow map a full-screen
// shadow apply reads, through which light camera, how strongly and over which fade. Its handler turns
// it into the shadow matrix, light parameters, direction, map and filter kernel.
#pragma once
#include <cstdint>

class C3Texture;
class EffectParameterSink;
struct C3EffectParameters;
class RenderCamera;
struct ShadowCamera;

struct ShadowParameters {
    uint32_t mKey = 0;
    uint32_t mKind = 0;
    C3Texture* mpShadowTexture = nullptr;
    uint32_t mShadowTextureId = 0; // the map's identity in the key
    RenderCamera* mpViewCamera = nullptr;
    const ShadowCamera* mpShadowCamera = nullptr;
    uint32_t mShadowCameraId = 0;
    float mIntensity = 0.0f;
    float mFadeStart = 0.0f;
    float mFadeEnd = 0.0f;
    float mBias = 0.0f;

    // FNV-1 over view camera, shadow camera, shadow texture (their ids), intensity, fade start, fade end
    // and bias.
    void ComputeKey();
};

// The depth bias of a shadow camera: 0.2 over its depth range (finite for a zero range).
float ComputeShadowBias(float nearClip, float farClip);
// Group 5: each constant only when the pass reads it.
void ApplyShadowParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                           const ShadowParameters& block);
// The filter kernel: four offsets packed two per vector.
void GetShadowPCFKernel(float kernel[8]);
// Installs the group 5 handler on the effect runtime.
void InstallShadowParameterHandler();
