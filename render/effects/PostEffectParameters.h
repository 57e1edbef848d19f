// The post-effect group's block and handler (group 7): the values and images full-screen effects read:
// fixed render targets by id, built-in lookup textures, colour levels and planes, depth of field, radial
// and motion blur, the camera's screen-space parameters and anti-aliasing steps. Installed for group 7
// (InstallParameterBlockHandlers). Main thread only.
#pragma once
#include <cstdint>

class C3HlslEffect_D3D;
class EffectParameterSink;
struct C3EffectParameters;

// What a draw carries for group 7: its depth and its rectangle on the screen (a full-screen draw sets
// them; a mesh's items carry the defaults, as their frame options, so that their effects get the frame's
// post-effect values).
struct PostEffectParameterBlock {
    float mScreenSpaceDepth = 0.0f;
    float mScreenRect[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // x0, y0, x1, y1
    uint32_t mKey = 0;

    // Key = FNV-1 over the depth and the rectangle: blocks of equal values share a key, so a run of items
    // that carry them applies the group once.
    void ComputeKey();
};

void ApplyPostEffectParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                               const PostEffectParameterBlock& block);
void ApplyPostEffectParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                               const void* previous);
