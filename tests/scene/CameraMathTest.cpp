// Camera math: cache flags and the camera list, projection and view matrices, frustum planes, culling of
// points, spheres and boxes, frustum corners, screen and world mapping and the pixel scale. Expected
// values are worked out by hand from the view angle v = fov x 0.75 degrees and h = v x aspect.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/BoundingBox.h"
#include "foundation/Sphere.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "tests/app/BareGameWindow.h"

namespace {

constexpr float kTol = 1e-4f;
// fov 80 gives v = 60 degrees; with aspect 2, h = 120 degrees.
constexpr float kFov60 = 80.0f;
constexpr float kTan30 = 0.5773503f;
constexpr float kTan60 = 1.7320508f;

void ExpectNear3(const Vector3& got, const Vector3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

class CameraMathTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        ResetRenderSurfaceMetrics();
        SetRenderDeviceSize(1280, 720);
    }
    void TearDown() override { ResetRenderSurfaceMetrics(); }

    // A camera looking along +z from the origin with v = 60 degrees, aspect 2, clips 1 and 101.
    static void Standard(Camera& camera) {
        camera.SetFOV(kFov60);
        camera.SetAspectRatio(2.0f);
        camera.SetNearClip(1.0f);
        camera.SetFarClip(101.0f);
    }
};

// A new camera joins the list as newest and has everything but its world transform dirty; each getter
// clears only its own flag; the invalidation of all cameras marks frustum and projection, not the view.
TEST_F(CameraMathTest, CacheFlagsAndTheCameraList) {
    const int32_t before = Camera::GetCameraList().GetCount();
    Camera::InvalidateAllCameras(); // whatever the list holds, nothing breaks
    auto first = std::make_unique<Camera>();
    Camera second;
    EXPECT_EQ(Camera::GetCameraList().GetCount(), before + 2);
    EXPECT_EQ(Camera::GetCameraList().GetHead(), &second);
    EXPECT_FALSE(second.IsWorldTransformDirty());
    EXPECT_TRUE(second.IsFrustumDirty() && second.IsViewDirty() && second.IsProjectionDirty());
    EXPECT_EQ(second.GetFOV(), -1.0f);
    EXPECT_EQ(second.GetNearClip(), -1.0f);

    second.GetProjectionMatrix();
    EXPECT_FALSE(second.IsProjectionDirty());
    EXPECT_TRUE(second.IsFrustumDirty() && second.IsViewDirty());
    second.GetViewMatrix();
    second.GetFrustum();
    EXPECT_FALSE(second.IsFrustumDirty() || second.IsViewDirty());

    Camera::InvalidateAllCameras();
    EXPECT_TRUE(second.IsFrustumDirty() && second.IsProjectionDirty());
    EXPECT_FALSE(second.IsViewDirty());
    EXPECT_TRUE(first->IsProjectionDirty());

    first.reset();
    EXPECT_EQ(Camera::GetCameraList().GetCount(), before + 1);
}

// Setters store only a changed value; NaN always counts as changed.
TEST_F(CameraMathTest, SettersCompareBeforeStoring) {
    Camera camera;
    camera.SetFOV(70.0f);
    camera.GetProjectionMatrix();
    camera.GetFrustum();
    camera.SetFOV(70.0f);
    EXPECT_FALSE(camera.IsProjectionDirty() || camera.IsFrustumDirty());
    camera.SetFOV(NAN);
    EXPECT_TRUE(std::isnan(camera.GetFOV()));
    EXPECT_TRUE(camera.IsProjectionDirty() && camera.IsFrustumDirty());
    camera.GetProjectionMatrix();
    camera.GetFrustum();
    camera.SetFOV(NAN);
    EXPECT_TRUE(camera.IsProjectionDirty() && camera.IsFrustumDirty());
}

