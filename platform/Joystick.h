// Game controllers as the engine's joystick code reads them: a list of attached devices, a device
// opened from it, and each reading in one fixed record (six axes, two sliders, four hats, 128 button
// bytes) whatever the system behind it. SDL2's game-controller and joystick API is the real system
// (CreateSdlJoystickSystem); the engine also has a scripted one that plays readings back.
//
// Main thread only. A device must be destroyed before the system that made it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// One reading of a device.
struct JoystickState {
    // Axes run from 0 to 65535; a stick at rest reads the centre.
    static constexpr int32_t kAxisMax = 65535;
    static constexpr int32_t kAxisCentre = 32767;
    // Hats give hundredths of a degree clockwise from up (0 up, 9000 right...), this when centred.
    static constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
    static constexpr int kHatCount = 4;
    static constexpr int kButtonCount = 128;
    // A button byte with this bit set is held.
    static constexpr uint8_t kButtonHeld = 0x80;

    int32_t lX = kAxisCentre;
    int32_t lY = kAxisCentre;
    int32_t lZ = kAxisCentre;
    int32_t lRx = kAxisCentre;
    int32_t lRy = kAxisCentre;
    int32_t lRz = kAxisCentre;
    int32_t rglSlider[2] = {};
    uint32_t rgdwPOV[kHatCount] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
    uint8_t rgbButtons[kButtonCount] = {};
};

// The device-type word of an attached device: its low byte tells the kind.
inline constexpr uint32_t kJoystickTypeJoystick = 0x14;
// A pad with the standard layout. The reading of such a pad is the layout of an Xbox 360 pad under
// its legacy driver: left stick on X and Y, right stick on Rx and Ry, both triggers on Z (at rest
// the centre, the left trigger toward kAxisMax, the right toward 0), buttons 0-9 A, B, X, Y, left
// and right shoulder, Back, Start, left and right stick press, and the D-pad on hat 0.
inline constexpr uint32_t kJoystickTypeGamepad = 0x15;

struct JoystickDeviceInfo {
    // The product name the device reports.
    std::string mProductName;
    uint32_t mDeviceType = kJoystickTypeJoystick;
    // The system knows the pad as an Xbox 360 or Xbox One pad, whatever its name.
    bool mbXboxPad = false;
};

enum class JoystickResult {
    eOk,
    // The device went away for a while (it may come back on the next acquisition).
    eInputLost,
    // The device is not acquired: acquire it before reading.
    eNotAcquired,
    // Anything else: the device cannot be had now.
    eFailed,
};

class JoystickDevice {
public:
    virtual ~JoystickDevice();
    JoystickDevice(const JoystickDevice&) = delete;
    JoystickDevice& operator=(const JoystickDevice&) = delete;

    // Brings the device's reading up to date.
    virtual JoystickResult Poll() = 0;
    // Takes the device for reading (again, after it was lost).
    virtual JoystickResult Acquire() = 0;
    // The current reading.
    virtual JoystickResult GetState(JoystickState& out) = 0;

protected:
    JoystickDevice() = default;
};

class JoystickSystem {
public:
    virtual ~JoystickSystem();
    JoystickSystem(const JoystickSystem&) = delete;
    JoystickSystem& operator=(const JoystickSystem&) = delete;

    // The attached devices, listed from 0.
    virtual int GetDeviceCount() = 0;
    // False for an index past the list.
    virtual bool GetDeviceInfo(int index, JoystickDeviceInfo& out) = 0;
    // The device of that list index, not yet acquired; null when it cannot be made.
    virtual std::unique_ptr<JoystickDevice> CreateDevice(int index) = 0;

protected:
    JoystickSystem() = default;
};

// Starts SDL's game-controller subsystem (which needs no display); null with SDL's reason in `error`
// when it does not start. Readings come in while the game is in the background too.
std::unique_ptr<JoystickSystem> CreateSdlJoystickSystem(std::string& error);

} // namespace platform
