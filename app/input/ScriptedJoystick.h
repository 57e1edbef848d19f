// A game-controller system that plays readings back instead of asking hardware: each device's
// readings, failed polls and acquisition answers come from a track its owner fills, so the joystick
// code runs with no controller attached (tests, demos, recorded input).
#pragma once
#include <deque>
#include <memory>
#include <vector>

#include "platform/Joystick.h"

class ScriptedJoystickTrack {
public:
    // The reading every successful poll gives from now on, until the next one is set.
    void SetReading(const platform::JoystickState& reading) { mReading = reading; }
    const platform::JoystickState& GetReading() const { return mReading; }
    // The next polls answer these, one each, before polls succeed again.
    void QueuePollResult(platform::JoystickResult result) { mPollResults.push_back(result); }
    // The next acquisitions answer these, one each, before they succeed again.
    void QueueAcquireResult(platform::JoystickResult result) { mAcquireResults.push_back(result); }
    int GetPollCount() const { return mPolls; }
    int GetAcquireCount() const { return mAcquisitions; }

private:
    friend class ScriptedJoystickDevice;
    platform::JoystickState mReading;
    std::deque<platform::JoystickResult> mPollResults;
    std::deque<platform::JoystickResult> mAcquireResults;
    int mPolls = 0;
    int mAcquisitions = 0;
};

class ScriptedJoystickSystem final : public platform::JoystickSystem {
public:
    // Lists a device; its track stays the caller's to fill while the system is in use.
    std::shared_ptr<ScriptedJoystickTrack> AddDevice(const platform::JoystickDeviceInfo& info);

    int GetDeviceCount() override { return int(mDevices.size()); }
    bool GetDeviceInfo(int index, platform::JoystickDeviceInfo& out) override;
    std::unique_ptr<platform::JoystickDevice> CreateDevice(int index) override;
    // The devices made so far, by list index (tests ask which one the engine took).
    const std::vector<int>& GetCreatedIndices() const { return mCreated; }

private:
    struct Entry {
        platform::JoystickDeviceInfo mInfo;
        std::shared_ptr<ScriptedJoystickTrack> mpTrack;
    };
    std::vector<Entry> mDevices;
    std::vector<int> mCreated;
};