// The perspective matrix for v = 60, aspect 2, clips 1 and 101; the view of a camera at (1, 2, 3)
// looking along +z maps a point 5 ahead to view-space (0, 0, -5).
TEST_F(CameraMathTest, PerspectiveAndViewMatrices) {
    Camera camera;
    Standard(camera);
    const Matrix4& p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p.m[1][1], 1.7320508f, kTol);
    EXPECT_NEAR(p.m[0][0], 0.8660254f, kTol);
    EXPECT_NEAR(p.m[2][2], -1.01f, kTol);
    EXPECT_NEAR(p.m[3][2], -1.01f, kTol);
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    // Depth 1 projects to 0 and depth 101 to 1.
    EXPECT_NEAR(camera.GetProjectedDepth(1.0f), 0.0f, kTol);
    EXPECT_NEAR(camera.GetProjectedDepth(101.0f), 1.0f, kTol);

    camera.SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
    const Matrix4& v = camera.GetViewMatrix();
    ExpectNear3(Vector3(1.0f, 2.0f, 8.0f) * v, Vector3(0.0f, 0.0f, -5.0f), "ahead");
    EXPECT_NEAR(v.m[0][0], -1.0f, kTol);
    EXPECT_NEAR(v.m[2][2], -1.0f, kTol);
    ExpectNear3(Vector3(v.m[3][0], v.m[3][1], v.m[3][2]), Vector3(1.0f, -2.0f, 3.0f), "translation row");
}

// Orthographic bounds are stored as given (top before bottom in the arguments); the side planes use
// their absolute values and the near and far planes the camera's clips.
TEST_F(CameraMathTest, OrthographicBoundsStoredAsGiven) {
    Camera camera;
    camera.SetNearClip(1.0f);
    camera.SetFarClip(100.0f);
    camera.SetOrthographic(-5.0f, 5.0f, 3.0f, -3.0f, 0.0f, 10.0f);
    EXPECT_EQ(camera.GetOrthoTop(), 3.0f);
    EXPECT_EQ(camera.GetOrthoBottom(), -3.0f);
    EXPECT_EQ(camera.GetOrthoLeft(), -5.0f);
    EXPECT_EQ(camera.GetOrthoRight(), 5.0f);
    const Matrix4& p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p.m[0][0], 0.2f, kTol);
    EXPECT_NEAR(p.m[1][1], 1.0f / 3.0f, kTol);
    EXPECT_NEAR(p.m[2][2], -0.1f, kTol);
    EXPECT_NEAR(p.m[3][2], 0.0f, kTol);

    struct Case {
        const char* name;
        Vector3 normal;
        float distance;
    };
    const Case cases[] = {
        {"near", {0, 0, 1}, -1}, {"left", {-1, 0, 0}, 5},  {"right", {1, 0, 0}, 5},
        {"top", {0, -1, 0}, 3},  {"bottom", {0, 1, 0}, 3}, {"far", {0, 0, -1}, 100},
    };
    const CameraPlane* const planes = camera.GetFrustum();
    for (int i = 0; i < Camera::kPlaneCount; ++i) {
        ExpectNear3(planes[i].mNormal, cases[i].normal, cases[i].name);
        EXPECT_NEAR(planes[i].mDistance, cases[i].distance, kTol) << cases[i].name;
    }
}

// The perspective frustum uses h = v x aspect: with v = 60 and aspect 2 the side planes lean by 60
// degrees, while the view-space corners use a half width of 2 tan(30) at unit depth.
TEST_F(CameraMathTest, FrustumPlanesAndCorners) {
    Camera camera;
    Standard(camera);
    const CameraPlane* const planes = camera.GetFrustum();
    ExpectNear3(planes[Camera::ePlane_Left].mNormal, Vector3(-0.5f, 0.0f, 0.8660254f), "left");
    ExpectNear3(planes[Camera::ePlane_Right].mNormal, Vector3(0.5f, 0.0f, 0.8660254f), "right");
    ExpectNear3(planes[Camera::ePlane_Top].mNormal, Vector3(0.0f, -0.8660254f, 0.5f), "top");
    ExpectNear3(planes[Camera::ePlane_Bottom].mNormal, Vector3(0.0f, 0.8660254f, 0.5f), "bottom");

    Vector3 corners[Camera::kFrustumCornerCount];
    camera.GetViewFrustumCorners(corners, 0.0f, 0.0f); // equal limits: the camera's own clips
    ExpectNear3(corners[0], Vector3(-2.0f * kTan30, -kTan30, -1.0f), "near bottom left");
    ExpectNear3(corners[6], Vector3(202.0f * kTan30, 101.0f * kTan30, -101.0f), "far top right");

    // A camera at (0, 0, 10) looking along +z: the world corners lie at depth 11 and 111.
    camera.SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
    camera.GetFrustumCorners(corners);
    EXPECT_NEAR(corners[0].z, 11.0f, 1e-3f);
    EXPECT_NEAR(corners[4].z, 111.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(corners[0].x), 2.0f * kTan30, 1e-3f);
    EXPECT_NEAR(std::fabs(corners[0].y), kTan30, 1e-3f);
}

