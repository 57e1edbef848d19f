// The online-service client: it starts on the first frame after the platform's start-up, its
// statistics count only once received for this game, achievements ask for a store the next frame
// retries until it succeeds, presence texts are cut, and the HTTP layer identifies its user. Without a
// client every answer is the one of no client.
#include "tests/net/FakeSteamClient.h"
#include "tests/net/HttpTestFixture.h"

#include "app/EngineStatics.h"
#include "app/GameEngine.h"
#include "app/platform/Platform_Linux.h"
#include "app/seams/Seams.h"
#include "app/seams/SubsystemSeams.h"
#include "net/HttpRequest.h"
#include "net/InstallNetSeams.h"
#include "net/SteamAchievement.h"
#include "net/SteamServices.h"
#include "platform/UrlOpener.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace {

// This game's id as the fake's application id gives it: the low 24 bits.
constexpr uint64_t kThisGame = 0x234567;

class SteamClientTest : public ::testing::Test {
protected:
    SteamClientTest() {
        SteamShutdown();
        InstallNetSeams();
    }
    ~SteamClientTest() override {
        SteamShutdown();
        platform::InstallSteamClient(nullptr);
        ResetAllSeams();
    }
    // Installs a fake, makes the record and runs the first frame; the fake stays owned by the client
    // state.
    cvtest::FakeSteamClient& Start() {
        auto client = std::make_unique<cvtest::FakeSteamClient>();
        cvtest::FakeSteamClient& fake = *client;
        platform::InstallSteamClient(std::move(client));
        SteamCreateRecord();
        SteamRunFrame();
        return fake;
    }
    // Started and this game's statistics received.
    cvtest::FakeSteamClient& StartWithStats() {
        cvtest::FakeSteamClient& fake = Start();
        fake.QueueStatsReceived(kThisGame, platform::kSteamResultOK);
        SteamRunFrame();
        return fake;
    }
};

// Every wrapper's answer without a running client or without its statistics.
void ExpectAnswersWithoutStats() {
    int32_t number = 7;
    float real = 1.5f;
    EXPECT_FALSE(SteamSetAchievement(String("ACH")));
    EXPECT_FALSE(SteamSetStatInt(String("kills"), 3));
    EXPECT_FALSE(SteamSetStatFloat(String("time"), 2.5f));
    EXPECT_FALSE(SteamGetStatInt(String("kills"), number));
    EXPECT_FALSE(SteamGetStatFloat(String("time"), real));
    EXPECT_FALSE(SteamResetAllStats(true));
    EXPECT_FALSE(SteamOpenOverlayWebPage(String("https://example.test/")));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(real, 1.5f);
}

} // namespace

TEST_F(SteamClientTest, NoClientAnswersAsWithout) {
    SteamCreateRecord();
    SteamRunFrame();
    SteamRunFrame();
    EXPECT_FALSE(SteamIsRunning());
    EXPECT_EQ(SteamGetUserId(), 0u);
    EXPECT_EQ(SteamGetAchievementObject(), nullptr);
    EXPECT_FALSE(SteamRequestCurrentStats());
    ExpectAnswersWithoutStats();
    SteamSetRichPresence(String("k"), String("v"));
    SteamShowAchievementsOverlay();
    // Through the platform's operations.
    Platform platform;
    platform.Startup();
    platform.UnlockAchievement(String("ACH"));
    int32_t number = 4;
    EXPECT_FALSE(platform.GetStatInt(String("kills"), number));
    EXPECT_EQ(number, 4);
    EXPECT_EQ(platform.GetUserId(), "");
}

// A client installed but no record made (no "StartExternalPlatforms"): the frame starts nothing.
TEST_F(SteamClientTest, NothingStartsWithoutTheRecord) {
    auto client = std::make_unique<cvtest::FakeSteamClient>();
    cvtest::FakeSteamClient* const fake = client.get();
    platform::InstallSteamClient(std::move(client));
    SteamRunFrame();
    EXPECT_FALSE(SteamIsRunning());
    EXPECT_EQ(fake->mInitCalls, 0);
}

// A client whose start-up fails leaves the flag false for the rest of the run.
TEST_F(SteamClientTest, FailedStartStaysOff) {
    auto client = std::make_unique<cvtest::FakeSteamClient>();
    client->mbInitSucceeds = false;
    platform::InstallSteamClient(std::move(client));
    SteamCreateRecord();
    SteamRunFrame();
    EXPECT_FALSE(SteamIsRunning());
    auto second = std::make_unique<cvtest::FakeSteamClient>();
    cvtest::FakeSteamClient* const later = second.get();
    platform::InstallSteamClient(std::move(second));
    SteamRunFrame();
    EXPECT_FALSE(SteamIsRunning());
    EXPECT_EQ(later->mInitCalls, 0);
}

