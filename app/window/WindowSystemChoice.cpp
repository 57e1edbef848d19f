// The choice of window system and message boxes for the process.
#include "app/window/WindowSystemChoice.h"

#include "foundation/Console.h"
#include "platform/MessageBox.h"
#include "platform/SdlWindowSystem.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <string>

namespace {
std::unique_ptr<platform::WindowSystem> gpChosen;
} // namespace

void ChooseWindowSystem(bool headless) {
    ReleaseWindowSystem();
    if (headless)
        return;
    std::string error;
    gpChosen = platform::CreateSdlWindowSystem(std::string(), error);
    if (!gpChosen) {
        ConsoleLine(eConsoleNotice, "") << "No window system (" << error.c_str() << "): running headless";
        return;
    }
    platform::SetWindowSystem(gpChosen.get());
    platform::SetMessageBoxBackend(&platform::GetSdlMessageBox());
}

bool IsSdlWindowSystemChosen() {
    return gpChosen != nullptr;
}

void ReleaseWindowSystem() {
    platform::SetMessageBoxBackend(nullptr);
    platform::SetWindowSystem(nullptr);
    gpChosen.reset();
}
