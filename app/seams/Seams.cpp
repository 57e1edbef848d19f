// The seams' storage and the defaults that need more than an empty body.
#include "app/seams/Seams.h"

#include "app/window/GameWindow.h"
#include "app/window/GameWindowPreferences.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Callbacks.h"
#include "foundation/ScalarMath.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "script/LUAFunction.h"
#include "script/ScriptManager.h"

ObjectSeams gObjectSeams;
PreferenceSeams gPreferenceSeams;
ScriptSeams gScriptSeams;

RenderSeams gRenderSeams;
SceneSeams gSceneSeams;
AnimSeams gAnimSeams;
AudioSeams gAudioSeams;
ChoreSeams gChoreSeams;
DialogSeams gDialogSeams;
GameSeams gGameSeams;
NetSeams gNetSeams;

InputSeams gInputSeams;

ObjectSeams::ObjectSeams() : ProcessModifiedSets([] { PropertySet::ProcessModifiedSets(); }) {}

PreferenceSeams::PreferenceSeams()
    : AddKeyCallback([](const Symbol&, FunctionBase* callback) {
          delete callback;
          return false;
      }) {}

bool CreateDeviceStandIn(GameWindow* window) {
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    if (gPreferenceSeams.IsLoaded()) {
        static const Symbol windowSize(kPrefWindowSize);
        static const Symbol fullscreenSize(kPrefFullscreenSize);
        static const Symbol windowed(kPrefWindowed);
        gPreferenceSeams.GetKeyValueVector2(windowSize, metrics.mWindowSize);
        gPreferenceSeams.GetKeyValueVector2(fullscreenSize, metrics.mFullscreenSize);
        gPreferenceSeams.GetKeyValueBool(windowed, metrics.mbWindowed);
    }
    const Vector2& size = metrics.mbWindowed ? metrics.mWindowSize : metrics.mFullscreenSize;
    SetRenderDeviceSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
    if (!window)
        window = GameWindow::Get();
    if (window) {
        if (metrics.mbWindowed) {
            window->RestorePosition();
            window->SetClientSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
        } else {
            // The window takes the full-screen size with its style.
            window->SetFullScreenStyle();
        }
    }
    ClearDeviceResetRequest();
    return true;
}

void ResetDeviceStandIn() {
    if (IsDeviceResetRequested())
        CreateDeviceStandIn(nullptr);
}

ScriptSeams::ScriptSeams()
    : SetBootScript(&ScriptManager::SetBootScript), Update(&ScriptManager::Update),
      RunProjectScript(&ScriptManager::RunProjectScript),
      HasGlobalFunction(&ScriptManager::HasGlobalFunction),
      CallGlobalFunction(&ScriptManager::CallGlobalProtected),
      CallGlobalWithString(&ScriptManager::CallGlobalWithString),
      RunShutdownCallback(&RunShutdownScriptCallback), Shutdown(&ScriptManager::Shutdown) {}

void ResetAllSeams() {
    gObjectSeams = ObjectSeams{};
    gPreferenceSeams = PreferenceSeams{};
    gScriptSeams = ScriptSeams{};
    gRenderSeams = RenderSeams{};
    gSceneSeams = SceneSeams{};
    gAnimSeams = AnimSeams{};
    gAudioSeams = AudioSeams{};
    gChoreSeams = ChoreSeams{};
    gDialogSeams = DialogSeams{};
    gGameSeams = GameSeams{};
    gNetSeams = NetSeams{};
    gInputSeams = InputSeams{};
}