TEST_F(SteamClientTest, StartsOnTheFirstFrameAndAsksForStats) {
    cvtest::FakeSteamClient& fake = Start();
    EXPECT_TRUE(SteamIsRunning());
    EXPECT_EQ(fake.mInitCalls, 1);
    EXPECT_EQ(fake.mRequestStatsCalls, 1);
    EXPECT_EQ(fake.mCallbacks.size(), 3u);
    EXPECT_EQ(SteamGetAchievementObject()->GetGameId(), kThisGame);
    EXPECT_EQ(SteamGetUserId(), 76561198000000042ull);
    EXPECT_TRUE(SteamRequestCurrentStats());
    EXPECT_EQ(fake.mRequestStatsCalls, 2);
    SteamRunFrame();
    EXPECT_EQ(fake.mRunCallbacksCalls, 2);
    // Logged off: no user id.
    fake.mbLoggedOn = false;
    EXPECT_EQ(SteamGetUserId(), 0u);
    EXPECT_FALSE(SteamRequestCurrentStats());
}

// Statistics are invalid until a stats-received callback with OK for this game's id: another game's
// callback, and a failed one, are ignored.
TEST_F(SteamClientTest, StatsValidOnlyAfterReceivedForThisGame) {
    cvtest::FakeSteamClient& fake = Start();
    ExpectAnswersWithoutStats();
    fake.QueueStatsReceived(0x765432, platform::kSteamResultOK);
    fake.QueueStatsReceived(kThisGame, 2);
    SteamRunFrame();
    EXPECT_FALSE(SteamGetAchievementObject()->AreStatsValid());
    ExpectAnswersWithoutStats();
    fake.QueueStatsReceived(kThisGame, platform::kSteamResultOK);
    SteamRunFrame();
    EXPECT_TRUE(SteamGetAchievementObject()->AreStatsValid());
    EXPECT_TRUE(SteamSetStatInt(String("kills"), 3));
    EXPECT_TRUE(SteamSetStatFloat(String("time"), 0.3f));
    int32_t kills = 0;
    float time = 0.0f;
    EXPECT_TRUE(SteamGetStatInt(String("kills"), kills));
    EXPECT_TRUE(SteamGetStatFloat(String("time"), time));
    EXPECT_EQ(kills, 3);
    EXPECT_FLOAT_EQ(time, 0.3f);
    EXPECT_FALSE(SteamGetStatInt(String("unknown"), kills));
    EXPECT_TRUE(SteamResetAllStats(false));
    EXPECT_EQ(fake.mCalls.back(), "ResetAllStats 0");
}

// A stats-stored callback with result 8 makes the statistics valid as a received OK would; other
// results, and another game's 8, change nothing.
TEST_F(SteamClientTest, StoredWithInvalidParamRevalidates) {
    cvtest::FakeSteamClient& fake = Start();
    fake.QueueStatsStored(kThisGame, platform::kSteamResultOK);
    fake.QueueStatsStored(0x111111, platform::kSteamResultInvalidParam);
    SteamRunFrame();
    EXPECT_FALSE(SteamGetAchievementObject()->AreStatsValid());
    fake.QueueStatsStored(kThisGame, platform::kSteamResultInvalidParam);
    SteamRunFrame();
    EXPECT_TRUE(SteamGetAchievementObject()->AreStatsValid());
}

// The received step refreshes the achieved flag of each followed achievement.
TEST_F(SteamClientTest, ReceivedRefreshesFollowedAchievements) {
    cvtest::FakeSteamClient fake;
    fake.mAchievements["ACH_WIN"] = true;
    SteamAchieve::SteamAchievement object(fake, {{"ACH_WIN", false}, {"ACH_LOSE", true}});
    EXPECT_EQ(fake.mRequestStatsCalls, 1);
    SteamAchieve::UserStatsReceived_t payload;
    payload.mGameId = kThisGame;
    payload.mResult = platform::kSteamResultOK;
    object.OnUserStatsReceived(payload);
    ASSERT_EQ(object.GetAchievements().size(), 2u);
    EXPECT_TRUE(object.GetAchievements()[0].mbAchieved);
    EXPECT_FALSE(object.GetAchievements()[1].mbAchieved);
}

