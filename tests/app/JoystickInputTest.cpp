// The game controller through a scripted device: which device is taken, stick normalisation and dead
// zones, the trigger, both button layouts, double presses of A, D-pad hat transitions, the joystick
// cursor, and lost devices.
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/input/PlatformInputMapper.h"
#include "app/input/ScriptedJoystick.h"
#include "platform/SdlVirtualGamepad.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cvtest {
namespace {

using platform::JoystickDeviceInfo;
using platform::JoystickResult;
using platform::JoystickState;

struct Event {
    InputCode mCode;
    int32_t mType;
    float mX = 0.0f;
    float mY = 0.0f;
    // Positions agree to float rounding of the scaling.
    bool operator==(const Event& o) const {
        return mCode == o.mCode && mType == o.mType && std::fabs(mX - o.mX) < 1e-5f &&
               std::fabs(mY - o.mY) < 1e-5f;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{0x" << std::hex << e.mCode << std::dec << ", " << e.mType << ", " << e.mX << ", " << e.mY
               << "}";
}

// Axis values as a reading carries them: the 8-bit value the engine reads, in the top byte.
int32_t Axis(int byte) {
    return byte << 8;
}
// The centre the engine reads at rest (127 after the shift).
constexpr int kRestByte = 127;

JoystickState AtRest() {
    JoystickState s;
    s.lX = s.lY = s.lZ = s.lRx = s.lRy = s.lRz = Axis(kRestByte);
    return s;
}

const JoystickDeviceInfo kXboxPad{"Controller (XBOX 360 For Windows)", platform::kJoystickTypeGamepad, false};

float gJoystickClock = 0.0f;

class JoystickInputTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        PlatformInputMapper::CreateDefault();
        gJoystickClock = 10.0f;
        PlatformInput::SetRunTimeClock([] { return gJoystickClock; });
    }

    // A system with these devices, handed to the engine; the track of the device it took.
    std::shared_ptr<ScriptedJoystickTrack> Attach(const std::vector<JoystickDeviceInfo>& devices) {
        auto system = std::make_unique<ScriptedJoystickSystem>();
        std::vector<std::shared_ptr<ScriptedJoystickTrack>> tracks;
        for (const JoystickDeviceInfo& info : devices)
            tracks.push_back(system->AddDevice(info));
        ScriptedJoystickSystem* const raw = system.get();
        PlatformInput::InitJoystick(std::move(system));
        return raw->GetCreatedIndices().empty() ? nullptr : tracks[size_t(raw->GetCreatedIndices().front())];
    }

    // A pad at rest, polled once so that later polls report only changes.
    std::shared_ptr<ScriptedJoystickTrack> AttachPadAtRest(const JoystickDeviceInfo& info = kXboxPad) {
        std::shared_ptr<ScriptedJoystickTrack> track = Attach({info});
        track->SetReading(AtRest());
        Poll();
        return track;
    }

