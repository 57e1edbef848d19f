// Windowed and full-screen switching and the chosen sizes.
#include "app/window/WindowedSwitch.h"

#include "app/seams/LowerSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/GameWindowPreferences.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Symbol.h"

namespace {
void StoreSize(Vector2& stored, const Vector2& size, const char* keyName) {
    if (size.IsEquivalent(stored))
        return;
    stored = size;
    if (gPreferenceSeams.IsLoaded())
        gPreferenceSeams.SetKeyValueVector2(Symbol(keyName), size);
    RequestDeviceReset();
}
} // namespace

void ToggleWindowed(bool store) {
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    metrics.mbWindowed = !metrics.mbWindowed;
    if (store && gPreferenceSeams.IsLoaded()) {
        static const Symbol key(kPrefWindowed);
        gPreferenceSeams.SetKeyValueBool(key, metrics.mbWindowed);
    }
    if (metrics.mbWindowed)
        if (GameWindow* const window = GameWindow::Get())
            window->SetWindowedStyle();
    RequestDeviceReset();
}

void SetWindowed(bool windowed) {
    if (windowed != GetRenderSurfaceMetrics().mbWindowed)
        ToggleWindowed(true);
}

void SetWindowSizePreference(const Vector2& size) {
    StoreSize(GetRenderSurfaceMetrics().mWindowSize, size, kPrefWindowSize);
}

void SetFullscreenSizePreference(const Vector2& size) {
    StoreSize(GetRenderSurfaceMetrics().mFullscreenSize, size, kPrefFullscreenSize);
}
