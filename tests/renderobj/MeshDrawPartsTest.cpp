// The parts of a mesh's draw that stand alone: the motion-blur jump test, culling by planes, sphere and
// box, and the renderer's cartoon outline values.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/BoundingBox.h"
#include "foundation/Sphere.h"
#include "render/effects/PostEffectInputs.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "scene/Camera.h"

namespace cvtest {
namespace {

// The rotation test compares the cosine between the directions with the threshold in radians.
TEST(MeshMotionBlur, JumpTests) {
    const Camera* const a = reinterpret_cast<const Camera*>(0x10);
    const Camera* const b = reinterpret_cast<const Camera*>(0x20);
    struct Case {
        const char* what;
        Vector3 previousDirection, direction;
        Vector3 previousPosition, position;
        bool movement, rotation;
        const Camera* previousCamera;
        bool jump;
    };
    const Vector3 z(0.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"same view", z, z, {}, {}, true, true, a, false},
        {"another camera", z, z, {}, {}, false, false, b, true},
        {"no camera before", z, z, {}, {}, false, false, nullptr, true},
        {"right angle", z, Vector3(1.0f, 0.0f, 0.0f), {}, {}, false, true, a, true},
        {"half turn", z, Vector3(0.0f, 0.0f, -1.0f), {}, {}, false, true, a, false},
        {"right angle without the rotation test",
         z,
         Vector3(1.0f, 0.0f, 0.0f),
         {},
         {},
         false,
         false,
         a,
         false},
        {"moved past the threshold", z, z, {}, Vector3(0.0f, 2.5f, 0.0f), true, false, a, true},
        {"moved within the threshold", z, z, {}, Vector3(0.0f, 1.5f, 0.0f), true, false, a, false},
    };
    for (const Case& c : cases) {
        MotionBlurView previous;
        previous.mpCamera = c.previousCamera;
        previous.mDirection = c.previousDirection;
        previous.mPosition = c.previousPosition;
        MotionBlurView current;
        current.mpCamera = a;
        current.mDirection = c.direction;
        current.mPosition = c.position;
        current.mbMovementTest = c.movement;
        current.mMovementThreshold = 2.0f;
        current.mbRotationTest = c.rotation;
        current.mRotationThresholdDegrees = 10.0f;
        EXPECT_EQ(IsMotionBlurJump(previous, current), c.jump) << c.what;
    }
}

// A box whose scaled corners all lie on or beyond one plane is culled; one corner strictly inside keeps
// it, whichever corner it is; the sphere test is skipped for scales above one.
TEST(MeshCulling, PlanesSphereAndBox) {
    CameraPlane planes[6];
    for (CameraPlane& p : planes) {
        p.mNormal = Vector3(0.0f, 1.0f, 0.0f);
        p.mDistance = 100.0f;
    }
    // Inside: y > 0.
    planes[0].mDistance = 0.0f;
    const BoundingBox below(Vector3(-1.0f, -2.0f, -1.0f), Vector3(1.0f, 0.0f, 1.0f));
    const BoundingBox across(Vector3(-1.0f, -2.0f, -1.0f), Vector3(1.0f, 0.5f, 1.0f));
    const Sphere farBelow{Vector3(0.0f, -5.0f, 0.0f), 1.0f};
    const Sphere near{Vector3(0.0f, 0.0f, 0.0f), 1.0f};
    const Vector3 one(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(IsMeshCulled(planes, near, below, one, false)) << "corners on the plane";
    EXPECT_FALSE(IsMeshCulled(planes, near, across, one, false));
    EXPECT_TRUE(IsMeshCulled(planes, farBelow, across, one, false)) << "the sphere decides";
    EXPECT_FALSE(IsMeshCulled(planes, farBelow, across, one, true)) << "sphere skipped";
    EXPECT_FALSE(IsMeshCulled(planes, near, below, Vector3(1.0f, -1.0f, 1.0f), true))
        << "the flipped box lies above";

    // A slanted plane that one corner alone can pass: (max x, min y, max z) of the box scaled per axis.
    const BoundingBox cube(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    const Vector3 scale(2.0f, 1.0f, 0.5f);
    planes[0].mNormal = Vector3(1.0f, -1.0f, 1.0f);
    const struct {
        float distance;
        Vector3 scale;
        bool culled;
    } slanted[] = {{-2.0f, one, false},   // that corner 3 - 2 above the plane, the others at most -1
                   {-3.0f, one, true},    // that corner on the plane
                   {-3.0f, scale, false}, // scaled: that corner 2 + 1 + 0.5 = 3.5, the next 2.5
                   {-3.5f, scale, true}};
    for (const auto& c : slanted) {
        planes[0].mDistance = c.distance;
        EXPECT_EQ(IsMeshCulled(planes, near, cube, c.scale, true), c.culled) << c.distance;
    }
}

// A render viewport one pixel wide halves to zero: the outline values stay finite.
TEST(MeshCartoon, OnePixelViewportIsGuarded) {
    WriteCartoonOutlineParameters(0.5f, 0.5f, 2.0f, 1, 4.0f);
    const PostEffectFrameValues& post = GetPostEffectFrameValues();
    EXPECT_TRUE(std::isfinite(post.mOutlineDistFader));
    EXPECT_TRUE(std::isfinite(post.mOutlineDistFaderColors));
    // k = 1024 / 1, a = 10 x (1 - 0.5 + 0.01) x 2 = 10.2.
    EXPECT_FLOAT_EQ(post.mOutlineDistFader, 1.0f / (1024.0f * 10.2f));
    EXPECT_FLOAT_EQ(post.mCartoonNearZ, 2.5f);
    EXPECT_FLOAT_EQ(post.mCartoonFarZ, 5.5f);
    WriteCartoonOutlineParameters(0.5f, 0.5f, 2.0f, 800, 1.0f);
    EXPECT_FLOAT_EQ(post.mOutlineDistFader, 1.0f / (1024.0f / 400.0f * 10.2f));
    EXPECT_FLOAT_EQ(post.mCartoonNearZ, 0.01f);
}

} // namespace
} // namespace cvtest
