// Small vector helpers of the navigation code.
#pragma once
#include <cmath>

#include "foundation/Vector.h"

// The length of v, or 1 when v is too short to divide by (its squared length below 1e-20): dividing by it
// leaves such a vector as it is, as Vector3::Normalize does.
inline float SafeLength(const Vector3& v) {
    const float s = v.LengthSquared();
    return s - 1e-20f >= 0.0f ? std::sqrt(s) : 1.0f;
}
