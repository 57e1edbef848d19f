// The seams' storage and the defaults that need more than an empty body.
#include "app/seams/Seams.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScalarMath.h"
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

bool CreateDeviceStandIn(GameWindow*) {
    const RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    const Vector2& size = metrics.mbWindowed ? metrics.mWindowSize : metrics.mFullscreenSize;
    SetRenderDeviceSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
    return true;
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
