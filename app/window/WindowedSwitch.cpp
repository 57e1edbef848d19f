// Windowed and full-screen switching and the chosen sizes.
#include "app/window/WindowedSwitch.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertySet.h"

namespace {
// Applies the user's mode and size choices to the shared metrics first, then to the preferences if
// there are any, and last raises the device-reset request. No device is touched directly.
void StoreSize(Vector2& stored, const Vector2& size, const Symbol& key) {
    if (size.IsEquivalent(stored))
        return;
    // Stored even without preferences, so the size still takes effect in this run but is not
    // saved.
    stored = size;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->SetKeyValue(key, size);
    RequestDeviceReset();
}
} // namespace

void ToggleWindowed(bool store) {
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    metrics.mbWindowed = !metrics.mbWindowed;
    if (store)
        if (PropertySet* const prefs = GameEngine::GetPreferences())
            prefs->SetKeyValue(kPropKeyWindowed, metrics.mbWindowed);
    // Only the way into windowed mode changes the style here; going full screen leaves the window
    // alone and relies on the reset request.
    if (metrics.mbWindowed)
        if (GameWindow* const window = GameWindow::Get())
            window->SetWindowedStyle();
    RequestDeviceReset();
}

void SetWindowed(bool windowed) {
    // ToggleWindowed flips blindly, so without this test a call for the current mode would switch
    // to the other one.
    if (windowed != GetRenderSurfaceMetrics().mbWindowed)
        ToggleWindowed(true);
}

void SetWindowSizePreference(const Vector2& size) {
    StoreSize(GetRenderSurfaceMetrics().mWindowSize, size, kPropKeyWindowSize);
}

void SetFullscreenSizePreference(const Vector2& size) {
    StoreSize(GetRenderSurfaceMetrics().mFullscreenSize, size, kPropKeyFullscreenSize);
}
