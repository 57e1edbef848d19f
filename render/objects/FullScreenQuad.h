// An effect drawn at once over the whole bound target, bypassing the draw lists: the post effects and
// the shadow applications of the frame driver. Main thread, between the device's begin and end of a
// scene.
#pragma once
#include <cstdint>

#include "object/Handle.h"

class C3EffectBinary;
class RenderCamera;
struct FullScreenDrawParameters;

// The block versions of the one item a full-screen draw makes: any value, as the block cache is emptied
// around each pass.
inline constexpr uint32_t kFullScreenItemBlockVersion = 1;

// Every pass of the effect with pass -1, else that pass alone (none outside its range), over the
// full-screen quad: through the camera (none: one with an identity projection), the parameters' render
// states with culling off (none: the defaults), their quad depth in the post-effect block and their
// shadow block. False when the effect does not load.
bool DrawFullScreenQuad(const Handle<C3EffectBinary>& effect, RenderCamera* camera, int32_t pass,
                        const FullScreenDrawParameters* parameters);
