// The virtual pad through SDL's virtual joysticks.
#include "platform/SdlVirtualGamepad.h"

#include <SDL.h>

#include <cstring>

namespace platform {

namespace {
SDL_Joystick* AsJoystick(void* p) {
    return static_cast<SDL_Joystick*>(p);
}

// A virtual pad's trigger is a whole joystick axis (-32768 released, 32767 fully pressed) that SDL
// maps onto its trigger range.
int16_t TriggerToAxis(int16_t value) {
    const int64_t clamped = value < 0 ? 0 : value;
    // Stretches 0..32767 over the whole axis: 0 gives -32768, 16384 gives 0 and 32767 gives 32767.
    // A negative value counts as released.
    return static_cast<int16_t>(-32768 + clamped * 65535 / 32767);
}
} // namespace

SdlVirtualGamepad::~SdlVirtualGamepad() {
    // After SDL has shut down, its joystick pointer must not be used again.
    if (!mpJoystick || !SDL_WasInit(SDL_INIT_JOYSTICK))
        return;
    // Read before the close, which ends the use of the pointer. Detaching takes a list index, and
    // indices shift as devices come and go, so the loop finds the current one by this id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(AsJoystick(mpJoystick));
    SDL_JoystickClose(AsJoystick(mpJoystick));
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
}

bool SdlVirtualGamepad::Attach(const std::string& name, std::string& error) {
    SDL_VirtualJoystickDesc desc;
    // Zeroed fields leave the pad without hats or callbacks; its D-pad is four of the buttons.
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = eAxisCount;
    desc.nbuttons = eButtonCount;
    desc.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        error = SDL_GetError();
        return false;
    }
    mpJoystick = SDL_JoystickOpen(index);
    if (!mpJoystick) {
        error = SDL_GetError();
        // The destructor does nothing while mpJoystick is null, so the listed device must be
        // removed here.
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    // A raw axis value of 0 would be a half-pressed trigger; this sets -32768, released. It must
    // follow the open, since SetAxis ignores calls without a joystick.
    SetAxis(eTriggerLeft, 0);
    SetAxis(eTriggerRight, 0);
    return true;
}

void SdlVirtualGamepad::SetAxis(Axis axis, int16_t value) {
    if (!mpJoystick)
        return;
    const bool trigger = axis == eTriggerLeft || axis == eTriggerRight;
    // The enum value is passed as SDL's axis index, so the order of Axis matters.
    SDL_JoystickSetVirtualAxis(AsJoystick(mpJoystick), axis, trigger ? TriggerToAxis(value) : value);
}

void SdlVirtualGamepad::SetButton(Button button, bool held) {
    if (mpJoystick)
        SDL_JoystickSetVirtualButton(AsJoystick(mpJoystick), button, held ? SDL_PRESSED : SDL_RELEASED);
}

} // namespace platform
