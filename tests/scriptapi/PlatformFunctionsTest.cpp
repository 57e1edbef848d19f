// The Platform*, console-platform and mail script functions: the statistics through a fake
// online-service client (nothing without it), the statistic type rule, text values of statistics, the
// settings round trip under both names, the internet check, the cursor limits from "Fullscreen Size",
// the mail answers by names of any case, and the fixed answers of the console tables.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/input/PlatformInput.h"
#include "app/platform/Platform_Linux.h"
#include "app/seams/Seams.h"
#include "foundation/Vector.h"
#include "net/InstallNetSeams.h"
#include "net/SteamServices.h"
#include "platform/HostLookup.h"
#include "tests/net/FakeSteamClient.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace cvtest {
namespace {

// Each statistics answer the tests queue carries this id, both in StartClient and in the tests
// that queue one themselves. A change here therefore reaches all of them together.
constexpr uint64_t kFakeGameId = 0x234567;

// Kept at namespace scope because the factory lambda captures nothing and can reach the
// configuration only through a global. The fixture constructor resets it to a default Config, so
// one test's folders never carry over into the next.
Platform_Linux::Config gPlatformConfig;

// One row for ExpectCalls. The call is pasted behind "return ", so statements do not fit here. A
// call that returns nothing is written as select('#', f()) with the result "0", which tells it
// apart from a call that returns a single nil, where the result is "nil".
struct CallCase {
    const char* mpCall;   // an expression
    const char* mpResult; // its value as Eval gives it
};

// Gives each test its own Linux platform, Steam state and input state, and puts the process-wide
// pieces back afterwards. Tests that need a client call StartClient; without that call no client
// is installed.
class PlatformFunctions : public ScriptApiTest {
protected:
    // GoogleTest builds a new fixture for each test, but the Steam, platform and input state is
    // global, so the constructor first clears what may be left over. The configuration has to be
    // filled before CreatePlatform, because the factory copies from it when it builds the
    // platform.
    PlatformFunctions() {
        SteamShutdown();
        InstallNetSeams();
        gPlatformConfig = Platform_Linux::Config();
        gPlatformConfig.mGlobalFolder = String(mTemp.Path() + "/game/");
        gPlatformConfig.mSettingsFolder = String(mTemp.Path() + "/settings");
        gPlatformConfig.mbHeadless = true;
        // The factory hands out a raw pointer from new. The fixture never deletes it and ends the
        // platform through DestroyPlatform instead.
        SetPlatformFactory([]() -> Platform* { return new Platform_Linux(gPlatformConfig); });
        CreatePlatform();
        PlatformInput::ResetDeviceState();
        // Drops the reports that setup may have raised, so that the first ScriptErrors call of a
        // test counts only the test's own.
        TakeReports("ScriptError");
    }
    // Steam is shut down before the client is replaced by null, so the shutdown can still use the
    // client. The seams go last, after everything that was set up on top of them. The base fixture
    // is destroyed after this body, so the temporary folder still exists while the platform is
    // taken down.
    ~PlatformFunctions() override {
        DestroyPlatform();
        SetPlatformFactory(nullptr);
        SteamShutdown();
        platform::InstallSteamClient(nullptr);
        PlatformInput::ResetDeviceState();
        ResetAllSeams();
    }
    // A fake client started by "StartExternalPlatforms" and the next frame, this game's statistics
    // received when asked.
    FakeSteamClient& StartClient(bool withStats) {
        auto client = std::make_unique<FakeSteamClient>();
        // The reference is taken before the move, since the local pointer is null afterwards. The
        // object itself does not move, so the reference stays good until the destructor installs a
        // null client.
        FakeSteamClient& fake = *client;
        platform::InstallSteamClient(std::move(client));
        Eval("StartExternalPlatforms()");
        SteamRunFrame();
        if (withStats) {
            // Queueing alone changes nothing for the scripts. The answer is delivered by the
            // following SteamRunFrame, so both steps are needed, in this order.
            fake.QueueStatsReceived(kFakeGameId, platform::kSteamResultOK);
            SteamRunFrame();
        }
        return fake;
    }
    // Counts the reports and removes them, so two calls in a row give the count and then 0. Loops
    // rely on this to get a separate count for each case.
    size_t ScriptErrors() { return TakeReports("ScriptError").size(); }
    // Taking the array by reference lets the compiler deduce N, so rows can be added without
    // keeping a count. Rows run from top to bottom against the same state, and a later row may
    // depend on what an earlier one stored.
    template <size_t N> static void ExpectCalls(const CallCase (&cases)[N]) {
        for (const CallCase& c : cases)
            EXPECT_EQ(Eval(std::string("return ") + c.mpCall), c.mpResult) << c.mpCall;
    }
};

} // namespace

