// What the render device asks of the game window beyond its native handle: its style words, bringing it
// to the front, restoring its stored position, sizing its client area, and the full-screen size
// preference's setter. A seam until the window layer provides these; the defaults are a stand-in that
// keeps the style words in memory, does nothing with the rest, and applies the full-screen size as the
// window's setter does.
//
// Style words keep the numbering of the window system the engine was designed on; the window layer
// maps them to what its windows can do (borders, caption, minimise box, pop-up, task-bar entry, always on
// top).
#pragma once
#include <cstdint>

class GameWindow;
struct Vector2;

// The style bits the device sets and clears (in a namespace of their own: the window layer may name
// them too).
namespace WindowStyles {
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u; // includes WS_BORDER
inline constexpr uint32_t WS_BORDER = 0x00800000u;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
// Extended style bits.
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100u;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000u;
} // namespace WindowStyles

struct RenderWindowSeams {
    // The window's style and extended style; false without a window.
    bool (*GetWindowStyles)(GameWindow* window, uint32_t& style, uint32_t& exStyle);
    // SetWindowLong of the style and of the extended style.
    void (*SetWindowStyle)(GameWindow* window, uint32_t style);
    void (*SetWindowExStyle)(GameWindow* window, uint32_t exStyle);
    void (*SetForegroundWindow)(GameWindow* window);
    // GameWindow::RestorePosition and GameWindow::SetClientSize.
    void (*RestorePosition)(GameWindow* window);
    void (*SetClientSize)(GameWindow* window, int32_t width, int32_t height);
    // SetFullscreenSizePreference: the key callback of "Fullscreen Size". A size within 1e-6 (squared
    // distance) of the stored one changes nothing; another is stored, written to the preference set
    // and raises the device-reset request.
    void (*SetFullscreenSizePreference)(const Vector2& size);

    RenderWindowSeams();
};

extern RenderWindowSeams gRenderWindowSeams;

namespace RenderWindowStandIn {
// The style words of a windowed game window again.
void Reset();
} // namespace RenderWindowStandIn
