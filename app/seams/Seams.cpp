// The seams' storage and the defaults that need more than an empty body.
#include "app/seams/Seams.h"

#include "app/window/GameWindow_Headless.h"
#include "object/PropertySet.h"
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

WindowSeams gWindowSeams;
InputSeams gInputSeams;

namespace {
// The system cursor's display count as the system keeps it: shown while 0 or more.
int gCursorDisplayCount = 0;
} // namespace

ObjectSeams::ObjectSeams() : ProcessModifiedSets([] { PropertySet::ProcessModifiedSets(); }) {}

WindowSeams::WindowSeams()
    : CreateGameWindow([]() -> GameWindow* { return new GameWindow_Headless; }),
      ShowCursor([](bool show) { return show ? ++gCursorDisplayCount : --gCursorDisplayCount; }) {}

ScriptSeams::ScriptSeams()
    : SetBootScript(&ScriptManager::SetBootScript), Update(&ScriptManager::Update),
      RunProjectScript(&ScriptManager::RunProjectScript),
      HasGlobalFunction(&ScriptManager::HasGlobalFunction),
      CallGlobalFunction(&ScriptManager::CallGlobalProtected),
      CallGlobalWithString(&ScriptManager::CallGlobalWithString), Shutdown(&ScriptManager::Shutdown) {}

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
    gWindowSeams = WindowSeams{};
    gInputSeams = InputSeams{};
}
