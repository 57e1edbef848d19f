// Texts driven by animation (a texture's name): an animated value's text replaces the current one only
// where the value contributes at least half. Main thread only.
#pragma once

#include "foundation/String.h"

class AnimationValueInterfaceBase;

// The share of a text animation from which its text is taken.
inline constexpr float kStringAnimationTakeover = 0.5f;

// `out` = the value's text at `time` (with full incoming weight) when its contribution is at least
// kStringAnimationTakeover, else `current`.
void SampleStringAnimatedValue(AnimationValueInterfaceBase& value, String& out, const String& current,
                               float time);
