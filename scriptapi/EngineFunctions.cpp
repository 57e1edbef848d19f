// The script functions of the engine itself: which project, build, platform and mode a script runs in,
// the game's names, full screen and window, ending the run, the preferences, sub-projects, the shutdown
// callback, the user's language and region, and the rows kept for old scripts that do nothing.
#include "app/GameEngine.h"
#include "app/LaunchOptions.h"
#include "app/MessageQueue.h"
#include "app/input/InputCodes.h"
#include "app/input/InputMapper.h"
#include "app/platform/Platform.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "foundation/EngineFunctions.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "net/SteamServices.h"
#include "object/PropertySet.h"
#include "platform/VirtualKeys.h"
#include "script/LUAFunction.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The quit request's code: the main loop ends on the request whatever it carries, and the run's exit
// code stays the run's own.
constexpr int kScriptQuitCode = 1;
// The preference UpdateUsagePrefs keeps the play time in (float seconds).
const char* const kUsageSessionTimeKey = "Usage Session Execution Time";
// What the region queries answer: this platform keeps no geographical location of the user.
constexpr int32_t kNoGeoLocation = -1;
// MouseClick's agent query: only game-selectable agents, as a real click asks.
constexpr int32_t kClickPickFlag = 1;

// Rows that keep their arguments: they come back as the results.
int KeepArguments(lua_State* L) {
    return lua_gettop(L);
}

int luaGetProjectName(lua_State* L) {
    return ScriptReturnString(L, String(GameEngine::GetProjectName()));
}

int luaIsSafeMode(lua_State* L) {
    return ScriptReturnBool(L, GameEngine::IsSafeMode());
}

int luaIsRunningFromCommandLine(lua_State* L) {
    return ScriptReturnBool(L, GameEngine::HasCommandLine());
}

// True headless or under a frame cap (tests, CI): nobody closes a window, so the game may end the run.
int luaIsRunningUnattended(lua_State* L) {
    return ScriptReturnBool(L, IsRunUnattended());
}

int luaIsRunningSteam(lua_State* L) {
    return ScriptReturnBool(L, SteamIsRunning());
}

bool IsWindowed() {
    return GetRenderSurfaceMetrics().mbWindowed;
}

// No argument asks for full screen; an explicit nil or false for the window. Each switch writes the
// new mode to the preferences; a mode already current changes and writes nothing.
int luaFullScreen(lua_State* L) {
    const bool fullScreen = ScriptArgToOptionalBool(L, 1, true);
    lua_settop(L, 0);
    if (fullScreen && IsWindowed()) {
        ToggleWindowed(true);
    } else if (!fullScreen && !IsWindowed()) {
        ToggleWindowed(true);
        if (GameWindow* const window = GameWindow::Get())
            window->RestorePosition();
    }
    return 0;
}

int luaIsFullScreen(lua_State* L) {
    return ScriptReturnBool(L, !IsWindowed());
}

int luaEngineQuit(lua_State* L) {
    MessageQueue::PostQuit(kScriptQuitCode);
    return lua_gettop(L);
}

int luaGetExecutable(lua_State* L) {
    return ScriptReturnString(L, String(GetExecutablePath()));
}

// The engine preference set as its resource object; nothing without an engine.
int luaGetPreferences(lua_State* L) {
    lua_settop(L, 0);
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    const Ptr<ScriptObject> object = prefs ? ScriptObjectFromHandle(*prefs) : nullptr;
    if (!object)
        return 0;
    ScriptPushObjectTable(L, object.get(), true);
    return 1;
}

// Keeps its arguments. The play time so far goes to the preferences, the key made when missing.
int luaUpdateUsagePrefs(lua_State* L) {
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->SetKeyValue(Symbol(kUsageSessionTimeKey), GetTotalTime());
    return lua_gettop(L);
}

int luaGameGetName(lua_State* L) {
    return ScriptReturnString(L, String(GameEngine::GetGameName()));
}

int luaGameSetName(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameEngine::SetGameName(name.c_str());
    return 0;
}

int luaGameGetFriendlyName(lua_State* L) {
    return ScriptReturnString(L, String(GameEngine::GetFriendlyName()));
}

int luaGameSetFriendlyName(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameEngine::SetFriendlyName(name.c_str());
    return 0;
}

// The save-data names and the manual-save permission mean something only to console storage; the
// names are kept all the same.
int luaGameSetSaveDataGameName(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameEngine::SetSaveDataGameName(name.c_str());
    return 0;
}

int luaGameSetSaveDataComment(lua_State* L) {
    const String comment = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameEngine::SetSaveDataComment(comment.c_str());
    return 0;
}

int luaGameSetPermitsManualSaves(lua_State* L) {
    return ScriptReturnNothing(L);
}

int luaProjectSetID(lua_State* L) {
    const int32_t id = ScriptArgToWholeNumber(L, 1);
    lua_settop(L, 0);
    GameEngine::SetProjectID(id);
    return 0;
}

int luaGetSubProjectExists(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    return ScriptReturnBool(L, GameEngine::GetSubProjectExists(name));
}

int luaSetSubProject(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameEngine::SetSubProject(name);
    return 0;
}

// The function the global holds now is kept: a later change of the global does not change the callback.
int luaRegisterShutdownCallback(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GetShutdownScriptCallback().BindByName(name);
    return 0;
}

int luaGetUserSystemLanguage(lua_State* L) {
    const Platform* const platform = GetPlatform();
    const String name = platform ? platform->GetUserLanguageEnglishName() : String();
    return name.empty() ? ScriptReturnNil(L) : ScriptReturnString(L, name);
}

