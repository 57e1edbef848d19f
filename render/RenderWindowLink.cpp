// The window seams of the render device and their stand-in.
#include "render/RenderWindowLink.h"

#include "foundation/Symbol.h"
#include "render/RenderPreferences.h"
#include "render/RenderSurfaceLink.h"

using namespace WindowStyles;

namespace {

// A windowed frame window: caption (with border), minimise box; a task-bar entry with a raised edge.
constexpr uint32_t kWindowedStyle = WS_CAPTION | WS_MINIMIZEBOX;
constexpr uint32_t kWindowedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
// Sizes closer than this (squared distance) are the same size.
constexpr float kSameSizeSquared = 1e-6f;
const char* const kFullscreenSizeKey = "Fullscreen Size";

struct Styles {
    uint32_t mStyle = kWindowedStyle;
    uint32_t mExStyle = kWindowedExStyle;
};

Styles& GetStyles() {
    static Styles styles;
    return styles;
}

void ApplyFullscreenSize(const Vector2& size) {
    const Vector2 stored = gRenderSurfaceSeams.GetFullscreenSize();
    if ((size - stored).LengthSquared() < kSameSizeSquared)
        return;
    gRenderSurfaceSeams.StoreFullscreenSize(size);
    if (gRenderPreferenceSeams.IsPrefsLoaded())
        gRenderPreferenceSeams.SetPrefVector2(Symbol(kFullscreenSizeKey), size);
    gRenderSurfaceSeams.SetDeviceResetRequested(true);
}

} // namespace

RenderWindowSeams::RenderWindowSeams()
    : GetWindowStyles([](GameWindow* window, uint32_t& style, uint32_t& exStyle) {
          if (!window)
              return false;
          style = GetStyles().mStyle;
          exStyle = GetStyles().mExStyle;
          return true;
      }),
      SetWindowStyle([](GameWindow*, uint32_t style) { GetStyles().mStyle = style; }),
      SetWindowExStyle([](GameWindow*, uint32_t exStyle) { GetStyles().mExStyle = exStyle; }),
      SetForegroundWindow([](GameWindow*) {}), RestorePosition([](GameWindow*) {}),
      SetClientSize([](GameWindow*, int32_t, int32_t) {}), SetFullscreenSizePreference(&ApplyFullscreenSize) {
}

RenderWindowSeams gRenderWindowSeams;

namespace RenderWindowStandIn {

void Reset() {
    GetStyles() = Styles{};
}

} // namespace RenderWindowStandIn
