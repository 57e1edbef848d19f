// The process entry: single instance, library probe, executable path, frame cap, restart loop.
#include "app/ProcessEntry.h"

#include "app/Application.h"
#include "app/FrameCap.h"
#include "app/GameEngine.h"
#include "app/LaunchOptions.h"
#include "app/TerminalEcho.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GraphicsBackendChoice.h"
#include "app/window/WindowSystemChoice.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/QuitSignals.h"

namespace {
// Nothing paces a headless frame: measured, an unpaced loop would spin through frames of no time (the
// clock counts whole milliseconds) and a frame cap would end the run after a share of the game that
// depends on the machine's speed. Each headless frame plays this much of the game instead, so a headless
// run plays the same frames on every machine (--real-time measures them again).
constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

// Held until the process ends; the kernel drops it then, however the process ends.
platform::InstanceLock gInstanceLock;
} // namespace

int RunProcess(const LaunchOptions& options, const std::string& runtimeFolder) {
    SetLaunchOptions(options);
    SetTerminalEcho(options.mbVerbose);

    const std::string path = platform::GetExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        const std::string name = path.substr(slash + 1);
        switch (gInstanceLock.Acquire(runtimeFolder, name)) {
        case platform::InstanceLockResult::eAcquired:
            break;
        case platform::InstanceLockResult::eHeldElsewhere:
            // Another copy of this executable runs: this one leaves, saying why.
            ConsoleLine(eConsoleNotice, kStartupChannel)
                << "Another copy of " << name.c_str() << " is running: this one ends";
            return 0;
        case platform::InstanceLockResult::eFailed:
            ConsoleLine(eConsoleNotice, kStartupChannel)
                << "cannot take the single-instance lock in "
                << (runtimeFolder.empty() ? "a private runtime folder" : runtimeFolder.c_str())
                << "; starting anyway";
            break;
        }
    }

    // Before anything can show: the probe's box below already goes to the display.
    ChooseWindowSystem(options.mbHeadless);
    if (!IsSdlWindowSystemChosen() && !options.mbRealTime)
        FrameClock::Get().SetFixedFrameTime(kHeadlessFrameSeconds);
    ChooseGraphicsBackend(options.mGraphics);
    if (!gRenderSeams.CanLoadRenderLibrary()) {
        platform::ShowMessageBox(kEngineMessageCaption, "Please install Direct3D.\n");
        return 0;
    }
    SetExecutablePath(path.c_str());

    if (options.mFrameCap > 0) {
        static FrameCapIdleHandler frameCap(options.mFrameCap);
        Application::GetMessageLoop().AddIdleHandler(&frameCap);
    }
    // From here on a quit signal ends the run through its shutdown rather than killing the process.
    platform::InstallQuitSignals();
    // The process's own options never become the engine's command string.
    GameEngine::Main("");
}
