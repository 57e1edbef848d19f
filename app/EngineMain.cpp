// The restart loop and one run: initialise, queue the boot script, run, shut down, and again while a
// restart was requested.
#include "app/GameEngine.h"

#include "app/Application.h"
#include "app/EngineStatics.h"
#include "app/StartupCommands.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "foundation/Console.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/QuitSignals.h"

namespace {
// The script that starts the first frame's script state of every cycle.
const char* const kBootScript = "_boot.lua";
} // namespace

void GameEngine::Main(const char* commandLine) {
    const int exitCode = RunCycles(commandLine);
    // A run a quit signal ended ends by that signal now that its shutdown has saved what it saves.
    platform::EndByQuitSignal();
    platform::EndProcess(exitCode);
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
        } else {
            // A failed initialisation ends the game, a restart's included: the same start would only fail
            // again, for ever. The shutdown then takes the kept window and device down too.
            GetEngineStatics().mbRestartRequested = false;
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
    // The main entry clears the command string, so only RunWithCommandLine brings one here; its
    // commands open the window loop themselves, and the window is not shown before this loop.
    int exitCode = 0;
    if (GameEngine* const engine = Get(); engine && IsCommandRunString(engine->mpCommandString))
        exitCode = RunCommandString(engine->mpCommandString, engine->mCommandResults);
    else if (GameWindow* const window = GetGameWindow())
        window->Show(GameWindow::kShowNormal);
    if (!Get())
        return 1;
    Application::Run();
    // The player's close (or a quit signal) in the pass that asked for a restart ends the game: the
    // full shutdown runs and no new cycle opens the game again.
    if (Application::IsEndRequested())
        GetEngineStatics().mbRestartRequested = false;
    gSceneSeams.SceneRemoveAll();
    // A restart keeps the window for the next cycle.
    if (!IsRestartRequested())
        DestroyGameWindow();
    if (GameEngine* const engine = Get())
        engine->mbRunning = false;
    return exitCode;
}

int GameEngine::RunWithCommandLine(const char* commandString) {
    // The engine runs on the main thread only: a command that asks for a thread of its own (none of
    // the engine's does) still runs here.
    if (CommandWantsOwnThread(commandString))
        ConsoleLine(eConsoleNotice, kCommandLineChannel)
            << "The command runs on the main thread: " << commandString;
    if (GameEngine* const engine = Get()) {
        engine->mpCommandString = commandString;
        engine->mbRunning = true;
    }
    return Run();
}