int luaRegionGetGeo(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, kNoGeoLocation);
    return 1;
}

// Shift, Ctrl and D held together.
int luaDeveloperKeyPressed(lua_State* L) {
    const Platform* const platform = GetPlatform();
    const bool pressed = platform && platform->IsKeyDown(VK_SHIFT) && platform->IsKeyDown(VK_CONTROL) &&
                         platform->IsKeyDown('D');
    return ScriptReturnBool(L, pressed);
}

// Keeps its arguments. A left click where cursor 0 is now: press, then release, as the window queues
// a real one (device fractions, the agent under the cursor).
int luaMouseClick(lua_State* L) {
    Vector2 position;
    Agent* agent = nullptr;
    if (const GameWindow* const window = GameWindow::Get()) {
        const IntPoint pixel = window->GetCursorPosition(0);
        position = GetNormalizedCursorPosition(0);
        agent = GetAgentAtScreenPos(pixel.x, pixel.y, kClickPickFlag);
    }
    InputMapper::QueueEvent(kInputMouseLeftButton, eInputBegin, position.x, position.y, agent,
                            InputMapper::kNoController, nullptr);
    InputMapper::QueueEvent(kInputMouseLeftButton, eInputEnd, position.x, position.y, agent,
                            InputMapper::kNoController, nullptr);
    return lua_gettop(L);
}

int luaNoEffect(lua_State* L) {
    return ScriptReturnNothing(L);
}

// The usage-tracking count went through an outside library that this platform does not have: the
// arguments are read and nothing is sent, as when the library cannot be loaded.
int luaQMXSendTracking(lua_State* L) {
    ScriptArgToText(L, 1);
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, GetProjectName, &luaGetProjectName);
CV_SCRIPT_FUNCTION(Engine, IsSafeMode, &luaIsSafeMode);
CV_SCRIPT_FUNCTION(Engine, IsToolBuild, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsRunningFromCommandLine, &luaIsRunningFromCommandLine);
CV_SCRIPT_FUNCTION(Engine, IsEnginePC, &ScriptReturnTrue);
CV_SCRIPT_FUNCTION(Engine, IsEngineWii, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEngineXbox360, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEnginePS3, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEngineMac, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEngineIPhone, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEngineAndroid, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsRunningFromMaya, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsEditorMode, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Engine, IsRunningSteam, &luaIsRunningSteam);
CV_SCRIPT_FUNCTION(Engine, IsRunningUnattended, &luaIsRunningUnattended);
CV_SCRIPT_FUNCTION(Engine, GameMode, &KeepArguments);
CV_SCRIPT_FUNCTION(Engine, EditorMode, &KeepArguments);
CV_SCRIPT_FUNCTION(Engine, ResetSourceSafe, &KeepArguments);
CV_SCRIPT_FUNCTION(Engine, SetSourceSafeNoToAll, &KeepArguments);
CV_SCRIPT_FUNCTION(Engine, FullScreen, &luaFullScreen);
CV_SCRIPT_FUNCTION(Engine, IsFullScreen, &luaIsFullScreen);
CV_SCRIPT_FUNCTION(Engine, EngineQuit, &luaEngineQuit);
CV_SCRIPT_FUNCTION(Engine, GetExecutable, &luaGetExecutable);
CV_SCRIPT_FUNCTION(Engine, GetPreferences, &luaGetPreferences);
CV_SCRIPT_FUNCTION(Engine, UpdateUsagePrefs, &luaUpdateUsagePrefs);
CV_SCRIPT_FUNCTION(Engine, GameGetName, &luaGameGetName);
CV_SCRIPT_FUNCTION(Engine, GameSetName, &luaGameSetName);
CV_SCRIPT_FUNCTION(Engine, GameGetFriendlyName, &luaGameGetFriendlyName);
CV_SCRIPT_FUNCTION(Engine, GameSetFriendlyName, &luaGameSetFriendlyName);
CV_SCRIPT_FUNCTION(Engine, GameSetSaveDataGameName, &luaGameSetSaveDataGameName);
CV_SCRIPT_FUNCTION(Engine, GameSetSaveDataComment, &luaGameSetSaveDataComment);
CV_SCRIPT_FUNCTION(Engine, GameSetPermitsManualSaves, &luaGameSetPermitsManualSaves);
CV_SCRIPT_FUNCTION(Engine, ProjectSetID, &luaProjectSetID);
CV_SCRIPT_FUNCTION(Engine, GetSubProjectExists, &luaGetSubProjectExists);
CV_SCRIPT_FUNCTION(Engine, SetSubProject, &luaSetSubProject);
CV_SCRIPT_FUNCTION(Engine, RegisterShutdownCallback, &luaRegisterShutdownCallback);
CV_SCRIPT_FUNCTION(Engine, GetUserSystemLanguage, &luaGetUserSystemLanguage);
CV_SCRIPT_FUNCTION(Engine, RegionGetGeo, &luaRegionGetGeo);
CV_SCRIPT_FUNCTION(Engine, RegionGetLocale, &luaRegionGetGeo);
CV_SCRIPT_FUNCTION(Engine, DeveloperKeyPressed, &luaDeveloperKeyPressed);
CV_SCRIPT_FUNCTION(Engine, MouseClick, &luaMouseClick);
CV_SCRIPT_FUNCTION(Engine, LuaSetTrace, &luaNoEffect);
CV_SCRIPT_FUNCTION(Engine, LuaNotTrace, &luaNoEffect);
CV_SCRIPT_FUNCTION(Engine, Print, &luaNoEffect);
CV_SCRIPT_FUNCTION(Engine, QMXSendTracking, &luaQMXSendTracking);
