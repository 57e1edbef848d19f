// The choice of graphics backend for the process.
#include "app/window/GraphicsBackendChoice.h"

#include "app/LaunchOptions.h"
#include "app/window/WindowSystemChoice.h"
#include "foundation/Console.h"
#include "platform/SdlWindowSystem.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/gl/GlBackend.h"

#include <string>

namespace {

// The backend's reports (a shader it refuses, a context it cannot make) are console lines.
void ReportToConsole(int level, const char* text) {
    std::string line(text);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    ConsoleLine(level == 0 ? eConsoleError : eConsoleNotice, "") << line.c_str();
}

} // namespace

void ChooseGraphicsBackend(GraphicsChoice choice) {
    if (choice != GraphicsChoice::eOpenGl) {
        platform::SetSdlWindowsForOpenGl(false);
        platform::SetGraphicsSystemFactory(nullptr);
        return;
    }
    platform::gl::SetGlReportFunction(&ReportToConsole);
    const bool windowed = IsSdlWindowSystemChosen();
    platform::SetSdlWindowsForOpenGl(windowed);
    platform::gl::InstallGlBackend(windowed ? platform::gl::GlContextKind::eSdlWindow
                                            : platform::gl::GlContextKind::eHeadless);
}
