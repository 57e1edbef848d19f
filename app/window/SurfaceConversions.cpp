// Conversions between window pixels, device pixels and fractions of the device: all of them need a
// game window and answer (0, 0) without one.
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScalarMath.h"

namespace {
// Converts by dividing by, or multiplying with, a size looked up at each call, so results follow a
// resize and nothing is cached here. The cursor query and the integer overload both end in
// NormalizedFromPixelF, which does the division and its own window check.
bool HasWindow() {
    return GameWindow::Get() != nullptr;
}
} // namespace

Vector2 NormalizedFromPixel(const IntPoint& pixel) {
    return NormalizedFromPixelF(Vector2(static_cast<float>(pixel.x), static_cast<float>(pixel.y)));
}

Vector2 NormalizedFromPixelF(const Vector2& pixel) {
    if (!HasWindow())
        return Vector2();
    const RenderSurfaceMetrics& m = GetRenderSurfaceMetrics();
    // On a 1024 x 768 device, pixel (512, 192) gives (0.5, 0.25). The divisor is the device and
    // not the viewport, so letterbox bars count as part of the range. Both device sides must be
    // non-zero for a finite result.
    return Vector2(pixel.x / static_cast<float>(m.mDeviceWidth),
                   pixel.y / static_cast<float>(m.mDeviceHeight));
}

IntPoint PixelFromNormalized(const Vector2& normalized) {
    if (!HasWindow())
        return IntPoint{};
    const RenderSurfaceMetrics& m = GetRenderSurfaceMetrics();
    return IntPoint{TruncateToInt32(normalized.x * static_cast<float>(m.mDeviceWidth)),
                    TruncateToInt32(normalized.y * static_cast<float>(m.mDeviceHeight))};
}

IntPoint ClientFromNormalized(const Vector2& normalized) {
    const GameWindow* const window = GameWindow::Get();
    if (!window)
        return IntPoint{};
    const Rect client = window->GetClientRect();
    // The client rectangle can differ in size from the device, so this is not interchangeable with
    // PixelFromNormalized. Half of an 801-pixel client width is 400.5, cut to 400.
    return IntPoint{TruncateToInt32(static_cast<float>(client.right - client.left) * normalized.x),
                    TruncateToInt32(static_cast<float>(client.bottom - client.top) * normalized.y)};
}

Vector2 GetNormalizedCursorPosition(int index) {
    const GameWindow* const window = GameWindow::Get();
    if (!window)
        return Vector2();
    return NormalizedFromPixel(window->GetCursorPosition(index));
}