// Culling: a box behind the camera, a box lying on the near plane, boxes across and inside, spheres and
// points.
TEST_F(CameraMathTest, VisibilityTable) {
    Camera camera;
    Standard(camera);
    const Transform here;
    const Vector3 one(1.0f, 1.0f, 1.0f);
    struct Case {
        const char* name;
        BoundingBox box;
        bool visible;
        bool inside;
    };
    const Case cases[] = {
        {"behind", {{-1, -1, -10}, {1, 1, -9}}, false, false},
        {"flat on the near plane", {{-0.1f, -0.1f, 1}, {0.1f, 0.1f, 1}}, false, true},
        {"across the near plane", {{-0.1f, -0.1f, 0}, {0.1f, 0.1f, 2}}, true, false},
        {"well inside", {{-1, -1, 10}, {1, 1, 12}}, true, true},
        {"beyond the far plane", {{-1, -1, 102}, {1, 1, 110}}, false, false},
    };
    for (const Case& c : cases) {
        camera.SetCullObjects(false);
        EXPECT_TRUE(camera.IsBoundingBoxVisible(c.box, here, one)) << c.name << " (culling off)";
        camera.SetCullObjects(true);
        EXPECT_EQ(camera.IsBoundingBoxVisible(c.box, here, one), c.visible) << c.name;
        EXPECT_EQ(camera.IsBoundingBoxInside(c.box, here, one), c.inside) << c.name;
    }
    // The transform and scale place the box: a unit box at the camera, 20 ahead, across the far plane
    // (at 101), or scaled past the sides.
    const BoundingBox unit({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(camera.IsBoundingBoxVisible(unit, here, one));
    EXPECT_TRUE(camera.IsBoundingBoxInside(unit, Transform(Quaternion(), Vector3(0, 0, 20)), one));
    EXPECT_FALSE(camera.IsBoundingBoxInside(unit, Transform(Quaternion(), Vector3(0, 0, 101)), one));
    EXPECT_FALSE(camera.IsBoundingBoxInside(unit, Transform(Quaternion(), Vector3(0, 0, 20)), one * 400.0f));

    // A sphere 2 behind the camera reaches the near plane (at 1) with radius 3, not with 2.9; the
    // largest scale component scales the radius.
    EXPECT_TRUE(camera.IsSphereVisible(Sphere({0, 0, -2}, 3.0f), here, one));
    EXPECT_FALSE(camera.IsSphereVisible(Sphere({0, 0, -2}, 2.9f), here, one));
    EXPECT_TRUE(camera.IsSphereVisible(Sphere({0, 0, -2}, 1.0f), here, Vector3(1, 3, 1)));
    EXPECT_TRUE(camera.IsPointVisible({0, 0, 1}));
    EXPECT_FALSE(camera.IsPointVisible({0, 0, 0.5f}));
    // 10 ahead the half height is 10 tan(30) = 5.77.
    EXPECT_TRUE(camera.IsPointVisible({0, 5.7f, 10}));
    EXPECT_FALSE(camera.IsPointVisible({0, 5.8f, 10}));
}

// Pixel scale: tan(h/2) x depth x 0.2 with h = 120 degrees, the depth clamped or raised as asked.
TEST_F(CameraMathTest, PixelScaleTable) {
    Camera camera;
    Standard(camera);
    struct Case {
        const char* name;
        float depth;
        float maxDepth;
        float minDepth;
        float clamped;
    };
    const Case cases[] = {
        {"no limits", 0.5f, 0, 0, kTan60 * 0.5f * 0.2f},
        {"near depth raised", 0.5f, 0, 2, kTan60 * 2.0f * 0.2f},
        {"far depth held", 50.0f, 20, 1, kTan60 * 20.0f * 0.2f},
        {"behind, held with its sign", -50.0f, 20, 1, -kTan60 * 20.0f * 0.2f},
        {"behind, raised with its sign", -0.5f, 20, 1, -kTan60 * 1.0f * 0.2f},
        {"within limits", 10.0f, 20, 1, kTan60 * 10.0f * 0.2f},
    };
    for (const Case& c : cases) {
        const Vector3 p(0.0f, 0.0f, c.depth);
        EXPECT_NEAR(camera.GetPixelScaleClamped(p, c.maxDepth, c.minDepth), c.clamped, kTol) << c.name;
        EXPECT_NEAR(camera.GetPixelScale(p), kTan60 * c.depth * 0.2f, kTol) << c.name;
    }
    EXPECT_NEAR(camera.GetPixelScaleMinDepth(Vector3(0, 0, -0.5f), 2.0f), kTan60 * 2.0f * 0.2f, kTol);
    EXPECT_NEAR(camera.GetPixelScaleMinDepth(Vector3(0, 0, -5.0f), 2.0f), kTan60 * 5.0f * 0.2f, kTol);
    // 1280 pixels wide: one unit spans 10 pixels at 640 / (10 tan 60).
    EXPECT_NEAR(camera.GetDepthForPixelSize(10), 640.0f / (10.0f * kTan60), 1e-3f);
}

// Screen and world at the corners of a 1280 x 720 viewport, for a camera agent at (1, 2, 3) looking
// along +z with v = 60: f = 360 / tan(30) = 623.54 pixels, so at depth 10 the corners lie
// 10 x 640 / f = 10.264 to the side and 10 tan(30) = 5.7735 up or down; +x is the left of the screen.
TEST_F(CameraMathTest, ScreenToWorldAtTheCorners) {
    std::unique_ptr<Agent> agent(Agent::Create(String("cam"), nullptr));
    ASSERT_NE(agent, nullptr);
    agent->GetNode()->SetWorldPosition(Vector3(1.0f, 2.0f, 3.0f));
    Camera* const camera = agent->GetNode()->GetObjData<Camera>(Symbol(), true);
    ASSERT_NE(camera, nullptr);
    camera->SetAgent(agent.get());
    Standard(*camera);
    EXPECT_EQ(agent->GetActiveCamera(), nullptr); // no scene: no active camera
    constexpr float kSide = 10.264004f;
    constexpr float kUp = 5.7735027f;
    struct Case {
        const char* name;
        float lx, ly;
        Vector3 world;
    };
    const Case cases[] = {
        {"top left", 0, 0, {1 + kSide, 2 + kUp, 13}},
        {"top right", 1, 0, {1 - kSide, 2 + kUp, 13}},
        {"bottom left", 0, 1, {1 + kSide, 2 - kUp, 13}},
        {"bottom right", 1, 1, {1 - kSide, 2 - kUp, 13}},
        {"centre", 0.5f, 0.5f, {1, 2, 13}},
    };
    for (const Case& c : cases) {
        ExpectNear3(camera->ScreenPosToWorldPos(c.lx, c.ly, 10.0f), c.world, c.name);
        ExpectNear3(camera->WorldPosToScreenPos(c.world), Vector3(c.lx, c.ly, 10.0f), c.name);
    }
    // A point left of the centre (local +x) has a logical x below one half; a point in the camera's
    // plane takes the depth -0.000001.
    EXPECT_LT(camera->WorldPosToScreenPos(Vector3(2.0f, 2.0f, 5.0f)).x, 0.5f);
    EXPECT_EQ(camera->WorldPosToScreenPos(Vector3(1.0f, 2.0f, 3.0f)).z, -9.99999997e-07f);
    // Without a game window the checked forms answer their fall-backs.
    EXPECT_TRUE(camera->GetScreenPos(Vector3(1, 2, 13)) == Vector3());
    EXPECT_TRUE(camera->PixelPosToWorldPos(0, 0, 10.0f) == Vector3());
    EXPECT_TRUE(camera->ScreenPosToWorldDir(0, 0) == Vector3(0, 0, 1));
}

// Pixel directions: clamped to the viewport, taken off the letterbox offset for window pixels.
TEST_F(CameraMathTest, PixelDirectionsAndLetterbox) {
    cvtest::BareGameWindow window;
    Camera camera;
    Standard(camera);
    // (-20, 5000) looks through pixel (0, 720): local (640, -360, 623.54) over its length 963.33.
    ExpectNear3(camera.ScreenPosToWorldDir(-20, 5000), Vector3(0.6643622f, -0.3737037f, 0.6472752f),
                "clamped");
    ExpectNear3(camera.ScreenPosToWorldDir(640, 360), Vector3(0, 0, 1), "centre");
    ExpectNear3(camera.PixelPosToWorldPos(0, 0, 10.0f), Vector3(10.264004f, 5.7735027f, 10.0f), "pixel");
    ExpectNear3(camera.PixelPosToNearPlanePos(640, 360), Vector3(0, 0, 1), "near plane");

    // A 1280 x 840 device with the 16:9 lock draws 1280 x 720 from y = 60.
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1280, 840);
    ExpectNear3(camera.WindowPosToWorldDir(100, 160), camera.ScreenPosToWorldDir(100, 100), "letterbox");
    EXPECT_TRUE(WindowToViewportPos(Vector2(100.0f, 160.0f)) == Vector2(100.0f, 100.0f));
    // Window positions at the ends of the int range look through the nearest viewport edges: pixel
    // (1280, 0), local (-640, 360, 623.54).
    ExpectNear3(camera.WindowPosToWorldDir(2147483647, -2147483647 - 1),
                Vector3(-0.6643622f, 0.3737037f, 0.6472752f), "far outside");

    SetAspectRatioLock(false);
    SetRenderDeviceSize(800, 600);
    EXPECT_TRUE(LogicalToScreenPos(Vector2(1.5f, -0.2f)) == Vector2(800.0f, 0.0f));
    EXPECT_TRUE(LogicalToScreenPos(Vector2(NAN, 0.5f)) == Vector2(0.0f, 300.0f));
    SetRenderDeviceSize(0, 0);
    EXPECT_TRUE(camera.ScreenPosToWorldDir(5, 5) == Vector3(0, 0, 1));
    EXPECT_TRUE(camera.PixelPosToWorldPos(5, 5, 3.0f) == Vector3(0, 0, 1));
}

// With no aspect of its own the camera follows the viewport, but only after the invalidation.
TEST_F(CameraMathTest, ViewportAspectAfterInvalidation) {
    Camera camera;
    camera.SetFOV(kFov60);
    camera.SetNearClip(1.0f);
    camera.SetFarClip(101.0f);
    EXPECT_NEAR(camera.GetProjectionMatrix().m[0][0], kTan60 * 9.0f / 16.0f, kTol);
    SetRenderDeviceSize(1000, 1000);
    EXPECT_NEAR(camera.GetProjectionMatrix().m[0][0], kTan60 * 9.0f / 16.0f, kTol);
    Camera::InvalidateAllCameras();
    EXPECT_NEAR(camera.GetProjectionMatrix().m[0][0], kTan60, kTol);
}

// A bound camera follows its node: moving the node marks the camera, and placing the camera moves the
// node; a free camera keeps its own transform.
TEST_F(CameraMathTest, PlacementOfBoundAndFreeCameras) {
    std::unique_ptr<Agent> agent(Agent::Create(String("mover"), nullptr));
    ASSERT_NE(agent, nullptr);
    Camera* const camera = agent->GetNode()->GetObjData<Camera>(Symbol(), true);
    camera->SetAgent(agent.get());
    EXPECT_TRUE(camera->IsWorldTransformDirty());
    camera->GetWorldTransform();
    camera->GetViewMatrix();
    agent->GetNode()->SetWorldPosition(Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_TRUE(camera->IsWorldTransformDirty() && camera->IsViewDirty());
    EXPECT_TRUE(camera->GetWorldTransform().mTrans == Vector3(4.0f, 0.0f, 0.0f));
    camera->SetPositionAndLookAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
    ExpectNear3(camera->GetWorldTransform().mRot.Rotate(Vector3(0, 0, 1)), Vector3(1, 0, 0), "bound looks");
    EXPECT_TRUE(agent->GetNode()->GetGlobalTransform().mTrans == Vector3());

    Camera free;
    free.SetPositionAndLookAt(Vector3(0, 0, 5), Vector3(0, 0, -5));
    ExpectNear3(free.GetWorldTransform().mRot.Rotate(Vector3(0, 0, 1)), Vector3(0, 0, -1), "free looks");
    const Quaternion kept = free.GetWorldTransform().mRot;
    free.LookAt(Vector3(0, 0, 5)); // its own position: the rotation stays
    EXPECT_TRUE(free.GetWorldTransform().mRot == kept);
}

} // namespace
