// Camera screen and world mapping: world points to logical screen positions and back, pixel directions
// and the pixel scale. In camera space +z is ahead, +y up and +x towards the left edge of the screen.
#include <algorithm>
#include <cmath>

#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScalarMath.h"
#include "scene/Camera.h"

namespace {

// Converts between world points, logical screen positions (0 to 1 across the viewport), viewport
// pixels and window pixels, and measures how large things appear at a depth. World points pass
// through camera space, where the focal length in pixels links an offset at some depth to an
// offset from the screen centre; the way back runs the same steps in reverse. The viewport size is
// read again on each call, so a depth or position is tied to the size at that moment. The pixel
// scale functions share one formula and differ in how they treat the point's depth.
struct ViewportSize {
    int32_t w = 0;
    int32_t h = 0;
    bool IsEmpty() const { return w == 0 || h == 0; }
};

ViewportSize CurrentViewport() {
    ViewportSize size;
    GetRenderViewportSize(size.w, size.h);
    return size;
}

const Vector3 kStraightAhead(0.0f, 0.0f, 1.0f);

// Below 0 or NaN becomes 0, 1 or more becomes 1.
float ClampUnit(float value) {
    // Written as a negated test because a NaN fails each comparison; value <= 0 would let it
    // through.
    if (!(value > 0.0f))
        return 0.0f;
    return value >= 1.0f ? 1.0f : value;
}

} // namespace

float Camera::FocalLength(int32_t height) const {
    // The depth, in pixel units, at which one camera unit covers one pixel: height 1080 and a
    // vertical angle of 90 degrees give 540.
    return (static_cast<float>(height) * 0.5f) / std::tan(VerticalAngle() * 0.5f);
}

Vector3 Camera::WorldPosToScreenPos(const Vector3& point) {
    const Vector3 local = AgentNodeTransform().ToLocal(point);
    const float depth = local.z == 0.0f ? kDepthInCameraPlane : local.z;
    const ViewportSize vp = CurrentViewport();
    const float w = static_cast<float>(vp.w), h = static_cast<float>(vp.h);
    const float f = FocalLength(vp.h);
    // Offsets are subtracted because +x points left and +y up, while screen positions grow right
    // and down. At 1920 x 1080 with f = 540, the local point (1, 0, 2) lands at 960 - 270 = 690
    // pixels, or 0.359.
    return Vector3((w * 0.5f - local.x * f / depth) / w, (h * 0.5f - local.y * f / depth) / h, depth);
}

Vector3 Camera::GetScreenPos(const Vector3& point) {
    if (!GameWindow::Get())
        return Vector3();
    return WorldPosToScreenPos(point);
}

Vector3 Camera::ScreenPosToWorldPos(float logicalX, float logicalY, float depth) {
    const ViewportSize vp = CurrentViewport();
    const float w = static_cast<float>(vp.w), h = static_cast<float>(vp.h);
    // Undoes WorldPosToScreenPos: pixel 690 is 270 from the centre, and 270 * 2 / 540 returns x =
    // 1. The depth is measured along the forward axis, not along the ray.
    const float s = depth / FocalLength(vp.h);
    const Vector3 local((w * 0.5f - w * logicalX) * s, (h * 0.5f - h * logicalY) * s, depth);
    return AgentNodeTransform().ToWorld(local);
}

Vector3 Camera::PixelPosToWorldPos(int32_t x, int32_t y, float depth) {
    if (!GameWindow::Get())
        return Vector3();
    const ViewportSize vp = CurrentViewport();
    // Without a height the focal length is 0 and the scale below would divide by it.
    if (vp.IsEmpty())
        return kStraightAhead;
    const float s = depth / FocalLength(vp.h);
    const Vector3 local((static_cast<float>(vp.w) * 0.5f - static_cast<float>(x)) * s,
                        (static_cast<float>(vp.h) * 0.5f - static_cast<float>(y)) * s, depth);
    return WorldTransform().ToWorld(local);
}

Vector3 Camera::PixelPosToNearPlanePos(int32_t x, int32_t y) {
    return PixelPosToWorldPos(x, y, mNearClip);
}

