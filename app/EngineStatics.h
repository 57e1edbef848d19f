// The engine statics shared by the engine's own files; everyone else goes through GameEngine.
#pragma once
#include <cstdint>

#include "app/GameEngine.h"
#include "foundation/String.h"

struct EngineStatics {
    GameEngine* mpEngine = nullptr;
    GameWindow* mpGameWindow = nullptr; // owned; GameWindow::Get answers it while it is open
    bool mbRestartRequested = false;
    bool mbPaused = false;
    // Active until an activation message says otherwise: a window that comes up without the focus
    // hears nothing, and the main loop would step one frame per incoming event until it was clicked.
    bool mbApplicationActive = true;
    bool mbSafeMode = false;
    bool mbHardwareResetInProgress = false;
    uint32_t mResetCode = GameEngine::kResetCodeAtStart;
    String mExecutablePath;
    String mWorkingDirectory;
};

EngineStatics& GetEngineStatics();
