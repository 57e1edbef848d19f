// Fuzz target: the platform, console-platform and mail script functions called with arguments of every
// kind (statistic types of any case, numeric and other texts, NaN and huge numbers, long texts, tables,
// booleans, nil) over a running online-service client whose statistics arrived. No call may raise a
// script error, no presence text past its cut may reach the client, the cursor limits stay finite and
// inside the screen, and every storage bracket is closed again.
#include "app/input/PlatformInput.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "net/InstallNetSeams.h"
#include "net/SteamServices.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/net/FakeSteamClient.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

const char* const kPlatformFunctions[] = {
    "PlatformGetStat",
    "PlatformSetStat",
    "PlatformUnlockAchievement",
    "PlatformSetUserContext",
    "PlatformGlobalData_Set",
    "PlatformGlobalData_Get",
    "PlatformResetStatsAndAchievements",
    "PlatformOpenURL",
    "PlatformGetUserID",
    "WriteAchievement",
    "SetRichPresenceGameState",
    "InputSetCursorLimits",
    "InputEnableJoystick",
    "UpdateStatInt64",
    "ShowMarketplaceUI",
    "MailCreateEmail",
    "MailGetMailboxEmailIDs",
    "MailGetNumMailboxEmails",
    "MailAddEmailFileAttachment",
    "MailSaveMailboxEmailAttachmentAs",
    "MailInit",
    "PlatformGetAchievements",
    "ShowAchievementsUI",
    "StartExternalPlatforms",
};
const char* const kPlatformArguments[] = {
    "nil",
    "true",
    "false",
    "0",
    "1",
    "-1",
    "0.5",
    "2.5",
    "-3.7",
    "0/0",
    "1e38",
    "-1e38",
    "2^31",
    "'int'",
    "'float'",
    "'Int'",
    "''",
    "'0x10'",
    "'010'",
    "'abc'",
    "'12abc'",
    "'  -7'",
    "'inbox'",
    "'OUTBOX'",
    "'console_app'",
    "'Public_Email'",
    "'x.prop'",
    "{}",
    "{1, 2}",
    "string.rep('k', 70)",
    "string.rep('v', 300)",
    "'https://example.test/'",
    "'GameState'",
    "'0xFFFFFFFFFF'",
};
constexpr size_t kPlatformMaxArguments = 4;
constexpr size_t kPlatformMaxCalls = 48;
constexpr size_t kMaxPresenceKey = 63;
constexpr size_t kMaxPresenceValue = 255;
constexpr uint64_t kGameId = 0x234567;

// A platform keeping its settings in memory.
class MemoryPlatform : public Platform {
public:
    bool WriteSetting(const String& section, const String& key, const String& value) override {
        mSettings[std::string(section) + "/" + std::string(key)] = std::string(value);
        return true;
    }
    bool ReadSetting(const String& section, const String& key, String& value) const override {
        const auto found = mSettings.find(std::string(section) + "/" + std::string(key));
        if (found == mSettings.end())
            return false;
        value = String(found->second);
        return true;
    }
    std::map<std::string, std::string> mSettings;
};

void CheckState(const cvtest::FakeSteamClient& fake) {
    for (const auto& presence : fake.mPresence)
        if (presence.first.size() > kMaxPresenceKey || presence.second.size() > kMaxPresenceValue)
            FuzzFail("a presence text past its cut reached the client");
    float limits[4];
    PlatformInput::GetJoystickCursorLimits(limits[0], limits[1], limits[2], limits[3]);
    for (const float limit : limits)
        if (!std::isfinite(limit) || limit < 0.0f)
            FuzzFail("a cursor limit outside the screen");
    if (Platform::GetStorageAccessNesting() != 0)
        FuzzFail("a storage bracket left open");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallNetSeams();
    SetPlatformFactory([]() -> Platform* { return new MemoryPlatform; });
    CreatePlatform();
    auto client = std::make_unique<cvtest::FakeSteamClient>();
    cvtest::FakeSteamClient& fake = *client;
    platform::InstallSteamClient(std::move(client));
    SteamCreateRecord();
    SteamRunFrame();
    fake.QueueStatsReceived(kGameId, platform::kSteamResultOK);
    SteamRunFrame();
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const std::string script = ScriptCallsOf(data, size, kPlatformFunctions, kPlatformArguments,
                                             kPlatformMaxArguments, kPlatformMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    SteamRunFrame();
    CheckState(fake);
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    DestroyPlatform();
    SetPlatformFactory(nullptr);
    SteamShutdown();
    platform::InstallSteamClient(nullptr);
    PlatformInput::ResetDeviceState();
    ResetAllSeams();
    cache.Shutdown();
    return 0;
}

// Statistics of both types written from texts and read back, presence too long, settings stored and
// read, cursor limits out of range, mail names of mixed case.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({1,  3, 13, 17, 13,    // PlatformSetStat('int', '0x10', 'int')
                   0,  2, 13, 13,        // PlatformGetStat('int', 'int')
                   0,  2, 13, 15,        // PlatformGetStat('int', 'Int')
                   3,  2, 29, 30,        // PlatformSetUserContext(long, longer)
                   4,  3, 14, 14, 4,     // PlatformGlobalData_Set('float', 'float', 1)
                   5,  2, 14, 14,        // PlatformGlobalData_Get('float', 'float')
                   11, 4, 5,  7,  10, 9, // InputSetCursorLimits(-1, 0.5, 1e38, 0/0)
                   15, 1, 24, 16, 1,  23, 18, 3, 22, 25, 1, 2, 1, 9});
}
