// LightType: the kind of a light agent's light ("Light Type"), one 32-bit value (the eLightType_ values of
// the renderer's light view) with its type description and its reading from text.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class String;

struct LightType {
    int32_t mLightType = 0;
    bool operator==(const LightType&) const = default;

    // Compares the text with the light kinds' names without regard to case: "Directional" (0), "Point
    // Light" (1), "Local Ambient Light" (2), "Directional casting shadows" (3), "Directional scene shadows"
    // (9), "Point casting shadows" (4), "Spot Light" (5), "Spot Light Multiply" (6), "Point Light Simple"
    // (7), "Local Ambient Falloff" (8). The value names of 3 and 4 ("Directional shadows", "Point
    // shadows") are not among them; nothing writes a light kind as text. On a match stores the value
    // and answers true; otherwise leaves `out` and answers false.
    static bool FromString(int32_t& out, const String& text);
};

template <> MetaClassDescription* GetMetaClassDescription<LightType>();
