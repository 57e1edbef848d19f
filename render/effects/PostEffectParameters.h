// The post-effect group's block and handler (group 7): the values and images full-screen effects read:
// fixed render targets by id, built-in lookup textures, colour levels and planes, depth of field, radial
// and motion blur, the camera's screen-space parameters and anti-aliasing steps. Installed for group 7
// (InstallParameterBlockHandlers). Main thread only.
#pragma once
#include <cstdint>

class C3HlslEffect_D3D;
class EffectParameterSink;
struct C3EffectParameters;

// What a full-screen draw carries for group 7: its depth and its rectangle on the screen.
struct PostEffectParameterBlock {
    float mScreenSpaceDepth = 0.0f;
    float mScreenRect[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // x0, y0, x1, y1
};

void ApplyPostEffectParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                               const PostEffectParameterBlock& block);
void ApplyPostEffectParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                               const void* previous);
