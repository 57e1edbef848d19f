// The choice of window system and message boxes for the process.
#include "app/window/WindowSystemChoice.h"

#include "app/TerminalEcho.h"
#include "foundation/Console.h"
#include "platform/MessageBox.h"
#include "platform/SdlWindowSystem.h"
#include "platform/WindowSystem.h"

#include <cstdlib>
#include <memory>

namespace {
// Owns the process's window system; the platform layer is given just a raw pointer to it.
// ChooseWindowSystem drops any earlier choice, tries the drivers from ChooseVideoDrivers in order
// and registers the first that starts. An empty pointer here means headless, which is also what
// IsSdlWindowSystemChosen reports.
std::unique_ptr<platform::WindowSystem> gpChosen;

bool IsSet(const char* value) {
    return value && *value;
}

// The driver with the variable that named its display, for the line that says why none started.
std::string DescribeDriver(const std::string& driver) {
    // For "x11" with DISPLAY set to ":0" the result is "x11 on DISPLAY=:0"; the empty driver gives
    // just the variable and its value, and an unknown driver gives its bare name.
    const char* const variable = driver.empty()        ? "SDL_VIDEODRIVER"
                                 : driver == "x11"     ? "DISPLAY"
                                 : driver == "wayland" ? "WAYLAND_DISPLAY"
                                                       : nullptr;
    const char* const value = variable ? std::getenv(variable) : nullptr;
    const std::string named = variable ? std::string(variable) + "=" + (value ? value : "") : std::string();
    return driver.empty() ? named : driver + (named.empty() ? "" : " on " + named);
}
} // namespace

std::vector<std::string> ChooseVideoDrivers(const char* videoDriver, const char* display,
                                            const char* waylandDisplay) {
    // One empty name, not an empty list: the loop in ChooseWindowSystem then runs once, and there
    // is no fallback to x11 or wayland if the named driver fails.
    if (IsSet(videoDriver))
        return {std::string()};
    std::vector<std::string> drivers;
    // X11 first where both are named, as SDL itself orders them (a Wayland desktop runs X11 programs too).
    if (IsSet(display))
        drivers.emplace_back("x11");
    if (IsSet(waylandDisplay))
        drivers.emplace_back("wayland");
    return drivers;
}

void ChooseWindowSystem(bool headless) {
    // Done before the headless test, so asking for headless also undoes an earlier SDL choice.
    ReleaseWindowSystem();
    if (headless)
        return;
    std::string reasons;
    for (const std::string& driver : ChooseVideoDrivers(
             std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        std::string error;
        gpChosen = platform::CreateSdlWindowSystem(driver, error);
        if (gpChosen)
            break;
        // Kept for each failed driver but printed only if none starts, so a successful fallback
        // from x11 to wayland stays silent here.
        reasons += (reasons.empty() ? "" : "; ") + DescribeDriver(driver) + ": " + error;
    }
    if (!gpChosen) {
        ConsoleLine(eConsoleNotice, kStartupChannel)
            << "No window system (" << (reasons.empty() ? "no display named" : reasons.c_str())
            << "): running headless";
        return;
    }
    platform::SetWindowSystem(gpChosen.get());
    platform::SetMessageBoxBackend(&platform::GetSdlMessageBox());
}

bool IsSdlWindowSystemChosen() {
    return gpChosen != nullptr;
}

void ReleaseWindowSystem() {
    // Both registrations are withdrawn before the object is destroyed; the other order would leave
    // the platform layer holding a dangling pointer.
    platform::SetMessageBoxBackend(nullptr);
    platform::SetWindowSystem(nullptr);
    gpChosen.reset();
}
