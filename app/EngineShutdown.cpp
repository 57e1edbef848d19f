// Tearing one cycle down. Each step checks that its object exists, so a shutdown after an early
// initialisation failure is safe; a restart keeps the window and its device for the next cycle.
#include "app/GameEngine.h"

#include "app/Application.h"
#include "app/EngineStatics.h"
#include "app/StartupCommands.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "filesys/FileSysBase.h"
#include "foundation/ThreadPool.h"

void GameEngine::Shutdown() {
    EngineStatics& statics = GetEngineStatics();
    const bool restart = statics.mbRestartRequested;

    // The scripts hear of the shutdown while everything they reach still exists; afterwards no engine
    // callback calls into scripts any more.
    gScriptSeams.RunShutdownCallback();

    // The key callbacks of the last changes run while everything they reach still exists.
    gObjectSeams.ProcessModifiedSets();
    Platform::ClearResetTexture();

    ClearCommandBuilders();
    gScriptSeams.Shutdown();
    if (restart) {
        gRenderSeams.DestroyFixedRenderTargets();
        gRenderSeams.DestroyAfterEffects();
    } else {
        gRenderSeams.ShutdownDevice();
    }
    Application::Shutdown();
    if (!restart)
        DestroyGameWindow();
    ThreadPool::DestroyDefault();

    if (GameEngine* const engine = statics.mpEngine) {
        if (engine->mpFileSys) {
            engine->mpFileSys->Shutdown();
            delete engine->mpFileSys;
            engine->mpFileSys = nullptr;
        }
        delete engine;
        statics.mpEngine = nullptr;
    }
    DestroyPlatform();
}
