// Tests between two bounding volumes that each carry a Transform: collision and containment of agents.
#pragma once

struct BoundingBox;
struct Sphere;
struct Transform;

// Strict: touching spheres neither intersect nor contain.
bool SpheresIntersect(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb);
bool SphereContainsSphere(const Sphere& a, const Transform& ta, const Sphere& b, const Transform& tb);
// The sphere's centre in the box's frame against the box grown (or, for containment, shrunk) by the
// radius; bounds inclusive.
bool SphereIntersectsBox(const BoundingBox& box, const Transform& tbox, const Sphere& s, const Transform& ts);
bool BoxContainsSphere(const BoundingBox& box, const Transform& tbox, const Sphere& s, const Transform& ts);
// Every corner strictly nearer the centre than the radius.
bool SphereContainsBox(const Sphere& s, const Transform& ts, const BoundingBox& box, const Transform& tbox);
// B inside A: every corner of B, taken into A's frame, lies in A (inclusive).
bool BoxContainsBox(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);
// Separating-axis test of two oriented boxes; touching counts as intersecting.
bool BoxesIntersect(const BoundingBox& a, const Transform& ta, const BoundingBox& b, const Transform& tb);
