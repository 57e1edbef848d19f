// The script functions of the console-style platform interface: how the last start came about (the
// reset code and the user bits that survive an engine restart), the hardware exits a game holds off or
// triggers, the system overlay, the network error state, and settings this platform accepts and ignores.
#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "net/NetworkErrorState.h"
#include "object/HandleObjectInfo.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The answers of GetResetCode: a start after a hardware reset, and every other start.
constexpr int kResetCodeHardwareReset = 2;
constexpr int kResetCodeNormal = 1;
// PointerEnable reads its number only when given exactly this many arguments.
constexpr int kPointerEnableWithNumber = 2;

int luaGetResetCode(lua_State* L) {
    lua_settop(L, 0);
    const bool hardwareReset = (GameEngine::GetResetCode() & GameEngine::kResetReasonHardwareReset) != 0;
    lua_pushnumber(L, hardwareReset ? kResetCodeHardwareReset : kResetCodeNormal);
    return 1;
}

// Numbers outside 0 to 7 change nothing.
int luaSetResetUserBit(lua_State* L) {
    const int32_t index = ScriptArgToWholeNumber(L, 1);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    GameEngine::SetResetUserBit(index, on);
    return 0;
}

int luaGetResetUserBit(lua_State* L) {
    const int32_t index = ScriptArgToWholeNumber(L, 1);
    return ScriptReturnBool(L, GameEngine::GetResetUserBit(index));
}

// Each of the five exits counts the suspension: two suspensions need two resumes.
int luaSuspendSystemExits(lua_State* L) {
    const bool suspend = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    GameEngine::HardwareExit* const exits[] = {
        GameEngine::GetHardwareExit(),        GameEngine::GetHardwareExitPower(),
        GameEngine::GetHardwareExitChannel(), GameEngine::GetHardwareExitDataScreen(),
        GameEngine::GetHardwareExitManual(),
    };
    for (GameEngine::HardwareExit* const exit : exits)
        exit->Enable(!suspend);
    return 0;
}

// The next start-up sees a hardware reset; the reset exit restarts the engine in this process once the
// application loop finds it allowed.
int luaResetSystemHardware(lua_State* L) {
    lua_settop(L, 0);
    GameEngine::SetHardwareResetInProgress(true);
    GameEngine::SetResetReason(GameEngine::kResetReasonHardwareReset, true);
    GameEngine::GetHardwareExit()->Request();
    GameEngine::SetHardwareResetInProgress(false);
    return 0;
}

// The system overlay of this platform never activates.
int luaSystemHUDAnswersFalse(lua_State* L) {
    return ScriptReturnBool(L, false);
}

// The texture is loaded when it can be, for an overlay background this platform does not show.
int luaSystemHUDSetBGTexture(lua_State* L) {
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 1);
    lua_settop(L, 0);
    if (HandleObjectInfo* const info = texture.GetHandleObjectInfo())
        info->EnsureLoaded(String());
    return 0;
}

int luaNetworkErrorOccurred(lua_State* L) {
    return ScriptReturnBool(L, NetworkErrorState::Get().ErrorOccurred());
}

int luaNetworkGetLastErrorText(lua_State* L) {
    return ScriptReturnString(L, NetworkErrorState::Get().GetLastErrorText());
}

int luaNetworkResetErrorStatus(lua_State* L) {
    lua_settop(L, 0);
    NetworkErrorState::Get().NetworkResetErrorState();
    return 0;
}

// The optional number is read only beside exactly one other argument, and then ignored like the flag.
int luaPointerEnable(lua_State* L) {
    if (lua_gettop(L) == kPointerEnableWithNumber)
        ScriptArgToWholeNumber(L, 2);
    lua_settop(L, 0);
    return 0;
}

int luaGetDateTimeWii(lua_State* L) {
    return ScriptReturnString(L, String());
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, GetResetCode, &luaGetResetCode);
CV_SCRIPT_FUNCTION(Engine, SetResetUserBit, &luaSetResetUserBit);
CV_SCRIPT_FUNCTION(Engine, GetResetUserBit, &luaGetResetUserBit);
CV_SCRIPT_FUNCTION(Engine, SuspendSystemExits, &luaSuspendSystemExits);
CV_SCRIPT_FUNCTION(Engine, ResetSystemHardware, &luaResetSystemHardware);
CV_SCRIPT_FUNCTION(Engine, ActivateSystemHUD, &luaSystemHUDAnswersFalse);
CV_SCRIPT_FUNCTION(Engine, CanActivateSystemHUD, &luaSystemHUDAnswersFalse);
CV_SCRIPT_FUNCTION(Engine, SystemHUDSetBGTexture, &luaSystemHUDSetBGTexture);
CV_SCRIPT_FUNCTION(Engine, NetworkErrorOccurred, &luaNetworkErrorOccurred);
CV_SCRIPT_FUNCTION(Engine, NetworkGetLastErrorText, &luaNetworkGetLastErrorText);
CV_SCRIPT_FUNCTION(Engine, NetworkResetErrorStatus, &luaNetworkResetErrorStatus);
CV_SCRIPT_FUNCTION(Engine, ScreenBurnInProtectionEnable, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(Engine, SystemInterruptionEnable, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(Engine, SetSystemInterruptionDelayTime, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(Engine, SetSystemInterruptionDelayTimeToDefault, &ScriptReturnArguments);
CV_SCRIPT_FUNCTION(Engine, PointerEnable, &luaPointerEnable);
CV_SCRIPT_FUNCTION(Engine, GetDateTimeWii, &luaGetDateTimeWii);
CV_SCRIPT_FUNCTION(Engine, OutlinerAddAgentScriptCommand, &ScriptReturnArguments);
CV_SCRIPT_FUNCTION(Engine, OutlinerAddSceneScriptCommand, &ScriptReturnArguments);
CV_SCRIPT_FUNCTION(Engine, SendQueuedTaskNotifications, &ScriptReturnNothing);
