// The restart loop and one run: initialise, queue the boot script, run, shut down, and again while a
// restart was requested.
#include "app/GameEngine.h"

#include "app/Application.h"
#include "app/EngineStatics.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

namespace {
// The script that starts the first frame's script state of every cycle.
const char* const kBootScript = "_boot.lua";
} // namespace

void GameEngine::Main(const char* commandLine) {
    platform::EndProcess(RunCycles(commandLine));
}

int GameEngine::RunCycles(const char* commandLine) {
    int exitCode = 0;
    do {
        exitCode = 0;
        if (Initialize(commandLine)) {
            gScriptSeams.SetBootScript(String(kBootScript), false);
            // The command line is seen by the initialisation only: the run never takes the start-up
            // commands' path and always opens the window loop.
            if (GameEngine* const engine = Get()) {
                engine->mpCommandString = nullptr;
                engine->mbRunning = true;
            }
            exitCode = Run();
        }
        Shutdown();
    } while (IsRestartRequested());
    return exitCode;
}

int GameEngine::Run() {
    if (!Application::Initialize()) {
        platform::ShowMessageBox(kEngineMessageCaption, "The application failed to intialize.");
        return 1;
    }
    // A command string never reaches this point (the main entry clears it), so the start-up
    // commands never take the run over and the window is always shown here.
    if (GameWindow* const window = GetGameWindow())
        window->Show(GameWindow::kShowNormal);
    if (!Get())
        return 1;
    Application::Run();
    gSceneSeams.SceneRemoveAll();
    // A restart keeps the window for the next cycle.
    if (!IsRestartRequested())
        DestroyGameWindow();
    if (GameEngine* const engine = Get())
        engine->mbRunning = false;
    return 0;
}
