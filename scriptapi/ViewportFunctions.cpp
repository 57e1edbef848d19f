// The viewport script functions of the engine family: positions converted between the game window, the
// render device (back buffer) and the letterboxed viewport, all as fractions 0 to 1 of the area they
// refer to (x to the right, y down), and the viewport's size in pixels. A conversion answers nil while
// no game window exists, and while a size it scales by or divides by is 0 (a minimised window) rather
// than numbers that are not finite.
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cmath>
#include <cstdint>

namespace {

struct PixelSize {
    int32_t w = 0;
    int32_t h = 0;
    bool IsEmpty() const { return w <= 0 || h <= 0; }
};

PixelSize WindowSize(const GameWindow& window) {
    const Rect client = window.GetClientRect();
    return PixelSize{client.right - client.left, client.bottom - client.top};
}
PixelSize DeviceSize() {
    PixelSize size;
    GetRenderDeviceSize(size.w, size.h);
    return size;
}
PixelSize ViewportSize() {
    PixelSize size;
    GetRenderViewportSize(size.w, size.h);
    return size;
}

// Whole pixels of the fraction of a size, truncated toward zero in single precision. They stay a float: a
// position far outside the area (a script's fraction is not bounded) keeps its side instead of passing
// the 32-bit range, where converting it is undefined.
float PixelOf(float fraction, int32_t size) {
    return std::trunc(static_cast<float>(size) * fraction);
}

// Into the viewport from an area whose pixels share the device's origin (the window or the device).
int ToViewport(lua_State* L, PixelSize (*sourceSize)(const GameWindow&)) {
    const Vector2 pos = ScriptArgToVector2OrZero(L, 1);
    const GameWindow* const window = GameWindow::Get();
    if (!window)
        return ScriptReturnNil(L);
    const PixelSize source = sourceSize(*window);
    const PixelSize viewport = ViewportSize();
    if (source.IsEmpty() || viewport.IsEmpty())
        return ScriptReturnNil(L);
    const IntPoint offset = GetRenderViewportOffset();
    return ScriptReturnVector3(
        L, Vector3((PixelOf(pos.x, source.w) - static_cast<float>(offset.x)) / static_cast<float>(viewport.w),
                   (PixelOf(pos.y, source.h) - static_cast<float>(offset.y)) / static_cast<float>(viewport.h),
                   0.0f));
}

int luaDeviceToViewport(lua_State* L) {
    return ToViewport(L, &WindowSize);
}

int luaScreenToViewport(lua_State* L) {
    return ToViewport(L, [](const GameWindow&) { return DeviceSize(); });
}

// From the viewport into the device: both names do the same.
int luaViewportToDevice(lua_State* L) {
    const Vector2 pos = ScriptArgToVector2OrZero(L, 1);
    if (!GameWindow::Get())
        return ScriptReturnNil(L);
    const PixelSize viewport = ViewportSize();
    const PixelSize device = DeviceSize();
    if (viewport.IsEmpty() || device.IsEmpty())
        return ScriptReturnNil(L);
    const IntPoint offset = GetRenderViewportOffset();
    return ScriptReturnVector3(
        L, Vector3((PixelOf(pos.x, viewport.w) + static_cast<float>(offset.x)) / static_cast<float>(device.w),
                   (PixelOf(pos.y, viewport.h) + static_cast<float>(offset.y)) / static_cast<float>(device.h),
                   0.0f));
}

// Both names answer the viewport's size: what scripts lay out against.
int luaGetViewportDimensions(lua_State* L) {
    const PixelSize viewport = ViewportSize();
    return ScriptReturnVector3(L,
                               Vector3(static_cast<float>(viewport.w), static_cast<float>(viewport.h), 0.0f));
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, DeviceToViewport, &luaDeviceToViewport);
CV_SCRIPT_FUNCTION(Engine, ScreenToViewport, &luaScreenToViewport);
CV_SCRIPT_FUNCTION(Engine, ViewportToDevice, &luaViewportToDevice);
CV_SCRIPT_FUNCTION(Engine, ViewportToScreen, &luaViewportToDevice);
CV_SCRIPT_FUNCTION(Engine, GetViewportDimensions, &luaGetViewportDimensions);
CV_SCRIPT_FUNCTION(Engine, GetDeviceDimensions, &luaGetViewportDimensions);
