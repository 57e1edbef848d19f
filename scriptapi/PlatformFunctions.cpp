// The Platform* script functions: one set of names for the services that differ between platforms.
// Statistics, achievements, presence and the overlay go through the platform to the online-service
// client and act only once its statistics have arrived; the settings go to the platform's settings
// store; the mobile and console services this platform lacks give fixed answers.
#include "app/platform/Platform.h"
#include "foundation/String.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/PlatformRequest.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// IOSGetCountryCode answers with this on every machine; no locale or account is consulted.
const char* const kCountryCode = "US";
// The two type words are compared as written, so a script has to pass exactly one of them as the
// type of a statistic.
const char* const kStatTypeInt = "int";
const char* const kStatTypeFloat = "float";

// Answers false both when the network is unreachable and when no platform object exists; a script
// cannot tell the two apart.
int luaPlatformIsConnectedToInternet(lua_State* L) {
    const Platform* const platform = GetPlatform();
    return ScriptReturnBool(L, platform && platform->IsInternetReachable());
}

// Without a platform the pack folder counts as not in use, so the answer is false and not nil.
int luaIsRunningFromPack(lua_State* L) {
    const Platform* const platform = GetPlatform();
    return ScriptReturnBool(L, platform && platform->IsPackFolderInUse());
}

int luaIOSGetCountryCode(lua_State* L) {
    return ScriptReturnString(L, String(kCountryCode));
}

// The platform's answer of a text query; "" without a platform.
template <String (Platform::*Query)() const> int PlatformText(lua_State* L) {
    // The query is a template argument, so each registration below gets a plain function of its
    // own that Lua can call without any upvalue. It fits only const members of Platform that take
    // nothing and return a String.
    const Platform* const platform = GetPlatform();
    return ScriptReturnString(L, platform ? (platform->*Query)() : String());
}

int luaPlatformGetDeviceType(lua_State* L) {
    // The struct is filled only when there is a platform; otherwise the field goes back as its
    // constructor left it.
    PlatformDeviceInfo info;
    if (const Platform* const platform = GetPlatform())
        platform->GetDeviceInfo(info);
    return ScriptReturnString(L, info.mDeviceType);
}

// The same query as for the device type, with another field returned; both fields come from one
// GetDeviceInfo call, which is made anew each time.
int luaPlatformGetDeviceName(lua_State* L) {
    PlatformDeviceInfo info;
    if (const Platform* const platform = GetPlatform())
        platform->GetDeviceInfo(info);
    return ScriptReturnString(L, info.mDeviceName);
}

// The answer is an empty text and not nil, so a script can compare or join it without a test.
int luaPlatformGetLaunchURL(lua_State* L) {
    return ScriptReturnString(L, String());
}

// Scripts decide when the platform services start; without a platform the call passes silently.
int luaStartExternalPlatforms(lua_State* L) {
    if (Platform* const platform = GetPlatform())
        platform->Startup();
    return ScriptReturnNothing(L);
}

int luaPlatformOpenURL(lua_State* L) {
    // The address goes to the platform unchecked by PlatformCanOpenURL, whose answer is a fixed
    // false: a script that asks first will not call this, one that calls it directly still has its
    // address handed on.
    const String address = ScriptArgToStringOnly(L, 1);
    if (Platform* const platform = GetPlatform())
        platform->OpenUrl(address);
    return ScriptReturnNothing(L);
}

// PlatformOpenAchievementUI: the overlay's achievements page.
int luaPlatformOpenAchievementUI(lua_State* L) {
    // The name passed on appears in the error text when the caller is not a script thread. Both
    // registered spellings of this function report this one name.
    return ScriptRequestAchievementsOverlay(L, "PlatformOpenAchievementUI");
}

int luaPlatformUnlockAchievement(lua_State* L) {
    // The name is read before the platform is looked up, so the argument is handled in the same
    // way with and without a platform.
    const String name = ScriptArgToStringOnly(L, 1);
    if (Platform* const platform = GetPlatform())
        platform->UnlockAchievement(name);
    return ScriptReturnNothing(L);
}

int luaPlatformResetStatsAndAchievements(lua_State* L) {
    // Achievements are reset only on request: a call without the argument clears the statistics
    // alone.
    const bool achievementsToo = ScriptArgToOptionalBool(L, 1, false);
    if (Platform* const platform = GetPlatform())
        platform->ResetStats(achievementsToo);
    return ScriptReturnNothing(L);
}

