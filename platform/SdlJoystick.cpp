// Game controllers through SDL2: pads SDL knows through its game-controller API read in the standard
// pad layout, other joysticks through its joystick API, each turned into the engine's one reading.
#include "platform/Joystick.h"

#include <SDL.h>

#include <cstring>

namespace platform {

JoystickDevice::~JoystickDevice() = default;
JoystickSystem::~JoystickSystem() = default;

namespace {

// SDL's stick axes run from -32768 to 32767, its trigger axes from 0 to 32767.
constexpr int32_t kSdlAxisOffset = 32768;

int32_t ClampAxis(int32_t value) {
    return value < 0 ? 0 : (value > JoystickState::kAxisMax ? JoystickState::kAxisMax : value);
}

// SDL's hat bits to hundredths of a degree clockwise from up.
uint32_t HatFromSdl(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return JoystickState::kHatCentred;
    }
}

// The standard pad's buttons in the order of the reading's buttons 0-9.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// Where a plain joystick's axes go, in the order SDL lists them. The usual twin-stick pads list X, Y,
// Z and Rz, so their right stick lands on Z and Rz.
int32_t JoystickState::*const kPlainAxes[] = {&JoystickState::lX,  &JoystickState::lY,  &JoystickState::lZ,
                                              &JoystickState::lRz, &JoystickState::lRx, &JoystickState::lRy};

// SDL's own subsystems go with SDL_Quit, which another part of the process may call first: what it
// freed must not be freed again.
bool IsSdlControllerRunning() {
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

class SdlJoystickDevice final : public JoystickDevice {
public:
    SdlJoystickDevice(SDL_JoystickID id, SDL_JoystickGUID guid, bool standardPad)
        : mId(id), mGuid(guid), mbStandardPad(standardPad) {}
    ~SdlJoystickDevice() override { Close(); }

    JoystickResult Poll() override {
        if (!mpJoystick || !IsSdlControllerRunning())
            return JoystickResult::eNotAcquired;
        SDL_JoystickUpdate();
        if (SDL_JoystickGetAttached(mpJoystick))
            return JoystickResult::eOk;
        Close();
        return JoystickResult::eInputLost;
    }

    JoystickResult Acquire() override {
        if (!IsSdlControllerRunning())
            return JoystickResult::eFailed;
        if (mpJoystick && SDL_JoystickGetAttached(mpJoystick))
            return JoystickResult::eOk;
        Close();
        const int index = FindIndex();
        if (index < 0)
            return JoystickResult::eFailed;
        if (mbStandardPad) {
            mpController = SDL_GameControllerOpen(index);
            mpJoystick = mpController ? SDL_GameControllerGetJoystick(mpController) : nullptr;
        } else {
            mpJoystick = SDL_JoystickOpen(index);
        }
        if (!mpJoystick) {
            Close();
            return JoystickResult::eFailed;
        }
        mId = SDL_JoystickInstanceID(mpJoystick);
        return JoystickResult::eOk;
    }

    JoystickResult GetState(JoystickState& out) override {
        if (!mpJoystick || !IsSdlControllerRunning())
            return JoystickResult::eNotAcquired;
        out = JoystickState{};
        if (mpController)
            ReadPad(out);
        else
            ReadJoystick(out);
        return JoystickResult::eOk;
    }

private:
    // The device as listed now: the same instance, or else (plugged in again) a device of the same
    // kind; -1 when none is attached.
    int FindIndex() const {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == mId)
                return i;
        for (int i = 0; i < count; ++i) {
            const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
            if (std::memcmp(&guid, &mGuid, sizeof guid) == 0)
                return i;
        }
        return -1;
    }

    void Close() {
        if (IsSdlControllerRunning()) {
            if (mpController)
                SDL_GameControllerClose(mpController);
            else if (mpJoystick)
                SDL_JoystickClose(mpJoystick);
        }
        mpController = nullptr;
        mpJoystick = nullptr;
    }

    void ReadPad(JoystickState& out) const {
        const auto axis = [this](SDL_GameControllerAxis a) {
            return int32_t(SDL_GameControllerGetAxis(mpController, a));
        };
        out.lX = axis(SDL_CONTROLLER_AXIS_LEFTX) + kSdlAxisOffset;
        out.lY = axis(SDL_CONTROLLER_AXIS_LEFTY) + kSdlAxisOffset;
        out.lRx = axis(SDL_CONTROLLER_AXIS_RIGHTX) + kSdlAxisOffset;
        out.lRy = axis(SDL_CONTROLLER_AXIS_RIGHTY) + kSdlAxisOffset;
        // Both triggers share Z: the left one pushes it up from the centre, the right one down.
        out.lZ = ClampAxis(JoystickState::kAxisCentre + axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) -
                           axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        for (size_t i = 0; i < sizeof kPadButtons / sizeof kPadButtons[0]; ++i)
            if (SDL_GameControllerGetButton(mpController, kPadButtons[i]))
                out.rgbButtons[i] = JoystickState::kButtonHeld;
        uint8_t hat = SDL_HAT_CENTERED;
        if (SDL_GameControllerGetButton(mpController, SDL_CONTROLLER_BUTTON_DPAD_UP))
            hat |= SDL_HAT_UP;
        if (SDL_GameControllerGetButton(mpController, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
            hat |= SDL_HAT_DOWN;
        if (SDL_GameControllerGetButton(mpController, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
            hat |= SDL_HAT_LEFT;
        if (SDL_GameControllerGetButton(mpController, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
            hat |= SDL_HAT_RIGHT;
        out.rgdwPOV[0] = HatFromSdl(hat);
    }

    void ReadJoystick(JoystickState& out) const {
        const int axes = SDL_JoystickNumAxes(mpJoystick);
        for (int i = 0; i < axes && i < int(sizeof kPlainAxes / sizeof kPlainAxes[0]); ++i)
            out.*kPlainAxes[i] = int32_t(SDL_JoystickGetAxis(mpJoystick, i)) + kSdlAxisOffset;
        const int buttons = SDL_JoystickNumButtons(mpJoystick);
        for (int i = 0; i < buttons && i < JoystickState::kButtonCount; ++i)
            if (SDL_JoystickGetButton(mpJoystick, i))
                out.rgbButtons[i] = JoystickState::kButtonHeld;
        const int hats = SDL_JoystickNumHats(mpJoystick);
        for (int i = 0; i < hats && i < JoystickState::kHatCount; ++i)
            out.rgdwPOV[i] = HatFromSdl(SDL_JoystickGetHat(mpJoystick, i));
    }

    SDL_JoystickID mId;
    SDL_JoystickGUID mGuid;
    bool mbStandardPad;
    SDL_GameController* mpController = nullptr;
    SDL_Joystick* mpJoystick = nullptr;
};

class SdlJoystickSystem final : public JoystickSystem {
public:
    SdlJoystickSystem() = default;
    ~SdlJoystickSystem() override {
        if (IsSdlControllerRunning())
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    int GetDeviceCount() override { return IsSdlControllerRunning() ? SDL_NumJoysticks() : 0; }

    bool GetDeviceInfo(int index, JoystickDeviceInfo& out) override {
        if (index < 0 || index >= GetDeviceCount())
            return false;
        const bool pad = SDL_IsGameController(index);
        const char* const name =
            pad ? SDL_GameControllerNameForIndex(index) : SDL_JoystickNameForIndex(index);
        out.mProductName = name ? name : "";
        out.mDeviceType = pad ? kJoystickTypeGamepad : kJoystickTypeJoystick;
        const SDL_GameControllerType type =
            pad ? SDL_GameControllerTypeForIndex(index) : SDL_CONTROLLER_TYPE_UNKNOWN;
        out.mbXboxPad = type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
        return true;
    }

    std::unique_ptr<JoystickDevice> CreateDevice(int index) override {
        if (index < 0 || index >= GetDeviceCount())
            return nullptr;
        return std::make_unique<SdlJoystickDevice>(SDL_JoystickGetDeviceInstanceID(index),
                                                   SDL_JoystickGetDeviceGUID(index),
                                                   SDL_IsGameController(index));
    }
};

} // namespace

std::unique_ptr<JoystickSystem> CreateSdlJoystickSystem(std::string& error) {
    // The engine handles its own signals; SDL would turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A pad keeps working while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Readings are taken when the engine polls (SDL_JoystickUpdate), not queued as events that
    // nobody would take off a headless event queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    return std::make_unique<SdlJoystickSystem>();
}

} // namespace platform
