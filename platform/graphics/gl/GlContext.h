// An OpenGL 4.5 core context the calling thread draws with: headless through EGL without a display
// (Mesa's software rasteriser where there is no GPU), or on an SDL2 window made for OpenGL.
#pragma once
#include <memory>
#include <string>

namespace platform::gl {

class GlContext {
public:
    virtual ~GlContext() = default;

    // Makes the context current on the calling thread; false when the driver refuses.
    virtual bool MakeCurrent() = 0;
    // Shows the window's default framebuffer; nothing on a headless context.
    virtual void SwapBuffers() = 0;
    // 0: present at once; 1: wait for the display's refresh. Ignored headless.
    virtual void SetSwapInterval(int interval) = 0;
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

} // namespace platform::gl
