// The OpenGL backend of the graphics layer: which contexts its devices draw with, and installing it as
// the process's backend (GraphicsBackend.h).
//
//   platform::gl::InstallGlBackend(platform::gl::GlContextKind::eHeadless);
//   GraphicsSystem* system = CreateGraphicsSystem(kGraphicsSdkVersion);   // an OpenGL system
//
// Its systems report a fixed profile (the recording backend's CapsProfileKind::eOpenGL, which mirrors
// it): shader model 3, INTZ as an emulated depth texture, the NULL colour format as a framebuffer
// without colour, no DF16/DF24, no depth-bounds test and no hardware shadow comparison. Systems for SDL2
// windows list the display's own modes instead of the profile's. A window presents once a display
// refresh whatever PresentationInterval asks (GlContext::SwapBuffers).
#pragma once
#include <cstdint>
#include <string>

namespace platform {
class GraphicsSystem;
}

namespace platform::gl {

enum class GlContextKind {
    // EGL without a display; Present shows nothing (the back buffer stays readable).
    eHeadless,
    // SDL2's context on the device's window (GraphicsPresentParameters::hDeviceWindow, else the focus
    // window): a window of the SDL window system made while SetSdlWindowsForOpenGl(true) held.
    eSdlWindow,
};

// Null for another interface version, or headless when no OpenGL 4.5 core context can be made.
GraphicsSystem* CreateGlSystem(uint32_t sdkVersion, GlContextKind kind);
// CreateGraphicsSystem makes OpenGL systems of this kind from now on.
void InstallGlBackend(GlContextKind kind);

// The GL renderer (GL_RENDERER) of the last device the backend made; empty before the first.
std::string GetGlDeviceRenderer();

// Where the backend's reports go (a refused shader, a context that could not be made): level 0 errors,
// 1 notices. The engine installs its console; by default reports are dropped.
using GlReportFunction = void (*)(int level, const char* text);
void SetGlReportFunction(GlReportFunction report);
// For the backend's own files.
void ReportGl(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace platform::gl
