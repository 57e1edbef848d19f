// The engine statics: pause and resume, hardware exits and their suspension, the reset code, the
// game's names, the scene audio levels and nested storage access.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "app/SceneAudioLevels.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "foundation/Symbol.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace cvtest {
namespace {

using EngineStaticsTest = EngineTest;

// Pausing silences the sound; resuming brings it back, resynchronises the controllers' sounds and
// skips the next four renderings (more only when more were asked). Setting the current state again
// does nothing.
TEST_F(EngineStaticsTest, PauseAndResume) {
    struct Case {
        bool mPause;
        int mDelayBefore;
        std::vector<std::string> mCalls;
        int mDelayAfter;
    };
    const Case cases[] = {
        {false, 0, {}, 0},
        {true, 0, {"SoundSystem::PauseChannels true", "SoundSystem::SetMasterMute true"}, 0},
        {true, 0, {}, 0},
        {false,
         0,
         {"SoundSystem::PauseChannels false", "MarkTopControllersForSoundResync",
          "SoundSystem::SetMasterMute false"},
         4},
        {true, 2, {"SoundSystem::PauseChannels true", "SoundSystem::SetMasterMute true"}, 2},
        {false,
         2,
         {"SoundSystem::PauseChannels false", "MarkTopControllersForSoundResync",
          "SoundSystem::SetMasterMute false"},
         4},
        {true, 7, {"SoundSystem::PauseChannels true", "SoundSystem::SetMasterMute true"}, 7},
        {false,
         7,
         {"SoundSystem::PauseChannels false", "MarkTopControllersForSoundResync",
          "SoundSystem::SetMasterMute false"},
         7},
    };
    InstallRecordingSeams();
    int step = 0;
    for (const Case& c : cases) {
        GameEngine::SetRenderDelay(c.mDelayBefore);
        Calls().clear();
        GameEngine::SetPaused(c.mPause);
        EXPECT_EQ(GameEngine::IsPaused(), c.mPause) << "step " << step;
        EXPECT_EQ(Calls(), c.mCalls) << "step " << step;
        EXPECT_EQ(GameEngine::GetRenderDelay(), c.mDelayAfter) << "step " << step;
        ++step;
    }
}

// Dispatch needs a request and (unless forced) an enabled exit; enabling counts, so suspensions
// nest. A dispatched exit is pending afterwards.
TEST_F(EngineStaticsTest, HardwareExitDispatch) {
    struct Case {
        bool mRequested;
        int mSuspensions; // Enable(false) calls
        int mResumes;     // Enable(true) calls after them
        bool mForce;
        bool mDispatched;
    };
    const Case cases[] = {
        {false, 0, 0, false, false}, {false, 0, 0, true, false}, {true, 0, 0, false, true},
        {true, 1, 0, false, false},  {true, 1, 0, true, true},   {true, 2, 1, false, false},
        {true, 2, 2, false, true},   {true, 1, 2, false, true},
    };
    for (const Case& c : cases) {
        GameEngine::HardwareExitPower exit;
        if (c.mRequested)
            exit.Request();
        for (int i = 0; i < c.mSuspensions; ++i)
            exit.Enable(false);
        for (int i = 0; i < c.mResumes; ++i)
            exit.Enable(true);
        const bool allowed = exit.IsAllowed();
        EXPECT_EQ(exit.CanExit(), c.mRequested && allowed);
        EXPECT_EQ(exit.Dispatch(c.mForce), c.mDispatched)
            << "requested " << c.mRequested << ", suspended " << c.mSuspensions << "/" << c.mResumes
            << ", force " << c.mForce;
        EXPECT_EQ(exit.IsPending(), c.mDispatched);
        // Only the Reset kind consumes its request.
        EXPECT_EQ(exit.IsRequested(), c.mRequested);
    }
}

// The Reset exit, once dispatched by the main loop's dispatch, consumes its request and asks the
// platform to restart; Power goes only when Reset did nothing; Channel, DataScreen and Manual never.
TEST_F(EngineStaticsTest, HardwareExitsDispatchResetFirst) {
    TestPlatform::GetKnobs().mbRestartEngine = false;
    InstallRecordingSeams();
    CreatePlatform();
    const auto restarts = [] {
        return std::count(Calls().begin(), Calls().end(), "Platform::RequestRestart");
    };
    GameEngine::HardwareExit* const reset = GameEngine::GetHardwareExit();
    GameEngine::HardwareExit* const channel = GameEngine::GetHardwareExitChannel();
    GameEngine::HardwareExit* const dataScreen = GameEngine::GetHardwareExitDataScreen();
    GameEngine::HardwareExit* const manual = GameEngine::GetHardwareExitManual();
    channel->Request();
    dataScreen->Request();
    manual->Request();

    reset->Request();
    GameEngine::DispatchHardwareExits(false);
    EXPECT_EQ(restarts(), 1);
    EXPECT_FALSE(reset->IsRequested());
    GameEngine::DispatchHardwareExits(false);
    EXPECT_EQ(restarts(), 1);

    // A suspended Reset waits for as many resumes as suspensions.
    reset->Request();
    reset->Enable(false);
    reset->Enable(false);
    GameEngine::DispatchHardwareExits(false);
    reset->Enable(true);
    GameEngine::DispatchHardwareExits(false);
    EXPECT_EQ(restarts(), 1);
    reset->Enable(true);
    GameEngine::DispatchHardwareExits(false);
    EXPECT_EQ(restarts(), 2);

    // With both requested, Reset goes first and Power waits for a dispatch where Reset does nothing.
    // (Power keeps its request for the rest of the process; dispatching it has no effect.)
    GameEngine::HardwareExit* const power = GameEngine::GetHardwareExitPower();
    const bool powerWasPending = power->IsPending();
    reset->Request();
    power->Request();
    GameEngine::DispatchHardwareExits(false);
    EXPECT_EQ(restarts(), 3);
    EXPECT_EQ(power->IsPending(), powerWasPending);
    GameEngine::DispatchHardwareExits(false);
    EXPECT_TRUE(power->IsPending());

    EXPECT_FALSE(channel->IsPending());
    EXPECT_FALSE(dataScreen->IsPending());
    EXPECT_FALSE(manual->IsPending());
}

// The Reset exit reaches the Linux platform, which restarts the engine.
TEST_F(EngineStaticsTest, ResetExitRequestsTheRestart) {
    StartEngine();
    GameEngine::GetHardwareExit()->Request();
    GameEngine::DispatchHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    // A new cycle's initialisation clears the request.
    GameEngine::Shutdown();
    ASSERT_TRUE(GameEngine::Initialize(""));
    EXPECT_FALSE(GameEngine::IsRestartRequested());
}

// Reason bits are replaced or or'ed in; user bits 0 to 7 sit at bits 8 to 15 and other indexes are
// ignored; the sub-project bits are never touched.
TEST_F(EngineStaticsTest, ResetCode) {
    struct ReasonCase {
        uint32_t mBefore;
        uint32_t mBits;
        bool mReplace;
        uint32_t mAfter;
    };
    const ReasonCase reasons[] = {
        {0x10, 0x20, true, 0x20},     {0x10, 0x20, false, 0x30},   {0x7F, 0x20, true, 0x2F},
        {0xFF13, 0x20, true, 0xFF23}, {0x13, 0x100, false, 0x113},
    };
    for (const ReasonCase& c : reasons) {
        GameEngine::SetResetCode(c.mBefore);
        GameEngine::SetResetReason(c.mBits, c.mReplace);
        EXPECT_EQ(GameEngine::GetResetCode(), c.mAfter) << std::hex << c.mBefore << " " << c.mBits;
    }

    struct UserBitCase {
        int mIndex;
        bool mOn;
        uint32_t mBefore;
        uint32_t mAfter;
        bool mRead;
    };
    const UserBitCase bits[] = {
        {0, true, 0x10, 0x110, true}, {7, true, 0x10, 0x8010, true}, {7, false, 0xFF10, 0x7F10, false},
        {8, true, 0x10, 0x10, false}, {-1, true, 0x10, 0x10, false}, {3, false, 0x0810, 0x0010, false},
    };
    for (const UserBitCase& c : bits) {
        GameEngine::SetResetCode(c.mBefore);
        GameEngine::SetResetUserBit(c.mIndex, c.mOn);
        EXPECT_EQ(GameEngine::GetResetCode(), c.mAfter) << "index " << c.mIndex;
        EXPECT_EQ(GameEngine::GetResetUserBit(c.mIndex), c.mRead) << "index " << c.mIndex;
    }
    GameEngine::SetResetCode(0xFFFF);
    EXPECT_FALSE(GameEngine::GetResetUserBit(8));
}

// Names longer than their buffers are cut; the friendly name falls back on the game name.
TEST_F(EngineStaticsTest, Names) {
    GameEngine::SetGameName("Harbor");
    GameEngine::SetFriendlyName("");
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "Harbor");
    GameEngine::SetFriendlyName("The Harbor");
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "The Harbor");
    GameEngine::SetFriendlyName(nullptr);
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "Harbor");

    const std::string longName(600, 'n');
    GameEngine::SetGameName(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetGameName()), longName.substr(0, GameEngine::kGameNameBytes - 1));
    GameEngine::SetFriendlyName(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetFriendlyName()),
              longName.substr(0, GameEngine::kFriendlyNameBytes - 1));
    GameEngine::SetGameName("");
    GameEngine::SetFriendlyName("");
}