// The statistic type argument: exactly "int" for integers, exactly "float" or no argument for numbers;
// any other text is a misuse, and numbers are used.
bool StatTypeIsInt(lua_State* L, int index, const char* function) {
    // Only an argument that is really absent leaves here. An explicit nil is an argument to Lua,
    // so it goes on to the comparison with the two words.
    if (lua_isnone(L, index))
        return false;
    const String type = ScriptArgToStringOnly(L, index);
    if (type == kStatTypeInt)
        return true;
    // Reporting does not end the call. PlatformSetStat("x", 5, "integer") is marked as a misuse
    // and then still writes 5 through SetStatFloat.
    if (type != kStatTypeFloat)
        ScriptFunctionFailed((std::string(function) + ": the type is \"int\" or \"float\"").c_str());
    return false;
}

// PlatformGetStat(name [, type]): the statistic, nil when it cannot be read.
int luaPlatformGetStat(lua_State* L) {
    const String name = ScriptArgToStringOnly(L, 1);
    // Checked before the platform is, so a wrong type word is reported even where there is no
    // platform to ask.
    const bool asInt = StatTypeIsInt(L, 2, "PlatformGetStat");
    const Platform* const platform = GetPlatform();
    if (!platform)
        return ScriptReturnNil(L);
    // The name is already a String of its own, so the arguments can go; the pushed statistic is
    // then the sole value on the stack.
    lua_settop(L, 0);
    if (asInt) {
        // The local start value never reaches the script: a failed read returns nil, which keeps
        // an unreadable statistic apart from one that is really 0.
        int32_t value = 0;
        if (!platform->GetStatInt(name, value))
            return ScriptReturnNil(L);
        lua_pushnumber(L, static_cast<lua_Number>(value));
    } else {
        float value = 0.0f;
        if (!platform->GetStatFloat(name, value))
            return ScriptReturnNil(L);
        // Either branch pushes a Lua number; the type argument only selects which getter is asked.
        lua_pushnumber(L, static_cast<lua_Number>(value));
    }
    return 1;
}

// Text as scanf's "%i" reads it (decimal, "0x" hexadecimal, "0" octal, a sign, leading blanks): 0 when
// it does not parse; beyond the 32-bit range its nearest end.
int32_t ParseIntText(const String& text) {
    const char* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x1F" gives 31, "010" gives 8 and "10" gives 10.
    // Reading stops at the first character that does not fit, so "12abc" gives 12.
    const long long value = std::strtoll(begin, &end, 0);
    // The end pointer stays at the beginning when no digits were found, which tells unparsable
    // text from a real "0", though both give 0.
    if (end == begin)
        return 0;
    // The value is read in 64 bits so that the 32-bit limits can be tested before the cast.
    // "3000000000" becomes 2147483647, and a text too long even for 64 bits is held by strtoll at
    // its own limit and lands here too.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Text as scanf's "%f" reads it: 0 when it does not parse.
float ParseFloatText(const String& text) {
    const char* const begin = text.c_str();
    char* end = nullptr;
    // As with the integers, trailing text is ignored: "1.5x" gives 1.5.
    const float value = std::strtof(begin, &end);
    return end == begin ? 0.0f : value;
}

// PlatformSetStat(name, value [, type]): a number as it is (or cut toward zero), a text parsed, any other
// value writes nothing.
int luaPlatformSetStat(lua_State* L) {
    const String name = ScriptArgToStringOnly(L, 1);
    const bool asInt = StatTypeIsInt(L, 3, "PlatformSetStat");
    Platform* const platform = GetPlatform();
    // lua_type and not lua_isnumber, because the latter also accepts a string such as "0x10";
    // strings have to reach the parsers below.
    const int type = lua_type(L, 2);
    if (platform && type == LUA_TNUMBER) {
        // Whole numbers drop their fraction here: with type "int", 3.9 is written as 3.
        if (asInt)
            platform->SetStatInt(name, ScriptArgToWholeNumber(L, 2));
        else
            platform->SetStatFloat(name, static_cast<float>(lua_tonumber(L, 2)));
    } else if (platform && type == LUA_TSTRING) {
        // The type argument picks the parser as well as the setter. "2.7" is written as 2 with
        // "int", since the integer parser stops at the point, and as 2.7 without a type.
        const String text = ScriptArgToStringOnly(L, 2);
        if (asInt)
            platform->SetStatInt(name, ParseIntText(text));
        else
            platform->SetStatFloat(name, ParseFloatText(text));
    }
    return ScriptReturnNothing(L);
}

int luaPlatformSetUserContext(lua_State* L) {
    // PlatformSetUserContext(key, value): both are read as strings and set together as one
    // presence entry.
    const String key = ScriptArgToStringOnly(L, 1);
    const String value = ScriptArgToStringOnly(L, 2);
    if (Platform* const platform = GetPlatform())
        platform->SetPresence(key, value);
    return ScriptReturnNothing(L);
}

// PlatformGlobalData_Set(section, key, value): a string or a number is stored as its text; any other
// value stores nothing and answers false.
int luaPlatformGlobalDataSet(lua_State* L) {
    const String section = ScriptArgToStringOnly(L, 1);
    const String key = ScriptArgToStringOnly(L, 2);
    const int type = lua_type(L, 3);
    Platform* const platform = GetPlatform();
    // The type is tested before any conversion, so a nil, boolean or table is refused here instead
    // of being stored as some text.
    if (!platform || (type != LUA_TSTRING && type != LUA_TNUMBER))
        return ScriptReturnBool(L, false);
    const String text = ScriptArgToText(L, 3);
    // A false answer therefore has three causes: no platform, a value of another type, or a write
    // the platform's store did not accept.
    return ScriptReturnBool(L, platform->WriteSetting(section, key, text));
}

// PlatformGlobalData_Get(section, key): the stored text, "" when there is none.
int luaPlatformGlobalDataGet(lua_State* L) {
    const String section = ScriptArgToStringOnly(L, 1);
    const String key = ScriptArgToStringOnly(L, 2);
    String value;
    const Platform* const platform = GetPlatform();
    // The text is cleared after a failed read so that nothing the store may have left in it is
    // returned. A stored empty text and a missing key look the same to the script.
    if (!platform || !platform->ReadSetting(section, key, value))
        value.clear();
    return ScriptReturnString(L, value);
}

int luaPlatformGetAchievements(lua_State* L) {
    // The helper's result must be returned directly: it may be a yield, which Lua allows only as
    // the return value of a C function.
    return ScriptRequestAchievementList(L, "PlatformGetAchievements");
}

int luaPlatformRequestSignIn(lua_State* L) {
    return ScriptRequestSignIn(L, "PlatformRequestSignIn");
}

} // namespace

