// The frame step: one frame of the game in the fixed order of its subsystems, then rendering and the
// per-frame housekeeping. Each step sees what the steps before it did in the same frame; the drains
// run the key callbacks that earlier steps caused before later steps read the values.
#include "app/GameEngine.h"

#include "app/EngineKeys.h"
#include "app/EngineStatics.h"
#include "app/PendingSystemMessages.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "filesys/FileSysBase.h"
#include "foundation/FrameTiming.h"
#include "foundation/PerfCounter.h"
#include "foundation/Periodic.h"
#include "foundation/SizeClassPool.h"
#include "object/PropertySet.h"

namespace {
bool gbDoPostUpdateScriptCall = false;
bool gbRenderEnabled = true;
int gFramesToSkip = 0;
int gRenderDepth = 0;
int32_t gRenderFrameCounter = 0;

// Runs the pending key callbacks of every modified property set.
void Drain() {
    gObjectSeams.ProcessModifiedSets();
}

void ApplyWindowedPreference() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    bool windowed = false;
    if (prefs && prefs->GetKeyValue(kPropKeyWindowed, windowed))
        SetWindowed(windowed);
}

bool IsGameWindowShown() {
    const GameWindow* const window = GameEngine::GetGameWindow();
    return window && window->GetWindowHandle() && window->IsVisible();
}
} // namespace

bool GameEngine::Loop() {
    static PerfCounter sLoopCounter("GameEngine::Loop");

    // Only counted: every 64th query recalibrates the stopwatch.
    (void)Timer::Get().GetSecondsPerTick();
    UpdateFrameTime();
    const FrameClock& clock = FrameClock::Get();
    const float frameTime = clock.GetFrameTime();
    const float unscaledFrameTime = clock.GetUnscaledFrameTime();
    const int32_t timingFrame = clock.GetFrameNumber();
    AdvanceFrameCounter();

    // The timing frame counts from the process start, so each of these happens once per process.
    if (timingFrame == kApplyWindowedFrame)
        ApplyWindowedPreference();
    if (timingFrame <= 1)
        gRenderSeams.ShowSplashScreens();

    gAnimSeams.PlaybackControllerUpdateAll(frameTime, unscaledFrameTime);

    if (frameTime > 0.0f) {
        gAudioSeams.SoundSystemUpdate();
        Drain();
        gInputSeams.InputMapperUpdateAll();
        Drain();
        gSceneSeams.SceneUpdateAll();
        gSceneSeams.AgentProcessPendingAgents();
        gGameSeams.SaveGameUpdate();
        gScriptSeams.Update();
        Drain();
        gDialogSeams.DialogManagerUpdate();
        Drain();
        gChoreSeams.ChoreInstUpdateAll();
        gAnimSeams.UpdateAgentAnimation(kAgentAnimationKinds);
        Drain();
        gSceneSeams.NavCamUpdateAll();
        gChoreSeams.MoverUpdateAll(frameTime);
        gSceneSeams.TriggerUpdateAll();
        Periodic::UpdateAll();
        gAnimSeams.WalkAnimatorUpdateAll(frameTime);
        if (gbDoPostUpdateScriptCall) {
            static const String name(kPostUpdateFunction);
            if (gScriptSeams.HasGlobalFunction(name))
                gScriptSeams.CallGlobalFunction(name);
        }
        Drain();
        if (const GameEngine* const engine = Get(); engine && engine->mpFileSys)
            engine->mpFileSys->DispatchAsyncResults();
        gNetSeams.SyncFsManagerUpdate();
        gNetSeams.SteamAchievementRunFrame();
        Render();
    }

    PendingSystemMessages::Get().Process();
    gObjectSeams.ObjCacheManagerUpdate();
    SizeClassPool::ReleaseEmptyChunks();
    return IsGameWindowShown();
}

bool GameEngine::Render() {
    static PerfCounter sRenderingCounter("Rendering");
    gSceneSeams.ScenePrepareToRender();
    return RenderFrame();
}

bool GameEngine::RenderFrame() {
    if (IsDeviceResetRequested()) {
        // Counted but not drawn until the device has been made again.
        ++gRenderFrameCounter;
        gRenderSeams.AdvanceTextureFrameCounter();
        gRenderSeams.ResetIfNeeded();
        return true;
    }
    if (!gbRenderEnabled)
        return false;
    if (gFramesToSkip > 0) {
        --gFramesToSkip;
        return false;
    }
    // A render reached from inside a render (a script calling "Render" during the frame) draws
    // nothing.
    if (++gRenderDepth != 1) {
        --gRenderDepth;
        return false;
    }
    bool drawn = false;
    if (GetGameWindow()) {
        gObjectSeams.ObjCacheManagerBeginRenderFrame();
        gRenderSeams.RenderFrame();
        ++gRenderFrameCounter;
        gRenderSeams.AdvanceTextureFrameCounter();
        gRenderSeams.Present();
        gRenderSeams.ResetIfNeeded();
        drawn = true;
    }
    --gRenderDepth;
    gFramesToSkip = 0;
    return drawn;
}

void GameEngine::SetDoPostUpdateScriptCall(bool on) {
    gbDoPostUpdateScriptCall = on;
}

bool GameEngine::GetDoPostUpdateScriptCall() {
    return gbDoPostUpdateScriptCall;
}

void GameEngine::SetRenderEnabled(bool enabled) {
    gbRenderEnabled = enabled;
}

bool GameEngine::IsRenderEnabled() {
    return gbRenderEnabled;
}

void GameEngine::SetRenderDelay(int frames) {
    gFramesToSkip = frames;
}

int GameEngine::GetRenderDelay() {
    return gFramesToSkip;
}

int32_t GameEngine::GetRenderFrameCounter() {
    return gRenderFrameCounter;
}