    // One poll and the events it queued.
    static std::vector<Event> Poll() {
        InputMapper::ClearQueue();
        PlatformInput::PollJoystick();
        std::vector<Event> events;
        for (const InputMapper::RawEvent& e : InputMapper::GetQueue())
            events.push_back(Event{e.mKey, e.mType, e.mX, e.mY});
        InputMapper::ClearQueue();
        return events;
    }
};

// The first pad of gamepad type, or a non-gamepad "Logitech" device (alternate layout), is taken;
// other joysticks are passed over and the search stops at the first taken. The Xbox flag comes from
// the product name, or from the system's knowing the pad.
TEST_F(JoystickInputTest, DeviceChoice) {
    struct Case {
        std::vector<JoystickDeviceInfo> mDevices;
        int mTaken; // -1: none
        bool mbXbox;
        bool mbAlternate;
    };
    const Case cases[] = {
        {{{"Flight Stick", platform::kJoystickTypeJoystick, false}}, -1, false, false},
        {{{"Flight Stick", platform::kJoystickTypeJoystick, false}, kXboxPad}, 1, true, false},
        {{{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, kXboxPad}, 0, false, true},
        {{{"LOGITECH pad", 0x0114, false}}, 0, false, true},
        {{{"Generic USB Gamepad", 0x0215, false}}, 0, false, false},
        {{{"Xbox Wireless Controller", platform::kJoystickTypeGamepad, true}}, 0, true, false},
        {{{"USB XUSB Gamepad", platform::kJoystickTypeGamepad, false}}, 0, true, false},
        {{{"Logitech F310", platform::kJoystickTypeGamepad, false}}, 0, false, false},
    };
    for (const Case& c : cases) {
        auto system = std::make_unique<ScriptedJoystickSystem>();
        for (const JoystickDeviceInfo& info : c.mDevices)
            system->AddDevice(info);
        ScriptedJoystickSystem* const raw = system.get();
        PlatformInput::InitJoystick(std::move(system));
        const std::vector<int> expected = c.mTaken < 0 ? std::vector<int>{} : std::vector<int>{c.mTaken};
        EXPECT_EQ(raw->GetCreatedIndices(), expected) << c.mDevices.front().mProductName;
        EXPECT_EQ(PlatformInput::IsJoystickPresent(), c.mTaken >= 0);
        EXPECT_EQ(PlatformInput::IsJoystickXbox(), c.mbXbox) << c.mDevices.front().mProductName;
        EXPECT_EQ(PlatformInput::IsJoystickAlternateLayout(), c.mbAlternate);
    }
}

// Sticks: 8-bit axes normalised to [-1, 1], then the dead zone; y is reported negated. With the start
// dead zone (9000 / 32767) 0.27 reports 0 and full deflection 1; at rest an axis reads -0.0039.
TEST_F(JoystickInputTest, SticksAndDeadZones) {
    struct Case {
        int mByte;
        float mDeadZone;
        float mExpected; // the reported x; 0 means no event
    };
    const Case cases[] = {
        {255, PlatformInput::kDefaultDeadZone, 1.0f},
        {0, PlatformInput::kDefaultDeadZone, -1.0f},
        {162, PlatformInput::kDefaultDeadZone, 0.0f},       // 0.2706
        {163, PlatformInput::kDefaultDeadZone, 0.0051906f}, // (0.27843 - d) / (1 - d)
        {kRestByte, 0.0f, -0.0039216f},                     // at rest, no dead zone
        {200, 0.5f, 0.1372552f},                            // (0.56863 - 0.5) / 0.5
        {40, 0.5f, -0.3725490f},
        {200, 1.5f, 0.0f}, // clamped to 1: everything is dead
    };
    std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest();
    for (const Case& c : cases) {
        PlatformInput::SetJoystickDeadZones(c.mDeadZone, c.mDeadZone);
        JoystickState s = AtRest();
        s.lX = Axis(c.mByte);
        s.lRy = Axis(c.mByte);
        track->SetReading(s);
        const std::vector<Event> events = Poll();
        // Back to rest, so that the next case is a change again.
        track->SetReading(AtRest());
        Poll();
        if (c.mExpected == 0.0f) {
            EXPECT_TRUE(events.empty()) << c.mByte;
            continue;
        }
        ASSERT_EQ(events.size(), 2u) << c.mByte;
        EXPECT_EQ(events[0].mCode, kInputLeftStickMove);
        EXPECT_NEAR(events[0].mX, c.mExpected, 1e-5f) << c.mByte;
        EXPECT_EQ(events[1].mCode, kInputRightStickMove);
        EXPECT_NEAR(events[1].mY, -c.mExpected, 1e-5f) << c.mByte;
    }
}

// The trigger shares Z and has no dead zone: the right trigger reports up to +1, the left down to -1;
// at rest it reads +0.0039, which the first poll reports. The alternate layout has no trigger and
// reads its right stick from Z and Rz.
TEST_F(JoystickInputTest, TriggerAndAlternateSticks) {
    std::shared_ptr<ScriptedJoystickTrack> track = Attach({kXboxPad});
    track->SetReading(AtRest());
    std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mCode, kInputTriggerMove);
    EXPECT_NEAR(events[0].mX, 0.0039216f, 1e-6f);
    JoystickState s = AtRest();
    s.lZ = Axis(0);
    track->SetReading(s);
    EXPECT_EQ(Poll(), (std::vector<Event>{{kInputTriggerMove, eInputBegin, 1.0f, 0.0f}}));
    s.lZ = Axis(255);
    track->SetReading(s);
    EXPECT_EQ(Poll(), (std::vector<Event>{{kInputTriggerMove, eInputBegin, -1.0f, 0.0f}}));

    PlatformInput::ResetDeviceState();
    track = AttachPadAtRest({"Logitech RumblePad", platform::kJoystickTypeJoystick, false});
    s = AtRest();
    s.lZ = Axis(255);
    s.lRz = Axis(0);
    s.lRx = Axis(255);
    track->SetReading(s);
    EXPECT_EQ(Poll(), (std::vector<Event>{{kInputRightStickMove, eInputBegin, 1.0f, 1.0f}}));
}

// Buttons go through the platform input mapper: A is Button 0 and the left mouse button. Both
// layouts, press and release.
TEST_F(JoystickInputTest, ButtonLayouts) {
    struct Case {
        JoystickDeviceInfo mDevice;
        int mButton;
        std::vector<InputCode> mCodes;
    };
    const Case cases[] = {
        {kXboxPad, 0, {0x200, 0x300}},
        {kXboxPad, 2, {0x202}},
        {kXboxPad, 6, {0x206}},
        {kXboxPad, 7, {0x207}},
        {kXboxPad, 9, {0x20B}},
        {kXboxPad, 64, {0x208}},
        {kXboxPad, 10, {}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 0, {0x202}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 1, {0x200, 0x300}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 6, {0x208}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 9, {0x207}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 11, {0x20B}},
        {{"Logitech Dual Action", platform::kJoystickTypeJoystick, false}, 64, {}},
    };
    for (const Case& c : cases) {
        PlatformInput::ResetDeviceState();
        PlatformInput::SetRunTimeClock([] { return gJoystickClock; });
        std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest(c.mDevice);
        JoystickState s = AtRest();
        s.rgbButtons[c.mButton] = JoystickState::kButtonHeld;
        track->SetReading(s);
        std::vector<Event> pressed;
        std::vector<Event> released;
        for (const InputCode code : c.mCodes) {
            pressed.push_back(Event{code, eInputBegin});
            released.push_back(Event{code, eInputEnd});
        }
        EXPECT_EQ(Poll(), pressed) << c.mDevice.mProductName << " " << c.mButton;
        EXPECT_TRUE(Poll().empty());
        track->SetReading(AtRest());
        EXPECT_EQ(Poll(), released) << c.mDevice.mProductName << " " << c.mButton;
    }
}

// A second press of A within 0.35 s is a double click and only that; the press after it is a first
// press again.
TEST_F(JoystickInputTest, DoublePressOfA) {
    std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest();
    JoystickState down = AtRest();
    down.rgbButtons[0] = JoystickState::kButtonHeld;
    const std::vector<Event> press{{0x200, eInputBegin}, {0x300, eInputBegin}};
    const std::vector<Event> release{{0x200, eInputEnd}, {0x300, eInputEnd}};
    const std::vector<Event> doubleClick{{kInputMouseDoubleLeftButton, eInputEnd}};

    struct Step {
        float mTime;
        bool mbDown;
        std::vector<Event> mEvents;
    };
    const Step steps[] = {
        {10.0f, true, press}, {10.1f, false, release}, {10.3f, true, doubleClick}, {10.4f, false, release},
        {10.5f, true, press}, {10.6f, false, release}, {11.5f, true, press},       {11.6f, false, release},
    };
    for (const Step& step : steps) {
        gJoystickClock = step.mTime;
        track->SetReading(step.mbDown ? down : AtRest());
        EXPECT_EQ(Poll(), step.mEvents) << step.mTime;
    }
}

// The D-pad: each direction whose held state changed, in the order up, down, right, left, through the
// platform input mapper.
TEST_F(JoystickInputTest, HatTransitions) {
    struct Step {
        uint32_t mHat;
        std::vector<Event> mEvents;
    };
    const Step steps[] = {
        {0, {{kInputDPadUp, eInputBegin}}},
        {4500, {{kInputDPadRight, eInputBegin}}},
        {JoystickState::kHatCentred, {{kInputDPadUp, eInputEnd}, {kInputDPadRight, eInputEnd}}},
        {22500, {{kInputDPadDown, eInputBegin}, {kInputDPadLeft, eInputBegin}}},
        {27000, {{kInputDPadDown, eInputEnd}}},
        {1234, {{kInputDPadLeft, eInputEnd}}},
        {31500, {{kInputDPadUp, eInputBegin}, {kInputDPadLeft, eInputBegin}}},
    };
    std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest();
    for (const Step& step : steps) {
        JoystickState s = AtRest();
        s.rgdwPOV[0] = step.mHat;
        track->SetReading(s);
        EXPECT_EQ(Poll(), step.mEvents) << step.mHat;
    }
}

// Disabled, the left stick drives the joystick cursor 8 units a frame until its limit, reporting
// mouse moves in the cursor's own units; the right stick then reports nothing.
TEST_F(JoystickInputTest, JoystickCursor) {
    std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest();
    PlatformInput::SetJoystickEnabled(false);
    JoystickState s = AtRest();
    s.lX = Axis(255);
    s.lRx = Axis(255);
    track->SetReading(s);
    std::vector<Event> moves;
    for (int frame = 0; frame < 85; ++frame)
        for (const Event& e : Poll())
            moves.push_back(e);
    ASSERT_EQ(moves.size(), 80u);
    EXPECT_EQ(moves.front(), (Event{kInputMouseMove, eInputBegin, 648.0f, 480.0f}));
    EXPECT_EQ(moves.back(), (Event{kInputMouseMove, eInputBegin, 1280.0f, 480.0f}));
    float x = 0.0f;
    float y = 0.0f;
    PlatformInput::GetJoystickCursorPos(x, y);
    EXPECT_EQ(x, 1280.0f);

    PlatformInput::SetJoystickCursorLimits(0.0f, 0.0f, 100.0f, 100.0f);
    s.lX = Axis(0);
    s.lY = Axis(255);
    track->SetReading(s);
    EXPECT_EQ(Poll(), (std::vector<Event>{{kInputMouseMove, eInputBegin, 100.0f, 100.0f}}));
}

// A failed poll re-acquires the device (a bounded number of times while it stays lost) and gives no
// events; its reading becomes the one the next poll compares with.
TEST_F(JoystickInputTest, LostDevice) {
    std::shared_ptr<ScriptedJoystickTrack> track = AttachPadAtRest();
    JoystickState s = AtRest();
    s.rgbButtons[1] = JoystickState::kButtonHeld;
    track->SetReading(s);
    track->QueuePollResult(JoystickResult::eInputLost);
    for (int i = 0; i < 20; ++i)
        track->QueueAcquireResult(JoystickResult::eInputLost);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(track->GetAcquireCount(), PlatformInput::kMaxAcquireAttempts);
    EXPECT_TRUE(Poll().empty());

    track->SetReading(AtRest());
    EXPECT_EQ(Poll(), (std::vector<Event>{{0x201, eInputEnd}, {0x301, eInputEnd}}));
}

// The whole way from an SDL pad: the start-up's own controller system finds a virtual pad; the first
// poll only acquires it; the right trigger and a press of A reach the queue, A as Button 0 and the
// left mouse button.
TEST_F(JoystickInputTest, SdlPad) {
    std::string error;
    // Keeps SDL's controller subsystem up while the pad is attached before the engine looks.
    const std::unique_ptr<platform::JoystickSystem> keeper = platform::CreateSdlJoystickSystem(error);
    ASSERT_NE(keeper, nullptr) << error;
    platform::SdlVirtualGamepad pad;
    ASSERT_TRUE(pad.Attach("Virtual Test Pad", error)) << error;
    PlatformInput::InitJoystick();
    ASSERT_TRUE(PlatformInput::IsJoystickPresent());
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(Poll(), (std::vector<Event>{{kInputTriggerMove, eInputBegin, 0.0039216f, 0.0f}}));
    pad.SetButton(platform::SdlVirtualGamepad::eA, true);
    pad.SetAxis(platform::SdlVirtualGamepad::eTriggerRight, 32767);
    EXPECT_EQ(Poll(),
              (std::vector<Event>{
                  {kInputTriggerMove, eInputBegin, 1.0f, 0.0f}, {0x200, eInputBegin}, {0x300, eInputBegin}}));
    PlatformInput::ShutdownJoystick();
}

} // namespace
} // namespace cvtest
