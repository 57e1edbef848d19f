// Sphere: a bounding sphere (a radius of exactly 0 marks it empty), merging, containment and the cone test.
#pragma once
#include "foundation/Vector.h"

struct Sphere {
    Vector3 mCenter;
    float mRadius = 0.0f;

    Sphere() = default;
    constexpr Sphere(const Vector3& center, float radius) : mCenter(center), mRadius(radius) {}

    // Grows this to enclose both; an empty sphere takes the other, an empty other changes nothing.
    void Merge(const Sphere& other);
    // An empty other is always contained. Both tests allow a relative slack of 1e-4 on the radius.
    bool Contains(const Sphere& other) const;
    // The cone from apex along the unit axis, `height` long, with `cosine` the cosine of its half angle.
    bool IntersectsCone(const Vector3& apex, const Vector3& axis, float height, float cosine) const;
};
