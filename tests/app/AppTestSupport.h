// Shared by the application tests: seams that record their calls, a frame clock the test steps, and
// a fixture that leaves the engine statics as it found them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/Platform_Linux.h"
#include "tests/support/TempDir.h"

class GameWindow_Native;
namespace platform {
class HeadlessWindow;
}

namespace cvtest {

// The calls the recording seams saw, in order, each named after the owner's function.
std::vector<std::string>& Calls();
// How many of the calls are `name`.
int CountCalls(const char* name);
// Every seam that acts (not the queries) records its name; queries keep their defaults.
void InstallRecordingSeams();

// The platform the engine tests run over: the Linux platform with its game folder (holding an empty
// default pack, "game/Pack/default/"), settings and documents folders in the test's temporary folder. While
// recording seams are installed it records "Platform::Tick", "Platform::RequestRestart" and
// "Platform::OnStorageAccess true" / "false".
class TestPlatform final : public Platform_Linux {
public:
    struct Knobs {
        // The answer of VerifyGameExplorerAccess, and how often it was asked.
        bool mbAccessAllowed = true;
        int mAccessChecks = 0;
        // Whether RequestRestart goes on to restart the engine, as the Linux platform does.
        bool mbRestartEngine = true;
        // No install folder: the initialisation fails at its install-folder step.
        bool mbNoInstallFolder = false;
    };
    static Knobs& GetKnobs();

    explicit TestPlatform(const Config& config) : Platform_Linux(config) {}
    void Tick() override;
    void RequestRestart() override;
    void OnStorageAccess(bool begin) override;
    bool VerifyGameExplorerAccess() override;
    Ptr<FileSys_Directory> OpenInstallDirectory() override;
};

// The frame clock advances by `milliseconds` at each reading (0: frames of time 0). A reading
// records "UpdateFrameTime" while recording seams are installed.
void SetFrameStep(uint32_t milliseconds);

// Every test starts with default seams, a stepped frame clock (16 ms), no engine and a TestPlatform
// for the engine to create; its end shuts down what it left running (the platform included) and puts
// the switches and the reset code back.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Initialize with an empty command line and shows the window, as a run would. The messages
    // the first show sends (activation) are dropped: each test starts inactive and unpaused.
    void StartEngine();
    // The game window the engine made (null without one, or once closed), and its native window on
    // the headless window system.
    static GameWindow_Native* Window();
    static platform::HeadlessWindow* NativeWindow();
    // The native window's active flag, without the activation messages a desktop would send.
    static void SetWindowActive(bool active);

    // The test's temporary folder: "game/" the game folder, "settings/" the platform settings,
    // "documents/" the user's documents.
    const TempDir& Temp() const { return mTemp; }

private:
    uint32_t mSavedResetCode = 0;
    TempDir mTemp;
};

} // namespace cvtest
