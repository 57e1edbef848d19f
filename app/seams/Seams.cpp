// The seams' storage and the defaults that need more than an empty body.
#include "app/seams/Seams.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/InputStartup.h"
#include "app/input/PlatformInput.h"
#include "app/platform/Platform.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/PathName.h"
#include "foundation/ScalarMath.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "script/LUAFunction.h"
#include "script/ScriptManager.h"

// The structs with constructors of their own may be filled only during static initialisation, so a
// static initialiser in another source file must not call through them: the pointers may still be
// null.
ObjectSeams gObjectSeams;
ScriptSeams gScriptSeams;

RenderSeams gRenderSeams;
SceneSeams gSceneSeams;
AnimSeams gAnimSeams;
AudioSeams gAudioSeams;
ChoreSeams gChoreSeams;
LangSeams gLangSeams;
DialogSeams gDialogSeams;
GameSeams gGameSeams;
NetSeams gNetSeams;
TypeRegSeams gTypeRegSeams;

InputSeams gInputSeams;

ObjectSeams::ObjectSeams()
    : ProcessModifiedSets([] { PropertySet::ProcessModifiedSets(); }), ObjCacheManagerUpdate([] {
          // The cache is looked up on every call, not when the seam is set, so it may be created
          // or destroyed at any time between frames. Without one the step does nothing.
          if (ObjCacheManager* const cache = ObjCacheManager::Get())
              cache->Update();
      }),
      ObjCacheManagerBeginRenderFrame([] {
          if (ObjCacheManager* const cache = ObjCacheManager::Get())
              cache->CommitLoadingCall();
          // The counter advances even when no cache exists, and after the loading call is
          // committed.
          AdvanceRenderPassCounter();
      }) {}

// Only the seams that return an answer are set here; the others keep the initialisers in the
// header. IsLanguageLocalization calls through gLangSeams, so replacing IsLanguageName changes
// both answers.
LangSeams::LangSeams()
    : GetCurrentLanguageName([] { return String(); }), IsLanguageName([](const String& name) {
          for (int32_t index = 0; index < Platform::kLanguageCount; ++index)
              if (pathname::EqualsIgnoreCase(name.View(), Platform::GetLanguageName(index)))
                  return true;
          return false;
      }),
      IsLanguageLocalization([](const String& name) { return gLangSeams.IsLanguageName(name); }),
      GetCurrentDatabaseName([] { return String(); }) {}

bool CreateDeviceStandIn(GameWindow* window) {
    // The metrics are a reference to the shared render surface, so the preferences are written
    // straight into it. Without preferences the sizes and mode already there are used.
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        ReadWindowSizePreference(*prefs, metrics.mWindowSize);
        prefs->GetKeyValue(kPropKeyFullscreenSize, metrics.mFullscreenSize);
        prefs->GetKeyValue(kPropKeyWindowed, metrics.mbWindowed);
    }
    // Chosen only after the preferences are read, since they can change the mode as well as both
    // sizes.
    const Vector2& size = metrics.mbWindowed ? metrics.mWindowSize : metrics.mFullscreenSize;
    SetRenderDeviceSize(TruncateToInt32(size.x), TruncateToInt32(size.y));
    // There may be no game window either; then only the surface metrics and the device size are
    // set.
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
    // Cleared last, so a request raised by the window calls above is dropped too. Were it left
    // set, ResetDeviceStandIn would make the device again at every call.
    ClearDeviceResetRequest();
    return true;
}

void ResetDeviceStandIn() {
    // The null window stands for the game window. With no request pending this costs one test, so
    // it can run every frame.
    if (IsDeviceResetRequested())
        CreateDeviceStandIn(nullptr);
}

InputSeams::InputSeams()
    : InputMapperUpdateAll(&InputMapper::UpdateAll), QueueEvent(&InputMapper::QueueEvent),
      SetInputEnabled(&::SetInputEnabled), CursorIsMultipleEnabled(&Cursor::IsMultipleEnabled),
      CursorGetNormalizedPosByIndex(&Cursor::GetNormalizedPosByIndex),
      CursorGetViewportPosByIndex(&Cursor::GetViewportPosByIndex),
      HandleRawInput(&PlatformInput::HandleRawInput), IsJoystickEnabled(&PlatformInput::IsJoystickEnabled),
      GetJoystickCursorPos(&PlatformInput::GetJoystickCursorPos),
      SetJoystickCursorPos(&PlatformInput::SetJoystickCursorPos),
      GetRawMouseCount(&PlatformInput::GetRawMouseCount),
      GetRawMouseCursorIndex(&PlatformInput::GetRawMouseCursorIndex),
      GetRawMousePos(&PlatformInput::GetRawMousePos), SetRawMousePos(&PlatformInput::SetRawMousePos),
      StartInputDevices(&InitializeInput), InputMapperDeactivateAll([] {
          // The queue is emptied after the mappers are deactivated, so events still waiting, or
          // queued while they deactivate, do not reach a mapper activated later.
          InputMapper::DeactivateAll();
          InputMapper::ClearQueue();
      }),
      CursorCreateDefault(&Cursor::CreateDefault), CursorReleaseAllResources(&Cursor::ReleaseAllResources),
      CursorDestroyAll(&Cursor::DestroyAll) {}

// The seams point directly at the script host's functions, except the shutdown callback: its
// lambda fetches the callback at call time, so one bound after start-up is still found.
ScriptSeams::ScriptSeams()
    : SetBootScript(&ScriptManager::SetBootScript), Update(&ScriptManager::Update),
      RunProjectScript(&ScriptManager::RunProjectScript),
      HasGlobalFunction(&ScriptManager::HasGlobalFunction),
      CallGlobalFunction(&ScriptManager::CallGlobalProtected),
      CallGlobalWithString(&ScriptManager::CallGlobalWithString), Shutdown(&ScriptManager::Shutdown),
      CallShutdownCallback([] { GetShutdownScriptCallback().Call(nullptr, nullptr); }),
      LUAFunctionUnrefAll(&LUAFunction::UnrefAll) {}

// Each struct is replaced by a newly built one, which restores all its pointers at once, including
// functions that owners installed at start-up; those must be installed again. State behind the
// seams is not reset. A new seam struct needs its own line here, or a test's recorders would stay
// in place for the next test.
void ResetAllSeams() {
    gObjectSeams = ObjectSeams{};
    gScriptSeams = ScriptSeams{};
    gRenderSeams = RenderSeams{};
    gSceneSeams = SceneSeams{};
    gAnimSeams = AnimSeams{};
    gAudioSeams = AudioSeams{};
    gChoreSeams = ChoreSeams{};
    gLangSeams = LangSeams{};
    gDialogSeams = DialogSeams{};
    gGameSeams = GameSeams{};
    gNetSeams = NetSeams{};
    gTypeRegSeams = TypeRegSeams{};
    gInputSeams = InputSeams{};
}
