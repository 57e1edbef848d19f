// An OpenGL 4.5 core context the calling thread draws with: headless through EGL without a display
// (Mesa's software rasteriser where there is no GPU), or on an SDL2 window made for OpenGL.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {
struct GraphicsDisplayMode;
}

namespace platform::gl {

class GlContext {
public:
    virtual ~GlContext() = default;

    // Makes the context current on the calling thread; false when the driver refuses.
    virtual bool MakeCurrent() = 0;
    // Shows the window's default framebuffer, one present per refresh of the window's display (the
    // driver's swap interval 1 where it offers one, GlPresentPacer's waits where it does not): frames
    // between two refreshes are never seen and would only cost processor time. Nothing headless, where
    // frames come as fast as they are drawn.
    virtual void SwapBuffers() = 0;
    // Whether framebuffer 0 is a window's (false: there is no default framebuffer to draw into).
    virtual bool HasWindow() const = 0;
    // The window's drawable size in pixels; 0 x 0 headless.
    virtual void GetDrawableSize(int* width, int* height) const = 0;
    // "EGL surfaceless" or "SDL2", then the GL renderer's name, for console lines.
    virtual std::string Describe() const = 0;
};

// A context without a window, current on return. Null with the reason in *error when EGL or an
// OpenGL 4.5 core context is not available.
std::unique_ptr<GlContext> CreateHeadlessGlContext(std::string* error);

// A context on an SDL window (the handle of a window of the SDL window system, created while
// SetSdlWindowsForOpenGl(true) held), current on return. Null with the reason in *error.
std::unique_ptr<GlContext> CreateWindowGlContext(void* sdlWindow, std::string* error);

// The first display's sizes as SDL lists them (each size and rate once, as 32-bit colour modes) and its
// desktop mode. False, with nothing changed, while SDL's video is not running or the display lists none.
bool GetSdlDisplayModes(std::vector<GraphicsDisplayMode>& modes, GraphicsDisplayMode& desktop);

} // namespace platform::gl
