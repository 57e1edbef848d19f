// Slerp's body, inline: the free Slerp is this, and key sampling, which slerps every bone of every
// animation each frame, calls it without the call.
#pragma once
#include <cmath>
#include <cstring>

#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"

namespace slerp_detail {

// The interpolation's angle and sines, as polynomials: the arc between two unit rotations lies within
// a quarter turn once the shorter way is taken, where these are as close as float arithmetic allows,
// without the library's range reduction and calls. Each polynomial is p(x) = x + x^3 P(x^2), P
// interpolating (f(x) - x) / x^3 at the Chebyshev nodes of its range of x^2 (relative error in exact
// arithmetic: arc sine below 1e-9, sine below 1.1e-10).
inline constexpr float kArcSineTerms[] = {0.166666663f,  0.0750009454f, 0.0445994015f,
                                          0.0311006628f, 0.0171492383f, 0.0336908473f}; // x in [0, 1/2]
inline constexpr float kSineTerms[] = {-0.166666667f, 0.00833333277f, -0.000198410866f, 2.75364635e-06f,
                                       -2.40801902e-08f}; // x in [0, pi/2]
// Below this a cosine's angle comes from asin x directly, above it from the half angle.
inline constexpr float kHalfAngleFrom = 0.5f;

typedef float SineLanes __attribute__((vector_size(16)));

// asin x for x in [0, 1/2].
inline float ArcSineSmall(float x) {
    const float z = x * x;
    float p = kArcSineTerms[5];
    for (int i = 4; i >= 0; --i)
        p = p * z + kArcSineTerms[i];
    return x + x * z * p;
}

// acos d for d in [0, 1]: pi/2 - asin d up to 1/2, then 2 asin sqrt((1 - d) / 2), whose 1 - d is exact.
inline float ArcCosineOfDot(float d) {
    if (d <= kHalfAngleFrom)
        return kHalfPi - ArcSineSmall(d);
    return 2.0f * ArcSineSmall(std::sqrt((1.0f - d) * 0.5f));
}

// sin of each lane, every lane within [0, pi/2].
inline SineLanes SinesOfQuarterTurns(const SineLanes& x) {
    const SineLanes z = x * x;
    SineLanes p = SineLanes{} + kSineTerms[4];
    for (int i = 3; i >= 0; --i)
        p = p * z + kSineTerms[i];
    return x + x * z * p;
}

} // namespace slerp_detail

// What Slerp(out, from, to, t) writes. The rotations are handled as four-float vectors: the dot product
// sums its pairs (x, z) and (y, w) first.
[[gnu::always_inline]] inline Quaternion SlerpedRotation(const Quaternion& from, const Quaternion& to,
                                                         float t) {
    using slerp_detail::SineLanes;
    static_assert(sizeof(Quaternion) == sizeof(SineLanes), "a rotation is four floats");
    SineLanes a, b;
    std::memcpy(&a, &from, sizeof(a));
    std::memcpy(&b, &to, sizeof(b));
    const SineLanes products = a * b;
    float d = (products[0] + products[2]) + (products[1] + products[3]);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    float k0 = 1.0f - t;
    float k1 = t;
    if (1.0f - d > 1e-6f) {
        if (t >= 0.0f && t <= 1.0f) {
            // The three angles lie within [0, pi/2]: the sines of all three in one pass. At t = 0 and
            // t = 1 one angle is 0 and the other the whole arc, so the weights are exactly 1 and 0.
            const float theta = slerp_detail::ArcCosineOfDot(d);
            const SineLanes s =
                slerp_detail::SinesOfQuarterTurns(SineLanes{theta, (1.0f - t) * theta, t * theta, theta});
            k0 = s[1] / s[0];
            k1 = s[2] / s[0];
        } else {
            // Extrapolating (or a NaN t) takes angles past a quarter turn: the library's functions.
            const float theta = std::acos(d);
            const float s = std::sin(theta);
            k0 = std::sin((1.0f - t) * theta) / s;
            k1 = std::sin(t * theta) / s;
        }
    }
    const SineLanes blended = a * k0 + b * k1;
    return {blended[0], blended[1], blended[2], blended[3]};
}
