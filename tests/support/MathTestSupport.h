// Math for tests: near-equality checks of the engine's math types, element by element, and rotations
// built from an axis and an angle.
#pragma once
#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cvtest {

// The rotation by `angle` radians about a unit axis.
inline Quaternion AxisAngle(const Vector3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

inline void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectNear(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

inline void ExpectNear(const Color& a, const Color& b, float eps) {
    EXPECT_NEAR(a.r, b.r, eps);
    EXPECT_NEAR(a.g, b.g, eps);
    EXPECT_NEAR(a.b, b.b, eps);
    EXPECT_NEAR(a.a, b.a, eps);
}

// `what` names the matrix in the report.
inline void ExpectNear(const Matrix4& a, const Matrix4& b, float eps, const char* what = "") {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << what << " at [" << r << "][" << c << "]";
}

} // namespace cvtest
