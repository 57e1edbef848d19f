// A virtual pad on SDL's device list: how tests drive the SDL game-controller system where no pad is
// plugged in, without SDL's headers. It has SDL's standard pad layout and takes values in SDL's own
// ranges (sticks -32768..32767, triggers 0..32767); readings change at the next SDL update.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

class SdlVirtualGamepad {
public:
    // SDL's numbering of the standard pad's axes and buttons.
    enum Axis { eLeftX, eLeftY, eRightX, eRightY, eTriggerLeft, eTriggerRight, eAxisCount };
    enum Button {
        eA,
        eB,
        eX,
        eY,
        eBack,
        eGuide,
        eStart,
        eLeftStick,
        eRightStick,
        eLeftShoulder,
        eRightShoulder,
        eDPadUp,
        eDPadDown,
        eDPadLeft,
        eDPadRight,
        eButtonCount
    };

    SdlVirtualGamepad() = default;
    SdlVirtualGamepad(const SdlVirtualGamepad&) = delete;
    SdlVirtualGamepad& operator=(const SdlVirtualGamepad&) = delete;
    // Leaves SDL's list.
    ~SdlVirtualGamepad();

    // Joins SDL's list under the name; the game-controller subsystem must run (CreateSdlJoystickSystem).
    // False with SDL's reason when SDL refuses.
    bool Attach(const std::string& name, std::string& error);
    void SetAxis(Axis axis, int16_t value);
    void SetButton(Button button, bool held);

private:
    // SDL's joystick of the pad, held open to feed it.
    void* mpJoystick = nullptr;
};

} // namespace platform
