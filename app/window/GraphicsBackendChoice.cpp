// The choice of graphics backend for the process.
#include "app/window/GraphicsBackendChoice.h"

#include "app/LaunchOptions.h"
#include "app/window/WindowSystemChoice.h"
#include "foundation/Console.h"
#include "platform/SdlWindowSystem.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/gl/GlBackend.h"

namespace {

// Settles which graphics backend the process uses and remembers it here for
// DescribeGraphicsBackend. ChooseGraphicsBackend resolves the request against the window system,
// so that choice has to be made first. Until it runs, the recording backend is the answer.
GraphicsChoice gChosen = GraphicsChoice::eRecording;

// The backend's reports (a shader it refuses, a context it cannot make) are console lines.
void ReportToConsole(int level, const char* text) {
    std::string line(text);
    // Only one trailing newline is dropped; line breaks inside the text stay.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    ConsoleLine(level == 0 ? eConsoleError : eConsoleNotice, "") << line.c_str();
}

} // namespace

GraphicsChoice ChooseGraphicsBackend(GraphicsChoice choice) {
    const bool windowed = IsSdlWindowSystemChosen();
    gChosen = ResolveGraphicsChoice(choice, windowed);
    if (gChosen != GraphicsChoice::eOpenGl) {
        // Both OpenGL settings are cleared, so nothing from an earlier OpenGL choice stays in
        // force.
        platform::SetSdlWindowsForOpenGl(false);
        platform::SetGraphicsSystemFactory(nullptr);
        return gChosen;
    }
    // Set before the install so that reports made during it already have somewhere to go.
    platform::gl::SetGlReportFunction(&ReportToConsole);
    platform::SetSdlWindowsForOpenGl(windowed);
    platform::gl::InstallGlBackend(windowed ? platform::gl::GlContextKind::eSdlWindow
                                            : platform::gl::GlContextKind::eHeadless);
    return gChosen;
}

std::string DescribeGraphicsBackend() {
    if (gChosen != GraphicsChoice::eOpenGl)
        return "the recording backend (no picture)";
    const std::string renderer = platform::gl::GetGlDeviceRenderer();
    // An empty renderer name leaves just "OpenGL".
    return renderer.empty() ? std::string("OpenGL") : "OpenGL on " + renderer;
}
