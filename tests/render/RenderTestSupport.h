// Shared by the renderer tests: a fixture that gives each test a recording backend of its profile, a
// headless game window, and the device's seams at their stand-ins; and helpers that read the call log.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/recording/RecordingBackend.h"

class GameWindow_Headless;

namespace cvtest {

// "Name(arg, ...) = result" of each record, without the target, from record `from` on.
std::vector<std::string> CallTexts(const platform::CallLog& log, size_t from = 0);
// The call names only, of `count` records (all that remain by default) from record `from` on.
std::vector<std::string> CallNames(const platform::CallLog& log, size_t from = 0, size_t count = SIZE_MAX);
// How many records of one call the log holds.
size_t CountCalls(const platform::CallLog& log, platform::GraphicsCall call);

class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Shuts the device down; every object the backend made must be gone.
    void TearDown() override;

    // A fresh backend of this profile (the one before it goes), installed.
    platform::RecordingBackend& UseProfile(const platform::CapsProfile& profile);
    platform::RecordingBackend& UseProfile(platform::CapsProfileKind kind);
    platform::RecordingBackend& Backend() { return *mpBackend; }
    GameWindow_Headless& Window() { return *mpWindow; }

private:
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Headless> mpWindow;
};

} // namespace cvtest