// In each registration the second name is the one scripts call. Questions with one fixed answer
// point straight at a shared ScriptReturn function and need no function here.
CV_SCRIPT_FUNCTION(PlatformServices, PlatformIsConnectedToInternet, &luaPlatformIsConnectedToInternet);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformIsUserSpaceAvailable, &ScriptReturnTrue);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformIsAgeRestricted, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(PlatformServices, IsRunningFromPack, &luaIsRunningFromPack);
CV_SCRIPT_FUNCTION(PlatformServices, IOSGetCountryCode, &luaIOSGetCountryCode);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetMachineID, &PlatformText<&Platform::GetMachineId>);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetRegion, &PlatformText<&Platform::GetUserGeoId>);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetUserID, &PlatformText<&Platform::GetUserId>);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetOsString, &PlatformText<&Platform::GetOsDescription>);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetDeviceType, &luaPlatformGetDeviceType);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetDeviceName, &luaPlatformGetDeviceName);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformCanOpenURL, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetLaunchURL, &luaPlatformGetLaunchURL);
CV_SCRIPT_FUNCTION(PlatformServices, StartExternalPlatforms, &luaStartExternalPlatforms);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformOpenURL, &luaPlatformOpenURL);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformOpenAchievementUI, &luaPlatformOpenAchievementUI);
// A second spelling of the line before, for scripts that use it; both names have to stay on the
// same function.
CV_SCRIPT_FUNCTION(PlatformServices, PlatformOpenAchivementUI, &luaPlatformOpenAchievementUI);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformUnlockAchievement, &luaPlatformUnlockAchievement);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformResetStatsAndAchievements,
                   &luaPlatformResetStatsAndAchievements);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetStat, &luaPlatformGetStat);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformSetStat, &luaPlatformSetStat);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformSetUserContext, &luaPlatformSetUserContext);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGlobalData_Set, &luaPlatformGlobalDataSet);
// pgds and pgdg are short names of the two settings functions and behave exactly like the long
// ones.
CV_SCRIPT_FUNCTION(PlatformServices, pgds, &luaPlatformGlobalDataSet);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGlobalData_Get, &luaPlatformGlobalDataGet);
CV_SCRIPT_FUNCTION(PlatformServices, pgdg, &luaPlatformGlobalDataGet);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetAchievements, &luaPlatformGetAchievements);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformRequestSignIn, &luaPlatformRequestSignIn);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformUpdateActivityIndicator, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformShowActivityIndicator, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformHideActivityIndicator, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformEnableExternalScreenCutoff, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformSetExternalScreenCutoff, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformRegisterNotification, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformShowKeyboard, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformHideKeyboard, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformRatingSetStrings, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformRatingSetParameters, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformRatingEventNotify, &ScriptReturnNothing);
// The kind of fixed answer matters to callers: questions and updates give false, and statistics
// lookups give nil.
CV_SCRIPT_FUNCTION(PlatformServices, PlatformUpdateNotification, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetStatsByRank, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetStatsByXUID, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetStatsByXUIDList, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformUpdateStats, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformFlushStats, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(PlatformServices, ShowGamerCardUI, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformGetFriends, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(PlatformServices, PlatformOpenStore, &ScriptReturnNothing);
