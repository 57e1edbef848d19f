// The seams' storage and the defaults that need more than an empty body.
#include "app/seams/Seams.h"

#include "app/GameEngine.h"
#include "app/PropertySetAccess.h"
#include "app/platform/Platform.h"
#include "app/window/GameWindow_Headless.h"
#include "filesys/PathName.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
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
LangSeams gLangSeams;
DialogSeams gDialogSeams;
GameSeams gGameSeams;
NetSeams gNetSeams;

WindowSeams gWindowSeams;
InputSeams gInputSeams;

namespace {
// The system cursor's display count as the system keeps it: shown while 0 or more.
int gCursorDisplayCount = 0;

// A key of the cache's set of that name, read with its own type and the parents searched.
template <class T> bool ReadCachedKey(const String& name, const Symbol& key, T& value) {
    PropertySet* const set = GetCachedPropertySet(name);
    return set && set->GetKeyValue(key, value);
}
} // namespace

ObjectSeams::ObjectSeams()
    : ProcessModifiedSets([] { PropertySet::ProcessModifiedSets(); }), ObjCacheManagerUpdate([] {
          if (ObjCacheManager* const cache = ObjCacheManager::Get())
              cache->Update();
      }),
      ObjCacheManagerBeginRenderFrame([] {
          if (ObjCacheManager* const cache = ObjCacheManager::Get())
              cache->CommitLoadingCall();
          AdvanceRenderPassCounter();
      }),
      IsPropertySetLoaded([](const String& name) { return GetCachedPropertySet(name) != nullptr; }),
      GetPropertySetString(&ReadCachedKey<String>), GetPropertySetInt(&ReadCachedKey<int32_t>),
      GetPropertySetBool(&ReadCachedKey<bool>),
      GetPropertySetTextureName([](const String& name, const Symbol& key, String& textureName) {
          PropertySet* const set = GetCachedPropertySet(name);
          return set && GetKeyHandleName(*set, key, textureName);
      }) {}

PreferenceSeams::PreferenceSeams()
    : GetKeyValueBool([](const Symbol& key, bool& value) {
          PropertySet* const preferences = GameEngine::GetPreferences();
          return preferences && preferences->GetKeyValue(key, value);
      }) {}

LangSeams::LangSeams()
    : GetCurrentLanguageName([] { return String(); }), IsLanguageName([](const String& name) {
          for (int32_t index = 0; index < Platform::kLanguageCount; ++index)
              if (pathname::EqualsIgnoreCase(name.View(), Platform::GetLanguageName(index)))
                  return true;
          return false;
      }),
      IsLanguageLocalization([](const String& name) { return gLangSeams.IsLanguageName(name); }),
      GetCurrentDatabaseName([] { return String(); }) {}

WindowSeams::WindowSeams()
    : CreateGameWindow([]() -> GameWindow* { return new GameWindow_Headless; }),
      ShowCursor([](bool show) { return show ? ++gCursorDisplayCount : --gCursorDisplayCount; }) {}

ScriptSeams::ScriptSeams()
    : SetBootScript(&ScriptManager::SetBootScript), Update(&ScriptManager::Update),
      RunProjectScript(&ScriptManager::RunProjectScript),
      HasGlobalFunction(&ScriptManager::HasGlobalFunction),
      CallGlobalFunction(&ScriptManager::CallGlobalProtected),
      CallGlobalWithString(&ScriptManager::CallGlobalWithString), Shutdown(&ScriptManager::Shutdown),
      LUAFunctionUnrefAll(&LUAFunction::UnrefAll) {}

void ResetAllSeams() {
    gObjectSeams = ObjectSeams{};
    gPreferenceSeams = PreferenceSeams{};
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
    gWindowSeams = WindowSeams{};
    gInputSeams = InputSeams{};
}
