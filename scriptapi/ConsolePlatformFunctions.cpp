// The console-platform script functions: games written for a console call them unconditionally, so
// every name is kept. The joystick switch, the cursor limits, achievements and presence act through
// the platform; the rest give fixed answers.
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/input/PlatformInput.h"
#include "app/platform/Platform.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/PlatformRequest.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cmath>

namespace {

// Gives scripts the set of console-platform names they expect. Calls with an effect read their
// arguments and pass them to PlatformInput or to the current Platform, which is fetched on each
// call and may be absent. Names that need no behaviour have no function here: the registrations at
// the end bind them straight to shared helpers that return true, false, nil or nothing.
const char* const kConnectionStatus = "Connected";
const char* const kGameStateKey = "GameState";

// The answer is a constant and does not consult the platform, so scripts cannot use it to detect a
// lost connection.
int luaGetConnectionStatus(lua_State* L) {
    return ScriptReturnString(L, String(kConnectionStatus));
}

int luaGetCurrentUserXUID(lua_State* L) {
    return ScriptReturnString(L, String());
}

int luaInputEnableJoystick(lua_State* L) {
    // A missing argument or nil counts as false and switches the joystick off; the number 0 counts
    // as true in Lua and switches it on.
    PlatformInput::SetJoystickEnabled(lua_toboolean(L, 1) != 0);
    return ScriptReturnNothing(L);
}

int luaInputIsJoystickEnabled(lua_State* L) {
    return ScriptReturnBool(L, PlatformInput::IsJoystickEnabled());
}

// A limit as a fraction of the screen, read as a number (a numeric text too): not a number, NaN or
// negative is 0, 1 or more is 1.
float LimitFraction(lua_State* L, int index) {
    const float value = ScriptArgToFloat(L, index);
    // NaN needs its own test because it compares false with everything: it would pass both range
    // checks and come out unchanged. Otherwise -0.2 gives 0, 0.25 stays 0.25 and 1.5 gives 1.
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return value >= 1.0f ? 1.0f : value;
}

// InputSetCursorLimits(left, top, right, bottom): fractions of "Fullscreen Size" (0 by 0 without it).
int luaInputSetCursorLimits(lua_State* L) {
    const float left = LimitFraction(L, 1);
    const float top = LimitFraction(L, 2);
    const float right = LimitFraction(L, 3);
    const float bottom = LimitFraction(L, 4);
    Vector2 size(0.0f, 0.0f);
    // Without preferences the size stays 0 by 0. After a failed lookup it is set to zero again, so
    // the limits do not depend on what the lookup left in it.
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        if (!prefs->GetKeyValue(kPropKeyFullscreenSize, size))
            size = Vector2(0.0f, 0.0f);
    // Horizontal fractions scale by the width and vertical ones by the height: 0.1, 0.1, 0.9, 0.9
    // at 1920 by 1080 gives 192, 108, 1728, 972. With a zero size all four limits become 0.
    PlatformInput::SetJoystickCursorLimits(left * size.x, top * size.y, right * size.x, bottom * size.y);
    return ScriptReturnNothing(L);
}

int luaWriteAchievement(lua_State* L) {
    const String name = ScriptArgToStringOnly(L, 1);
    // With no platform the request is dropped, and the script gets no result in either case, so it
    // cannot tell whether anything was unlocked.
    if (Platform* const platform = GetPlatform())
        platform->UnlockAchievement(name);
    return ScriptReturnNothing(L);
}

int luaSetRichPresenceGameState(lua_State* L) {
    const String text = ScriptArgToStringOnly(L, 1);
    // The script chooses only the text; the presence key is fixed, so each call addresses the same
    // entry.
    if (Platform* const platform = GetPlatform())
        platform->SetPresence(String(kGameStateKey), text);
    return ScriptReturnNothing(L);
}

int luaShowAchievementsUI(lua_State* L) {
    // The helper's return value goes straight back to Lua as this function's own, so the helper
    // decides what the script receives. The literal passed along matches the registered script
    // name and should change together with it.
    return ScriptRequestAchievementsOverlay(L, "ShowAchievementsUI");
}

// The sign-in request with the flag true and false.
int luaStartPlayingGame(lua_State* L) {
    return ScriptRequestSignIn(L, "StartPlayingGame");
}

int luaStopPlayingGame(lua_State* L) {
    return ScriptRequestSignIn(L, "StopPlayingGame");
}

int luaGetAchievements(lua_State* L) {
    return ScriptRequestAchievementList(L, "GetAchievements");
}

// The platform's user-space answer (always true here).
int luaUserSpaceAvailable(lua_State* L) {
    const Platform* const platform = GetPlatform();
    // With no platform the answer is true, so scripts that test this before going on are not held
    // up.
    return ScriptReturnBool(L, !platform || platform->IsUserSpaceAvailable());
}

// ShowMarketplaceUI([offer], [number]): the platform's store request.
int luaShowMarketplaceUI(lua_State* L) {
    // Only the offer is read; the optional number is accepted and ignored. Without a platform the
    // call does nothing.
    const String offer = ScriptArgToStringOnly(L, 1);
    if (Platform* const platform = GetPlatform())
        platform->OpenStore(offer);
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(ConsolePlatform, InputEnableJoystick, &luaInputEnableJoystick);
CV_SCRIPT_FUNCTION(ConsolePlatform, InputIsJoystickEnabled, &luaInputIsJoystickEnabled);
CV_SCRIPT_FUNCTION(ConsolePlatform, InputSetCursorLimits, &luaInputSetCursorLimits);
CV_SCRIPT_FUNCTION(ConsolePlatform, WriteAchievement, &luaWriteAchievement);
CV_SCRIPT_FUNCTION(ConsolePlatform, SetRichPresenceGameState, &luaSetRichPresenceGameState);
CV_SCRIPT_FUNCTION(ConsolePlatform, ShowAchievementsUI, &luaShowAchievementsUI);
CV_SCRIPT_FUNCTION(ConsolePlatform, StartPlayingGame, &luaStartPlayingGame);
CV_SCRIPT_FUNCTION(ConsolePlatform, StopPlayingGame, &luaStopPlayingGame);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetAchievements, &luaGetAchievements);
// Three script names share one function, so a change to luaUserSpaceAvailable alters the answer of
// all three.
CV_SCRIPT_FUNCTION(ConsolePlatform, IsStorageSelected, &luaUserSpaceAvailable);
CV_SCRIPT_FUNCTION(ConsolePlatform, IsUserSignedIn, &luaUserSpaceAvailable);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetPrefsLoaded, &luaUserSpaceAvailable);
// Bound directly to a shared helper. To give such a name real behaviour, write a function above
// and register that instead; editing the helper would affect the other names bound to it.
CV_SCRIPT_FUNCTION(ConsolePlatform, IsUserOnline, &ScriptReturnTrue);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetConnectionStatus, &luaGetConnectionStatus);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetCurrentUserXUID, &luaGetCurrentUserXUID);
CV_SCRIPT_FUNCTION(ConsolePlatform, IsSaveGameCorrupt, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(ConsolePlatform, IsSystemUIShowing, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(ConsolePlatform, GameRelaunched, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(ConsolePlatform, ShowSystemMessageUI, &ScriptReturnFalse);
// Scripts get nil from these four, so they must test the result before indexing it, since indexing
// nil raises a Lua error.
CV_SCRIPT_FUNCTION(ConsolePlatform, GetStats, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetStatsMeta, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetProfile, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(ConsolePlatform, GetFriends, &ScriptReturnNil);
// These calls push no result; a script that uses one as a value in an expression sees nil.
CV_SCRIPT_FUNCTION(ConsolePlatform, SetMessagesWhileLoading, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, SetContentName, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, SetContentSize, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, StorageDeviceErrorOnRemoval, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, ShowStorageDeviceSelectionUI, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, ShowSignInUI, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, SetNotifyPositionUI, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, WriteGamerPicture, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, InputSetJoystickDeadzone, &ScriptReturnNothing);
// The names ending in AndWait use the same plain helper as their neighbours, so a script calling
// one carries on without a pause.
CV_SCRIPT_FUNCTION(ConsolePlatform, UpdateStatsAndWait, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, UpdateAchievementsAndWait, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, UpdateProfileAndWait, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, UpdateFriendsAndWait, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(ConsolePlatform, ShowMarketplaceUI, &luaShowMarketplaceUI);
CV_SCRIPT_FUNCTION(ConsolePlatform, UpdateStatInt64, &ScriptReturnNothing);
