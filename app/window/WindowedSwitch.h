// Windowed and full-screen switching, and the window and full-screen sizes the user chose. Each
// change goes to the engine preferences (while an engine exists) and raises the device-reset request: the
// render device re-creates itself in the new mode before the next frame.
#pragma once

struct Vector2;

// Flips the windowed flag; with `store`, writes "Windowed". Going windowed restores the window's
// windowed style.
void ToggleWindowed(bool store);
// ToggleWindowed (true) only when `windowed` differs from the current flag.
void SetWindowed(bool windowed);
// Nothing when the size is within 1e-6 (squared distance) of the stored one; otherwise stores it,
// writes "Window Size" (or "Fullscreen Size") and raises the device-reset request.
void SetWindowSizePreference(const Vector2& size);
void SetFullscreenSizePreference(const Vector2& size);