// A level follows the bottom scene's key and keeps its last value while the key is missing.
TEST_F(EngineStaticsTest, SceneAudioLevelsKeepLastValue) {
    static bool hasKey = false;
    static float value = 0.0f;
    gSceneSeams.GetBottomSceneFloat = [](const Symbol& key, float& out) {
        if (!hasKey || key != Symbol("Scene Audio: Music"))
            return false;
        out = value;
        return true;
    };
    hasKey = false;
    const float start = GetSceneMusicLevel();
    hasKey = true;
    value = 0.25f;
    EXPECT_FLOAT_EQ(GetSceneMusicLevel(), 0.25f);
    hasKey = false;
    EXPECT_FLOAT_EQ(GetSceneMusicLevel(), 0.25f);
    // The other levels read their own keys.
    hasKey = true;
    EXPECT_FLOAT_EQ(GetSceneVoiceLevel(), 1.0f);
    value = start;
    EXPECT_FLOAT_EQ(GetSceneMusicLevel(), start);
}

// Only the outermost begin and end of nested storage access reach the platform.
TEST_F(EngineStaticsTest, StorageAccessNests) {
    InstallRecordingSeams();
    CreatePlatform();
    Calls().clear();
    Platform::NotifyStorageAccess(true);
    Platform::NotifyStorageAccess(true);
    Platform::NotifyStorageAccess(false);
    Platform::NotifyStorageAccess(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Platform::OnStorageAccess true",
                                                 "Platform::OnStorageAccess false"}));
}

} // namespace
} // namespace cvtest