// Without a client every function answers as without one.
TEST_F(PlatformFunctions, WithoutClient) {
    // Starting is asked for even though no client is installed, so the answers below are those
    // after a start that found nothing, not those before any start.
    Eval("StartExternalPlatforms()");
    SteamRunFrame();
    const CallCase cases[] = {
        {"IsRunningSteam()", "false"},
        {"PlatformGetUserID()", ""},
        {"PlatformGetStat('kills', 'int')", "nil"},
        {"PlatformGetStat('time')", "nil"},
        {"select('#', PlatformSetStat('kills', 3, 'int'))", "0"},
        {"select('#', PlatformUnlockAchievement('ACH'))", "0"},
        {"select('#', PlatformResetStatsAndAchievements(true))", "0"},
        {"select('#', PlatformSetUserContext('k', 'v'))", "0"},
        {"select('#', WriteAchievement('ACH'))", "0"},
        {"select('#', SetRichPresenceGameState('menu'))", "0"},
    };
    ExpectCalls(cases);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Follows one client from started to statistics received, then through writing, storing,
// resetting, rich presence and the overlay. The steps build on each other, so their order matters.
TEST_F(PlatformFunctions, StatisticsThroughTheClient) {
    FakeSteamClient& fake = StartClient(false);
    EXPECT_EQ(Eval("return IsRunningSteam()"), "true");
    // An id this long does not fit a single-precision script number without loss, so it has to
    // reach the script as text.
    EXPECT_EQ(Eval("return PlatformGetUserID()"), "76561198000000042");
    // Before the statistics arrive nothing is read or written.
    Eval("PlatformSetStat('kills', 4, 'int')");
    // The write above left no entry in the client, which is why the same statistic is set again
    // once the statistics have arrived.
    EXPECT_TRUE(fake.mIntStats.empty());
    fake.QueueStatsReceived(kFakeGameId, platform::kSteamResultOK);
    SteamRunFrame();
    Eval("PlatformSetStat('kills', 4, 'int') PlatformSetStat('time', 0.5)");
    EXPECT_EQ(Eval("return PlatformGetStat('kills', 'int')"), "4");
    EXPECT_EQ(Eval("return PlatformGetStat('time', 'float')"), "0.5");
    // A name the client does not know gives nil, not 0, so a script can tell a missing statistic
    // from one that stands at zero.
    EXPECT_EQ(Eval("return PlatformGetStat('missing', 'int')"), "nil");
    Eval("PlatformUnlockAchievement('ACH_A') WriteAchievement('ACH_B')");
    EXPECT_TRUE(fake.mAchievements["ACH_A"]);
    EXPECT_TRUE(fake.mAchievements["ACH_B"]);
    // Storing is gathered up: two statistics and two achievements were written above, and after
    // this frame the client has seen one store call, not four.
    SteamRunFrame();
    EXPECT_EQ(fake.mStoreCalls, 1);
    // The argument decides whether achievements are reset too. Left out it reaches the client as
    // 0, and true arrives as 1, as the two recorded calls below show.
    Eval("PlatformResetStatsAndAchievements() PlatformResetStatsAndAchievements(true)");
    Eval("PlatformSetUserContext('Chapter', 'two') SetRichPresenceGameState('menu')");
    // Stops the test if the count is wrong, since the next two checks index the entries directly.
    ASSERT_EQ(fake.mPresence.size(), 2u);
    EXPECT_EQ(fake.mPresence[0], std::make_pair(std::string("Chapter"), std::string("two")));
    // SetRichPresenceGameState takes only a value. It goes out as an ordinary presence pair under
    // the fixed key "GameState", next to the pair whose key the script chose itself.
    EXPECT_EQ(fake.mPresence[1], std::make_pair(std::string("GameState"), std::string("menu")));
    EXPECT_THAT(fake.mCalls, ::testing::Contains("ResetAllStats 0"));
    EXPECT_THAT(fake.mCalls, ::testing::Contains("ResetAllStats 1"));
    Eval("PlatformOpenURL('https://example.test/page')");
    EXPECT_THAT(fake.mOverlays, ::testing::ElementsAre("web:https://example.test/page"));
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Exactly "int" reads integers and exactly "float" (or nothing) numbers; any other text marks
// "ScriptError" and numbers are used.
TEST_F(PlatformFunctions, StatisticTypeRule) {
    FakeSteamClient& fake = StartClient(true);
    // The same name holds 7 as an integer and 2.25 as a float, so the value a call returns shows
    // which of the two was read.
    fake.mIntStats["score"] = 7;
    fake.mFloatStats["score"] = 2.25f;
    struct Case {
        const char* mpCall;
        const char* mpResult;
        size_t mErrors;
    };
    // Leaving the type out and passing nil are different cases. Both read 2.25, but only the
    // explicit nil is reported, so the function has to look at the number of arguments and not
    // just at the value.
    const Case cases[] = {
        {"PlatformGetStat('score', 'int')", "7", 0},      {"PlatformGetStat('score', 'float')", "2.25", 0},
        {"PlatformGetStat('score')", "2.25", 0},          {"PlatformGetStat('score', 'Int')", "2.25", 1},
        {"PlatformGetStat('score', 'FLOAT')", "2.25", 1}, {"PlatformGetStat('score', 5)", "2.25", 1},
        {"PlatformGetStat('score', nil)", "2.25", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("return ") + c.mpCall), c.mpResult) << c.mpCall;
        EXPECT_EQ(ScriptErrors(), c.mErrors) << c.mpCall;
    }
    // Writing follows the same rule as reading: 'Int' is not "int", so one error is reported and 3
    // is stored as the float 3.0.
    Eval("PlatformSetStat('n', 3, 'Int')");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_FLOAT_EQ(fake.mFloatStats["n"], 3.0f);
    // Uses count because indexing the map would itself create the entry whose absence is being
    // checked.
    EXPECT_EQ(fake.mIntStats.count("n"), 0u);
}

// Text values are read as scanf's "%i" (decimal, hexadecimal, octal) or "%f"; text that does not parse
// writes 0; a number is cut toward zero for an integer; any other value writes nothing.
TEST_F(PlatformFunctions, SetStatValues) {
    FakeSteamClient& fake = StartClient(true);
    struct Case {
        const char* mpValue;
        const char* mpType;
        int32_t mInt;
    };
    // Cutting toward zero shows at -3.7, which gives -3 where rounding down would give -4. The
    // last row is 2 to the power 24 plus 1: a single-precision float would turn it into 16777216,
    // so the text must be parsed as an integer directly and not by way of a script number.
    const Case intCases[] = {
        {"'42'", "int", 42},
        {"'0x10'", "int", 16},
        {"'010'", "int", 8},
        {"' -7'", "int", -7},
        {"'abc'", "int", 0},
        {"'12abc'", "int", 12},
        {"3.7", "int", 3},
        {"-3.7", "int", -3},
        {"'0'", "int", 0},
        // Past what the script's single-precision numbers hold, a text still gives the whole integer.
        {"'16777217'", "int", 16777217},
    };
    for (const Case& c : intCases) {
        // Removing the old entry makes the count check below prove that this case wrote something.
        // Without it, a case expecting 0 could pass on an entry that indexing had created.
        fake.mIntStats.erase("v");
        // The value is pasted in as script source, so the quotes inside mpValue decide whether the
        // function receives a text or a number.
        Eval(std::string("PlatformSetStat('v', ") + c.mpValue + ", '" + c.mpType + "')");
        ASSERT_EQ(fake.mIntStats.count("v"), 1u) << c.mpValue;
        EXPECT_EQ(fake.mIntStats["v"], c.mInt) << c.mpValue;
    }
    struct FloatCase {
        const char* mpValue;
        float mValue;
    };
    // No type is passed for these, so they take the float path. '1e2' shows that exponents are
    // read, giving 100.
    const FloatCase floatCases[] = {{"'2.5'", 2.5f}, {"'abc'", 0.0f}, {"0.3", 0.3f}, {"'1e2'", 100.0f}};
    for (const FloatCase& c : floatCases) {
        fake.mFloatStats.erase("f");
        Eval(std::string("PlatformSetStat('f', ") + c.mpValue + ")");
        ASSERT_EQ(fake.mFloatStats.count("f"), 1u) << c.mpValue;
        EXPECT_FLOAT_EQ(fake.mFloatStats["f"], c.mValue) << c.mpValue;
    }
    // Remembers how many calls the client has recorded. A table, a boolean and a missing value
    // must then add none, and they must do so without a script error.
    const size_t written = fake.mCalls.size();
    Eval("PlatformSetStat('t', {}, 'int') PlatformSetStat('t', true) PlatformSetStat('t')");
    EXPECT_EQ(fake.mCalls.size(), written);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The settings round trip through the platform's settings store, under both names; a value that is
// neither text nor a number stores nothing.
TEST_F(PlatformFunctions, GlobalDataRoundTrip) {
    // The rows depend on their order: what is set under one name is read back under the other. The
    // number 5 comes back as the string "5", a refused boolean leaves 'flag' empty, and 'count' in
    // another section is not found.
    const CallCase cases[] = {
        {"PlatformGlobalData_Get('Game', 'missing')", ""},
        {"PlatformGlobalData_Set('Game', 'count', 5)", "true"},
        {"PlatformGlobalData_Get('Game', 'count')", "5"},
        {"type(PlatformGlobalData_Get('Game', 'count'))", "string"},
        {"pgdg('Game', 'count')", "5"},
        {"pgds('Game', 'name', 'Ann Lee')", "true"},
        {"PlatformGlobalData_Get('Game', 'name')", "Ann Lee"},
        {"pgds('Game', 'ratio', 0.5)", "true"},
        {"pgdg('Game', 'ratio')", "0.5"},
        {"PlatformGlobalData_Set('Game', 'flag', true)", "false"},
        {"pgds('Game', 'table', {})", "false"},
        {"pgdg('Game', 'flag')", ""},
        {"pgdg('Other', 'count')", ""},
    };
    ExpectCalls(cases);
    String stored;
    // Reads past the script functions straight from the platform, which shows that the value
    // really reached the settings store and is kept there as text.
    ASSERT_TRUE(GetPlatform()->ReadSetting(String("Game"), String("count"), stored));
    EXPECT_EQ(stored, "5");
}

// The internet check: false with no host configured, true for "localhost".
TEST_F(PlatformFunctions, InternetCheck) {
    // The count is taken before the first check, so that the comparison after it shows that an
    // unconfigured host is answered without any lookup.
    const unsigned long lookups = platform::GetHostLookupCount();
    EXPECT_EQ(Eval("return PlatformIsConnectedToInternet()"), "false");
    EXPECT_EQ(platform::GetHostLookupCount(), lookups);
    // The settings belong to the Platform class and not to this test's platform object, so they
    // would outlive the test. They are restored below, and since the check in between is an
    // EXPECT, the restore runs even when it fails.
    const Platform::HttpSettings saved = Platform::GetHttpSettings();
    Platform::HttpSettings local = saved;
    local.mWebHostName = "localhost";
    Platform::SetHttpSettings(local);
    EXPECT_EQ(Eval("return PlatformIsConnectedToInternet()"), "true");
    Platform::SetHttpSettings(saved);
    // The console answer does not look.
    EXPECT_EQ(Eval("return GetConnectionStatus()"), "Connected");
}

// Each limit is read as a number (a text as the number it writes, as the script language reads it), clamped
// to 0 to 1 and scaled by "Fullscreen Size".
TEST_F(PlatformFunctions, CursorLimits) {
    GameEngine* const engine = GameEngine::CreateBare();
    ASSERT_NE(engine, nullptr);
    // Left and right scale with 1280, top and bottom with 720. For 0.25, 0.1, 0.75, 0.9 that gives
    // 320, 72, 960 and 648.
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyFullscreenSize, Vector2(1280.0f, 720.0f));
    struct Case {
        const char* mpArguments;
        float mLeft, mTop, mRight, mBottom;
    };
    // Clamping comes before scaling: -3 becomes 0 and 2 becomes 1, hence 1280. Whatever gives no
    // number counts as 0, including nil, a table, 0/0 and the text '1/2', which is not evaluated.
    // The text ' 0.25 ' is read despite its spaces and gives 180, and '0x1' is read as 1.
    const Case cases[] = {
        {"0, 0, 1, 1", 0, 0, 1280, 720},
        {"-3, 0.5, 2, 0.5", 0, 360, 1280, 360},
        {"0.25, 0.1, 0.75, 0.9", 320, 72, 960, 648},
        {"'x', nil, {}, 0/0", 0, 0, 0, 0},
        {"'0.5', 1, 1e30, -0.0", 640, 720, 1280, 0},
        {"'5', ' 0.25 ', '0x1', '1/2'", 1280, 180, 1280, 0},
    };
    for (const Case& c : cases) {
        Eval(std::string("InputSetCursorLimits(") + c.mpArguments + ")");
        // Starts from -1, which no clamped limit can be, so a value the getter failed to write
        // would show up.
        float left = -1, top = -1, right = -1, bottom = -1;
        PlatformInput::GetJoystickCursorLimits(left, top, right, bottom);
        EXPECT_FLOAT_EQ(left, c.mLeft) << c.mpArguments;
        EXPECT_FLOAT_EQ(top, c.mTop) << c.mpArguments;
        EXPECT_FLOAT_EQ(right, c.mRight) << c.mpArguments;
        EXPECT_FLOAT_EQ(bottom, c.mBottom) << c.mpArguments;
    }
    GameEngine::DestroyBare();
    // Without preferences the size is 0 by 0.
    Eval("InputSetCursorLimits(1, 1, 1, 1)");
    // The last case above left the right limit at 1280, so reading 0 now shows that the call
    // computed the limits anew from the missing size.
    float left = -1, top = -1, right = -1, bottom = -1;
    PlatformInput::GetJoystickCursorLimits(left, top, right, bottom);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(bottom, 0.0f);
}

// Each call switches away from the state before it, so a call without effect would be noticed.
// Arguments follow the script language's idea of truth: the number 1 switches on and a missing
// argument switches off.
TEST_F(PlatformFunctions, JoystickSwitch) {
    EXPECT_EQ(Eval("return InputIsJoystickEnabled()"), "true");
    Eval("InputEnableJoystick(false)");
    EXPECT_EQ(Eval("return InputIsJoystickEnabled()"), "false");
    Eval("InputEnableJoystick(1)");
    EXPECT_EQ(Eval("return InputIsJoystickEnabled()"), "true");
    Eval("InputEnableJoystick()");
    // Asks the input class directly, to show that the script functions and the C++ side share one
    // switch.
    EXPECT_FALSE(PlatformInput::IsJoystickEnabled());
}

// Mailbox and address-type names in any case; everything else answers nothing there.
TEST_F(PlatformFunctions, MailAnswers) {
    // MailInit hands its arguments back: none for none, three for three. MailCreateEmail needs a
    // whole address-type name, so 'console' gives nil while 'CONSOLE_APP' gives 0. For mailbox
    // lists an unknown mailbox gives nil, but an unknown address type still gives a table. A nil
    // from next means that the table is empty.
    const CallCase cases[] = {
        {"select('#', MailInit())", "0"},
        {"select('#', MailInit(1, 'a', true))", "3"},
        {"select(2, MailInit(1, 'a', true))", "a"},
        {"MailBeginSession()", "false"},
        {"MailEndSession()", "false"},
        {"MailSendAllEmails()", "0"},
        {"type(MailGetAllContactIDs())", "table"},
        {"next(MailGetAllContactIDs())", "nil"},
        {"MailGetContactName(1)", ""},
        {"MailGetContactProps(1)", "nil"},
        {"MailGetContactAddressType(1)", "nil"},
        {"MailCreateEmail('console_app')", "0"},
        {"MailCreateEmail('CONSOLE_APP')", "0"},
        {"MailCreateEmail('Public_Email')", "0"},
        {"MailCreateEmail('console_EMAIL')", "0"},
        {"MailCreateEmail('console')", "nil"},
        {"MailCreateEmail('inbox')", "nil"},
        {"MailCreateEmail(nil)", "nil"},
        {"MailCreateEmail(0)", "nil"},
        {"MailSetEmailSubject(0, 'Hi')", "false"},
        {"MailSetEmailText(0, 'Text')", "false"},
        {"MailAddEmailRecipient(0, 1)", "false"},
        {"MailAddEmailFileAttachment(0, 'photo.bmp')", "false"},
        {"MailAddEmailFileAttachment(0, nil)", "false"},
        {"MailCanBeSent(0)", "false"},
        {"select('#', MailCheckMailboxEmail('inbox'))", "0"},
        {"MailGetNumMailboxEmails('inbox')", "0"},
        {"MailGetNumMailboxEmails('Outbox', 'console_app', true)", "0"},
        {"type(MailGetMailboxEmailIDs('Inbox'))", "table"},
        {"next(MailGetMailboxEmailIDs('OUTBOX', 'public_email'))", "nil"},
        {"type(MailGetMailboxEmailIDs('outbox', 'nonsense', false))", "table"},
        {"MailGetMailboxEmailIDs('trash')", "nil"},
        {"MailGetMailboxEmailIDs(nil)", "nil"},
        {"MailGetMailboxEmailSubject('inbox', 1)", ""},
        {"MailGetMailboxEmailText('inbox', 1)", ""},
        {"MailGetMailboxEmailNumAttachments('inbox', 1)", "0"},
        {"MailSaveMailboxEmailAttachmentAs('inbox', 1, 0, 'out.txt')", "false"},
        {"MailDeleteMailboxEmail('inbox', 1)", "false"},
    };
    ExpectCalls(cases);
    // The attachment and save rows fail, and this checks that no storage access is left open
    // behind them.
    EXPECT_EQ(Platform::GetStorageAccessNesting(), 0);
}

// The fixed answers of the Platform* functions this platform lacks and of the console table.
TEST_F(PlatformFunctions, FixedAnswers) {
    // Functions that sound alike can answer differently here: PlatformGetFriends returns no value
    // at all, while GetFriends returns one nil. Scripts that count or unpack results see the
    // difference, so each form is pinned down.
    const CallCase cases[] = {
        {"PlatformIsUserSpaceAvailable()", "true"},
        {"PlatformIsAgeRestricted()", "false"},
        {"IsRunningFromPack()", "false"},
        {"IOSGetCountryCode()", "US"},
        {"IOSGetCountryCode()", "US"},
        {"PlatformGetRegion()", ""},
        {"PlatformGetDeviceType()", "PC"},
        {"PlatformCanOpenURL()", "false"},
        {"PlatformGetLaunchURL()", ""},
        {"PlatformUpdateNotification()", "false"},
        {"PlatformGetStatsByRank(1, 2)", "nil"},
        {"PlatformGetStatsByXUID('x')", "nil"},
        {"PlatformGetStatsByXUIDList({})", "nil"},
        {"PlatformUpdateStats()", "false"},
        {"PlatformFlushStats()", "false"},
        {"select('#', PlatformShowKeyboard('a'))", "0"},
        {"select('#', PlatformRatingEventNotify())", "0"},
        {"select('#', PlatformShowActivityIndicator())", "0"},
        {"select('#', PlatformOpenStore('offer'))", "0"},
        {"select('#', ShowGamerCardUI())", "0"},
        {"select('#', PlatformGetFriends())", "0"},
        {"IsUserOnline()", "true"},
        {"GetConnectionStatus()", "Connected"},
        {"GetCurrentUserXUID()", ""},
        {"IsSaveGameCorrupt()", "false"},
        {"IsSystemUIShowing()", "false"},
        {"GameRelaunched()", "false"},
        {"ShowSystemMessageUI()", "false"},
        {"GetStats()", "nil"},
        {"GetStatsMeta()", "nil"},
        {"GetProfile()", "nil"},
        {"GetFriends()", "nil"},
        {"IsStorageSelected()", "true"},
        {"IsUserSignedIn()", "true"},
        {"GetPrefsLoaded()", "true"},
        {"select('#', SetContentName('x'))", "0"},
        {"select('#', SetContentSize(5))", "0"},
        {"select('#', ShowSignInUI())", "0"},
        {"select('#', WriteGamerPicture())", "0"},
        {"select('#', InputSetJoystickDeadzone(0.5))", "0"},
        {"select('#', UpdateStatsAndWait())", "0"},
        {"select('#', UpdateAchievementsAndWait())", "0"},
        {"select('#', UpdateProfileAndWait())", "0"},
        {"select('#', UpdateFriendsAndWait(1, 2))", "0"},
        {"select('#', ShowMarketplaceUI('offer', 3))", "0"},
        {"select('#', UpdateStatInt64('0x10', 5, 'stat', 3))", "0"},
    };
    ExpectCalls(cases);
    EXPECT_EQ(ScriptErrors(), 0u);
    // These texts depend on the machine running the test, so they are compared with what the
    // platform object reports and not with literals.
    EXPECT_EQ(Eval("return PlatformGetMachineID()"), std::string(GetPlatform()->GetMachineId()));
    EXPECT_EQ(Eval("return PlatformGetOsString()"), std::string(GetPlatform()->GetOsDescription()));
    PlatformDeviceInfo device;
    GetPlatform()->GetDeviceInfo(device);
    EXPECT_EQ(Eval("return PlatformGetDeviceName()"), std::string(device.mDeviceName));
}

// The requests that yield when asked: outside a script thread they give their answer and mark
// "ScriptError"; inside one they return at once (this platform never puts the thread to sleep).
TEST_F(PlatformFunctions, RequestsFromScriptThreadsOnly) {
    // Both spellings of the achievement call are listed, and they must behave alike.
    const char* const calls[] = {
        "PlatformOpenAchievementUI()", "PlatformOpenAchivementUI()", "PlatformRequestSignIn(true)",
        "ShowAchievementsUI()",        "StartPlayingGame()",         "StopPlayingGame()",
    };
    for (const char* call : calls) {
        EXPECT_EQ(Eval(std::string("return select('#', ") + call + ")"), "0") << call;
        EXPECT_EQ(ScriptErrors(), 1u) << call;
    }
    // These two have a result to give, so outside a thread they answer one nil instead of nothing.
    // Their errors are counted together, one for each call.
    EXPECT_EQ(Eval("return PlatformGetAchievements()"), "nil");
    EXPECT_EQ(Eval("return GetAchievements()"), "nil");
    EXPECT_EQ(ScriptErrors(), 2u);
    Log().clear();
    // The two Log calls stand behind five other requests in the same script, so their entries
    // below also show that none of the five left the thread waiting.
    ASSERT_TRUE(RunInThread("PlatformOpenAchievementUI() ShowAchievementsUI() StartPlayingGame() "
                            "StopPlayingGame() PlatformRequestSignIn(false) "
                            "Log(tostring(PlatformGetAchievements())) Log(tostring(GetAchievements()))"));
    EXPECT_THAT(Log(), ::testing::ElementsAre("nil@0", "nil@0"));
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The achievements page opens in the overlay once the statistics have arrived.
TEST_F(PlatformFunctions, AchievementsOverlay) {
    FakeSteamClient& fake = StartClient(false);
    // Run inside a script thread because outside one the request would only give its answer and
    // report an error.
    ASSERT_TRUE(RunInThread("ShowAchievementsUI()"));
    EXPECT_TRUE(fake.mOverlays.empty());
    fake.QueueStatsReceived(kFakeGameId, platform::kSteamResultOK);
    SteamRunFrame();
    ASSERT_TRUE(RunInThread("ShowAchievementsUI() PlatformOpenAchievementUI()"));
    // Exactly two entries, one for each call made after the statistics arrived. The earlier
    // request was dropped and not kept for later, otherwise there would be a third.
    EXPECT_THAT(fake.mOverlays, ::testing::ElementsAre("Achievements", "Achievements"));
}

} // namespace cvtest
