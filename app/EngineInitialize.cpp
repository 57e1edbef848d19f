// Bringing the engine up for one cycle, and the game window with its render device.
#include "app/GameEngine.h"

#include "app/EngineStatics.h"
#include "app/LaunchOptions.h"
#include "app/StartupCommands.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "filesys/FileSysBase.h"
#include "foundation/FrameTiming.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "foundation/ThreadPool.h"
#include "object/RegisterMetaClassDescriptions.h"

bool GameEngine::Initialize(const char* commandLine) {
    EngineStatics& statics = GetEngineStatics();
    RecordMainThread();
    RecordStartTime();
    SetGameName("");
    SetFriendlyName("");
    // Allocates the main thread's scratch buffer now rather than in the middle of a frame.
    FastTempBuffer::Lock();
    FastTempBuffer::Unlock();
    if (statics.mpEngine)
        return true;

    GameEngine* const engine = new GameEngine;
    statics.mpEngine = engine;
    engine->mpFileSys = new FileSysBase;
    engine->mbChoreAgentGroupFilterIncludesNonskeleton = true;
    engine->mpCommandString = commandLine;
    CreateDefaultThreadPool();
    RegisterMetaClassDescriptions();
    CreatePlatform();

    // The start folder is the first start's: a restart keeps it.
    if (!statics.mbRestartRequested)
        statics.mWorkingDirectory = GetGameFolder();

    RegisterCommandBuilders();
    CreateWindowAndDevice();
    gScriptSeams.RunProjectScript();

    statics.mResetCode &= ~kResetReasonMask;
    statics.mbRestartRequested = false;
    return true;
}

void GameEngine::CreateWindowAndDevice() {
    EngineStatics& statics = GetEngineStatics();
    if (statics.mpGameWindow && statics.mpGameWindow->GetWindowHandle()) {
        // A restart: the window and its device stay; what depends on the new cycle is rebuilt.
        gRenderSeams.DestroyAfterEffects();
        gRenderSeams.CreateAfterEffects();
        gRenderSeams.UpdateFixedRenderTargetSizes();
        return;
    }
    DestroyGameWindow();
    statics.mpGameWindow = new GameWindow_Native;
    if (!gRenderSeams.CreateDevice(statics.mpGameWindow))
        if (Platform* const platform = GetPlatform())
            platform->ShowFatalError(Platform::eFatalError_Direct3D);
}

void GameEngine::DestroyGameWindow() {
    EngineStatics& statics = GetEngineStatics();
    if (GameWindow* const window = statics.mpGameWindow) {
        window->DestroyWindow();
        delete window;
    }
    statics.mpGameWindow = nullptr;
}
