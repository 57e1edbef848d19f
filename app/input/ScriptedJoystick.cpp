// The scripted controller system: devices that answer from their tracks.
#include "app/input/ScriptedJoystick.h"

using platform::JoystickResult;

// Plays scripted answers back through the device interface. The system keeps one track per listed
// device and hands that same object to the caller who fills it and to each device created for its
// index. Two devices made for one index therefore share its queues and counters, and an answer
// taken by one is gone for the other.
class ScriptedJoystickDevice final : public platform::JoystickDevice {
public:
    explicit ScriptedJoystickDevice(std::shared_ptr<ScriptedJoystickTrack> track)
        : mpTrack(std::move(track)) {}

    JoystickResult Poll() override {
        // Counted before the queue is consulted, so polls that answer with a failure count too.
        ++mpTrack->mPolls;
        return Take(mpTrack->mPollResults);
    }
    JoystickResult Acquire() override {
        ++mpTrack->mAcquisitions;
        return Take(mpTrack->mAcquireResults);
    }
    JoystickResult GetState(platform::JoystickState& out) override {
        // Ignores what the last poll or acquisition answered.
        out = mpTrack->mReading;
        return JoystickResult::eOk;
    }

private:
    static JoystickResult Take(std::deque<JoystickResult>& results) {
        // An empty queue means success: with one failure queued, the first call returns it and the
        // second eOk.
        if (results.empty())
            return JoystickResult::eOk;
        const JoystickResult result = results.front();
        results.pop_front();
        return result;
    }

    std::shared_ptr<ScriptedJoystickTrack> mpTrack;
};

std::shared_ptr<ScriptedJoystickTrack>
ScriptedJoystickSystem::AddDevice(const platform::JoystickDeviceInfo& info) {
    mDevices.push_back(Entry{info, std::make_shared<ScriptedJoystickTrack>()});
    return mDevices.back().mpTrack;
}

bool ScriptedJoystickSystem::GetDeviceInfo(int index, platform::JoystickDeviceInfo& out) {
    if (index < 0 || index >= GetDeviceCount())
        return false;
    out = mDevices[size_t(index)].mInfo;
    return true;
}

std::unique_ptr<platform::JoystickDevice> ScriptedJoystickSystem::CreateDevice(int index) {
    if (index < 0 || index >= GetDeviceCount())
        return nullptr;
    mCreated.push_back(index);
    return std::make_unique<ScriptedJoystickDevice>(mDevices[size_t(index)].mpTrack);
}