// A statistic set alone is not stored; the next achievement asks for a store, which the next frame
// makes.
TEST_F(SteamClientTest, StatisticStoredOnlyWithTheNextAchievement) {
    cvtest::FakeSteamClient& fake = StartWithStats();
    EXPECT_TRUE(SteamSetStatInt(String("kills"), 5));
    SteamRunFrame();
    SteamRunFrame();
    EXPECT_EQ(fake.mStoreCalls, 0);
    EXPECT_TRUE(SteamSetAchievement(String("ACH_FIRST")));
    EXPECT_EQ(fake.mStoreCalls, 0);
    SteamRunFrame();
    EXPECT_EQ(fake.mStoreCalls, 1);
    EXPECT_EQ(fake.mStoredCount, 1);
    SteamRunFrame();
    EXPECT_EQ(fake.mStoreCalls, 1);
    EXPECT_THAT(fake.mCalls, ::testing::ElementsAre("SetStat kills", "SetAchievement ACH_FIRST"));
}

// A failed store is retried every frame until it succeeds, then no more.
TEST_F(SteamClientTest, FailedStoreRetriedEachFrame) {
    cvtest::FakeSteamClient& fake = StartWithStats();
    fake.mStoreResults = {false, false, true};
    SteamSetAchievement(String("ACH"));
    for (int frame = 0; frame < 5; ++frame)
        SteamRunFrame();
    EXPECT_EQ(fake.mStoreCalls, 3);
    EXPECT_EQ(fake.mStoredCount, 1);
    EXPECT_FALSE(SteamGetAchievementObject()->IsStorePending());
}

// Presence key and value are cut at 63 and 255 bytes; shorter texts pass whole. Nothing is sent
// before the statistics arrive.
TEST_F(SteamClientTest, PresenceTextsCut) {
    cvtest::FakeSteamClient& fake = Start();
    SteamSetRichPresence(String("early"), String("x"));
    EXPECT_TRUE(fake.mPresence.empty());
    fake.QueueStatsReceived(kThisGame, platform::kSteamResultOK);
    SteamRunFrame();
    SteamSetRichPresence(String(std::string(70, 'k')), String(std::string(300, 'v')));
    SteamSetRichPresence(String(std::string(63, 'a')), String(std::string(255, 'b')));
    SteamSetRichPresence(String("GameState"), String(""));
    ASSERT_EQ(fake.mPresence.size(), 3u);
    EXPECT_EQ(fake.mPresence[0].first, std::string(63, 'k'));
    EXPECT_EQ(fake.mPresence[0].second, std::string(255, 'v'));
    EXPECT_EQ(fake.mPresence[1].first, std::string(63, 'a'));
    EXPECT_EQ(fake.mPresence[1].second, std::string(255, 'b'));
    EXPECT_EQ(fake.mPresence[2].first, "GameState");
    EXPECT_EQ(fake.mPresence[2].second, "");
}

// The overlay takes web pages while it is enabled and the statistics are valid; the achievements
// page likewise.
TEST_F(SteamClientTest, OverlayPages) {
    cvtest::FakeSteamClient& fake = StartWithStats();
    EXPECT_TRUE(SteamOpenOverlayWebPage(String("https://example.test/a")));
    SteamShowAchievementsOverlay();
    fake.mbOverlayEnabled = false;
    EXPECT_FALSE(SteamOpenOverlayWebPage(String("https://example.test/b")));
    EXPECT_THAT(fake.mOverlays, ::testing::ElementsAre("web:https://example.test/a", "Achievements"));
}

// The Linux platform opens a page in the overlay when it takes it, else through its opener.
TEST_F(SteamClientTest, PlatformOpenUrlTriesTheOverlayFirst) {
    Platform_Linux::Config config;
    config.mbHeadless = true;
    Platform_Linux linux(config);
    platform::GetHeadlessUrlOpener().ClearOpened();
    linux.OpenUrl(String("https://example.test/no-client"));
    cvtest::FakeSteamClient& fake = StartWithStats();
    linux.OpenUrl(String("https://example.test/overlay"));
    fake.mbOverlayEnabled = false;
    linux.OpenUrl(String("https://example.test/desktop"));
    fake.mbOverlayEnabled = true;
    // A script's address of another kind reaches neither the overlay nor the opener.
    linux.OpenUrl(String("steam://uninstall/42"));
    linux.OpenUrl(String("file:///etc/passwd"));
    EXPECT_THAT(fake.mOverlays, ::testing::ElementsAre("web:https://example.test/overlay"));
    EXPECT_THAT(platform::GetHeadlessUrlOpener().GetOpened(),
                ::testing::ElementsAre("https://example.test/no-client", "https://example.test/desktop"));
    platform::GetHeadlessUrlOpener().ClearOpened();
}