Vector3 Camera::ScreenPosToWorldDir(int32_t x, int32_t y) {
    if (!GameWindow::Get())
        return kStraightAhead;
    const ViewportSize vp = CurrentViewport();
    if (vp.IsEmpty())
        return kStraightAhead;
    // Both ends are allowed, so x = 2500 on a 1920 wide viewport becomes 1920, its right edge.
    x = std::clamp(x, 0, vp.w);
    y = std::clamp(y, 0, vp.h);
    const Vector3 local(static_cast<float>(vp.w) * 0.5f - static_cast<float>(x),
                        static_cast<float>(vp.h) * 0.5f - static_cast<float>(y), FocalLength(vp.h));
    const Vector3 dir = WorldTransform().mRot.Rotate(local);
    return dir / dir.Length();
}

Vector3 Camera::WindowPosToWorldDir(int32_t x, int32_t y) {
    if (!GameWindow::Get())
        return kStraightAhead;
    const Vector2 viewport = WindowToViewportPos(Vector2(static_cast<float>(x), static_cast<float>(y)));
    // A position far outside the window (past the float-to-int range) looks through the nearest edge.
    return ScreenPosToWorldDir(TruncateClampedToInt32(viewport.x), TruncateClampedToInt32(viewport.y));
}

float Camera::LocalDepth(const Vector3& point) {
    return WorldTransform().ToLocal(point).z;
}

float Camera::PixelScaleAtDepth(float depth) const {
    // h * 0.5 spans half the view's width, so the scale grows in step with the depth and takes its
    // sign: a point behind the camera gives a negative scale.
    float h = 0.0f;
    float v = 0.0f;
    GetFOVRadians(h, v);
    return std::tan(h * 0.5f) * depth * kPixelScaleFactor;
}

float Camera::GetPixelScale(const Vector3& point) {
    return PixelScaleAtDepth(LocalDepth(point));
}

float Camera::GetPixelScaleMinDepth(const Vector3& point, float minDepth) {
    // The distance counts the same ahead and behind: a depth of -3 with a minimum of 5 is measured
    // at 5.
    return PixelScaleAtDepth(std::max(std::fabs(LocalDepth(point)), minDepth));
}

float Camera::GetPixelScaleClamped(const Vector3& point, float maxDepth, float minDepth) {
    // Limits apply to the size of the depth and keep its sign, and a limit of 0 is switched off:
    // -50 with a maximum of 20 becomes -20. Both tests look at the original depth, so with depth
    // 4, maximum 3 and minimum 6 the later one wins and gives 6.
    const float z = LocalDepth(point);
    const float sign = z < 0.0f ? -1.0f : 1.0f;
    float d = z;
    if (maxDepth != 0.0f && std::fabs(z) > maxDepth)
        d = sign * maxDepth;
    if (minDepth != 0.0f && minDepth > std::fabs(z))
        d = sign * minDepth;
    return PixelScaleAtDepth(d);
}

float Camera::GetDepthForPixelSize(int32_t pixels) const {
    const ViewportSize vp = CurrentViewport();
    float h = 0.0f;
    float v = 0.0f;
    GetFOVRadians(h, v);
    // Solves for the depth at which one world unit spans the given pixels: width 1920, h = 90
    // degrees and 96 pixels give 960 / 96 = 10. The pixel count must not be 0.
    return (static_cast<float>(vp.w) * 0.5f) / (static_cast<float>(pixels) * std::tan(h * 0.5f));
}

Vector2 WindowToViewportPos(const Vector2& windowPos) {
    // Window positions count from the window's corner, viewport ones from the render area's: with
    // an offset of 240, window x 960 is viewport x 720.
    const IntPoint offset = GetRenderViewportOffset();
    return Vector2(windowPos.x - static_cast<float>(offset.x), windowPos.y - static_cast<float>(offset.y));
}

Vector2 LogicalToScreenPos(const Vector2& logicalPos) {
    const ViewportSize vp = CurrentViewport();
    return Vector2(ClampUnit(logicalPos.x) * static_cast<float>(vp.w),
                   ClampUnit(logicalPos.y) * static_cast<float>(vp.h));
}
