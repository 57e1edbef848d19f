// The SDL2 game-controller system over a virtual pad: listing, acquisition, the reading in the
// engine's one layout (axes shifted to 0..65535, both triggers on Z, buttons 0-9, the D-pad on hat 0),
// and a pad that goes away.
#include "platform/Joystick.h"
#include "platform/SdlVirtualGamepad.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using Pad = SdlVirtualGamepad;

// One pad and one device serve the whole test, so the order of the sections matters: the axis,
// button and hat tables all read through the single acquisition made before them, and the removal
// has to come last.
TEST(SdlJoystick, VirtualPad) {
    std::string error;
    std::unique_ptr<JoystickSystem> system = CreateSdlJoystickSystem(error);
    ASSERT_NE(system, nullptr) << error;
    // Controllers already plugged into the machine count too, so the test looks for growth by one
    // and takes the old count as the new pad's index: with two present, the virtual pad is
    // expected at index 2.
    const int before = system->GetDeviceCount();
    auto pad = std::make_unique<Pad>();
    ASSERT_TRUE(pad->Attach("Virtual Test Pad", error)) << error;
    ASSERT_EQ(system->GetDeviceCount(), before + 1);
    const int index = before;
    JoystickDeviceInfo info;
    ASSERT_TRUE(system->GetDeviceInfo(index, info));
    EXPECT_EQ(info.mProductName, "Virtual Test Pad");
    EXPECT_EQ(info.mDeviceType, kJoystickTypeGamepad);
    EXPECT_FALSE(info.mbXboxPad);
    EXPECT_FALSE(system->GetDeviceInfo(index + 1, info));

    std::unique_ptr<JoystickDevice> device = system->CreateDevice(index);
    ASSERT_NE(device, nullptr);
    JoystickState state;
    // Not acquired until asked, as the engine's first poll finds.
    EXPECT_EQ(device->Poll(), JoystickResult::eNotAcquired);
    EXPECT_EQ(device->GetState(state), JoystickResult::eNotAcquired);
    ASSERT_EQ(device->Acquire(), JoystickResult::eOk);
    ASSERT_EQ(device->Poll(), JoystickResult::eOk);
    ASSERT_EQ(device->GetState(state), JoystickResult::eOk);
    // A stick at rest reads 0 + 32768. Z is compared with its own constant because idle triggers
    // give 32767 in the table below, one less than a resting stick.
    EXPECT_EQ(state.lX, 32768);
    EXPECT_EQ(state.lZ, JoystickState::kAxisCentre);
    EXPECT_EQ(state.rgdwPOV[0], JoystickState::kHatCentred);

    struct Case {
        int16_t mLeftX, mLeftY, mRightX, mRightY, mTriggerLeft, mTriggerRight;
        int32_t mX, mY, mRx, mRy, mZ;
    };
    // Sticks read as the signed value plus 32768: -32768 gives 0, 100 gives 32868, 32767 gives
    // 65535. Z is 32767 + left - right: the left trigger alone gives 65534, the right alone 0, and
    // both fully pressed cancel to 32767, the same as neither.
    const Case cases[] = {
        {32767, -32768, 0, 100, 0, 0, 65535, 0, 32768, 32868, 32767},
        {0, 0, -32768, 32767, 32767, 0, 32768, 32768, 0, 65535, 65534},
        {0, 0, 0, 0, 0, 32767, 32768, 32768, 32768, 32768, 0},
        {0, 0, 0, 0, 32767, 32767, 32768, 32768, 32768, 32768, 32767},
    };
    // Each row writes all six axes, so nothing carries over from the row before.
    for (const Case& c : cases) {
        pad->SetAxis(Pad::eLeftX, c.mLeftX);
        pad->SetAxis(Pad::eLeftY, c.mLeftY);
        pad->SetAxis(Pad::eRightX, c.mRightX);
        pad->SetAxis(Pad::eRightY, c.mRightY);
        pad->SetAxis(Pad::eTriggerLeft, c.mTriggerLeft);
        pad->SetAxis(Pad::eTriggerRight, c.mTriggerRight);
        ASSERT_EQ(device->Poll(), JoystickResult::eOk);
        ASSERT_EQ(device->GetState(state), JoystickResult::eOk);
        EXPECT_EQ(state.lX, c.mX);
        EXPECT_EQ(state.lY, c.mY);
        EXPECT_EQ(state.lRx, c.mRx);
        EXPECT_EQ(state.lRy, c.mRy);
        EXPECT_EQ(state.lZ, c.mZ) << c.mTriggerLeft << " " << c.mTriggerRight;
    }

    struct ButtonCase {
        Pad::Button mButton;
        // No index equals -1, so the Guide row requires every button to read 0.
        int mReadingButton; // -1: none
    };
    const ButtonCase buttons[] = {
        {Pad::eA, 0},
        {Pad::eB, 1},
        {Pad::eX, 2},
        {Pad::eY, 3},
        {Pad::eLeftShoulder, 4},
        {Pad::eRightShoulder, 5},
        {Pad::eBack, 6},
        {Pad::eStart, 7},
        {Pad::eLeftStick, 8},
        {Pad::eRightStick, 9},
        {Pad::eGuide, -1},
    };
    for (const ButtonCase& b : buttons) {
        pad->SetButton(b.mButton, true);
        device->Poll();
        device->GetState(state);
        for (int i = 0; i < JoystickState::kButtonCount; ++i)
            EXPECT_EQ(state.rgbButtons[i], i == b.mReadingButton ? JoystickState::kButtonHeld : 0)
                << b.mButton << " " << i;
        // Without this release, A would still be held in B's row, where button 0 must read 0.
        pad->SetButton(b.mButton, false);
    }

    struct HatCase {
        bool mUp, mDown, mLeft, mRight;
        uint32_t mHat;
    };
    // Hat angles are hundredths of a degree clockwise from up: up with right is 4500, right alone
    // 9000. Up is 0, so no direction needs the separate centred value.
    const HatCase hats[] = {
        {true, false, false, false, 0},
        {true, false, false, true, 4500},
        {false, false, false, true, 9000},
        {false, true, false, true, 13500},
        {false, true, false, false, 18000},
        {false, true, true, false, 22500},
        {false, false, true, false, 27000},
        {true, false, true, false, 31500},
        {false, false, false, false, JoystickState::kHatCentred},
    };
    for (const HatCase& h : hats) {
        pad->SetButton(Pad::eDPadUp, h.mUp);
        pad->SetButton(Pad::eDPadDown, h.mDown);
        pad->SetButton(Pad::eDPadLeft, h.mLeft);
        pad->SetButton(Pad::eDPadRight, h.mRight);
        device->Poll();
        device->GetState(state);
        EXPECT_EQ(state.rgdwPOV[0], h.mHat);
    }

    // Gone: the poll loses it and it cannot be had again.
    pad.reset();
    // The device object outlives its pad, and the earlier acquisition does not hide the loss.
    EXPECT_EQ(device->Poll(), JoystickResult::eInputLost);
    EXPECT_EQ(device->Acquire(), JoystickResult::eFailed);
    device.reset();
    system.reset();
}

} // namespace