// The platform's operations reach the client: achievements, statistics, presence, the user id in
// decimal.
TEST_F(SteamClientTest, PlatformOperationsForward) {
    cvtest::FakeSteamClient& fake = StartWithStats();
    Platform platform;
    platform.SetStatFloat(String("time"), 2.5f);
    platform.SetStatInt(String("kills"), 9);
    platform.UnlockAchievement(String("ACH"));
    platform.ResetStats(true);
    platform.SetPresence(String("GameState"), String("menu"));
    platform.ShowAchievementsOverlay();
    int32_t kills = 0;
    float time = 0.0f;
    EXPECT_TRUE(platform.GetStatInt(String("kills"), kills));
    EXPECT_TRUE(platform.GetStatFloat(String("time"), time));
    EXPECT_EQ(kills, 9);
    EXPECT_EQ(time, 2.5f);
    EXPECT_EQ(platform.GetUserId(), "76561198000000042");
    EXPECT_THAT(fake.mCalls, ::testing::ElementsAre("SetStat time", "SetStat kills", "SetAchievement ACH",
                                                    "ResetAllStats 1"));
    ASSERT_EQ(fake.mPresence.size(), 1u);
    EXPECT_EQ(fake.mPresence[0].second, "menu");
    EXPECT_THAT(fake.mOverlays, ::testing::ElementsAre("Achievements"));
}

// The client lives through an engine restart: destroying the platform then keeps it; the end of the
// last platform shuts it down once, and the next record starts afresh.
TEST_F(SteamClientTest, ClientLivesThroughRestarts) {
    cvtest::FakeSteamClient& fake = Start();
    SetPlatformFactory([]() -> Platform* { return new Platform; });
    CreatePlatform();
    GameEngine::RequestRestart();
    DestroyPlatform();
    GetEngineStatics().mbRestartRequested = false;
    EXPECT_TRUE(SteamIsRunning());
    EXPECT_EQ(fake.mShutdownCalls, 0);
    CreatePlatform();
    int shutdowns = 0;
    fake.mpShutdownCount = &shutdowns;
    DestroyPlatform();
    EXPECT_EQ(shutdowns, 1);
    SetPlatformFactory(nullptr);
    EXPECT_FALSE(SteamIsRunning());
    EXPECT_EQ(SteamGetAchievementObject(), nullptr);
    // A new record takes a newly installed client.
    cvtest::FakeSteamClient& next = Start();
    EXPECT_TRUE(SteamIsRunning());
    EXPECT_EQ(next.mInitCalls, 1);
}

namespace {

class SteamHttpLines : public cvtest::HttpTest {
protected:
    SteamHttpLines() {
        SteamShutdown();
        InstallNetSeams();
    }
    ~SteamHttpLines() override {
        SteamShutdown();
        ResetAllSeams();
    }
    // The identification lines of one request to the loopback server.
    static std::vector<std::string> SentLines() {
        cvtest::LoopbackHttpServer server;
        server.Respond("/id", cvtest::ScriptedResponse{200, {}, "ok"});
        HttpRequest request;
        EXPECT_EQ(
            std::string(HttpFetchString(request, String(server.Url("/id")), eHttpGet, nullptr, nullptr)),
            "ok");
        const std::vector<cvtest::RecordedRequest> requests = server.Requests();
        std::vector<std::string> lines;
        if (requests.size() == 1)
            for (const std::string& line : requests[0].mHeaderLines)
                if (line.rfind("X-CVG-user:", 0) == 0 || line.rfind("User-Agent:", 0) == 0)
                    lines.push_back(line);
        return lines;
    }
};

} // namespace

// With the client running, a request carries its lines: the client's User-Agent first, then its user
// id; without it the user 0 comes first.
TEST_F(SteamHttpLines, RequestCarriesTheClientsLines) {
    EXPECT_THAT(SentLines(), ::testing::ElementsAre("X-CVG-user: 0", "User-Agent: XAUTH_CV_PC_UA"));
    auto client = std::make_unique<cvtest::FakeSteamClient>();
    client->mSteamId = 90071992547409931ull;
    platform::InstallSteamClient(std::move(client));
    SteamCreateRecord();
    SteamRunFrame();
    EXPECT_THAT(SentLines(),
                ::testing::ElementsAre("User-Agent: XAUTH_CV_PCSTM_UA", "X-CVG-user: 90071992547409931"));
}
