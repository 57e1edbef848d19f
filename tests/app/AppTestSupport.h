// Shared by the application tests: seams that record their calls, a frame clock the test steps, and
// a fixture that leaves the engine statics as it found them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class GameWindow_Headless;

namespace cvtest {

// The calls the recording seams saw, in order, each named after the owner's function.
std::vector<std::string>& Calls();
// Every seam that acts (not the queries) records its name; queries keep their defaults.
void InstallRecordingSeams();

// The frame clock advances by `milliseconds` at each reading (0: frames of time 0). A reading
// records "UpdateFrameTime" while recording seams are installed.
void SetFrameStep(uint32_t milliseconds);

// Every test starts with default seams, a stepped frame clock (16 ms) and no engine; its end shuts
// down what it left running and puts the switches and the reset code back.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Initialize with an empty command line and shows the headless window, as a run would.
    void StartEngine();
    // The headless window the engine made (null without one).
    static GameWindow_Headless* Window();

private:
    uint32_t mSavedResetCode = 0;
};

} // namespace cvtest
