// The conversion between virtual keys and input codes.
#include "app/input/InputCodes.h"

#include "platform/VirtualKeys.h"

namespace {
// The virtual keys of the mouse buttons and the OEM 8 key, and the code OEM 8 stands for.
constexpr uint32_t kVirtualKeyLeftButton = VK_LBUTTON;
constexpr uint32_t kVirtualKeyRightButton = VK_RBUTTON;
constexpr uint32_t kVirtualKeyMiddleButton = VK_MBUTTON;
constexpr uint32_t kVirtualKeyOem8 = 223;
constexpr InputCode kInputTilde = 0xC0;
// The Windows and application keys convert to their codes but not back.
constexpr uint32_t kVirtualKeyLeftWindows = 91;
constexpr uint32_t kVirtualKeyApplication = 93;

struct KeyRange {
    uint32_t mFirst;
    uint32_t mLast;
};

// The keys that keep their own number, the sided modifiers and the browser and media keys (160-183)
// among them. The number pad's operators (106-111), the function keys past F12 and the rest are not.
constexpr KeyRange kOwnNumberKeys[] = {
    {8, 9},   {12, 13},  {16, 20},   {27, 27},   {32, 40},   {42, 42},   {44, 57},
    {65, 93}, {96, 105}, {112, 123}, {144, 145}, {160, 183}, {186, 192}, {219, 222},
};

bool KeepsOwnNumber(uint32_t key) {
    for (const KeyRange& range : kOwnNumberKeys)
        if (key >= range.mFirst && key <= range.mLast)
            return true;
    return false;
}
} // namespace

InputCode VirtualKeyToInputCode(uint32_t virtualKey) {
    switch (virtualKey) {
    case kVirtualKeyLeftButton:
        return kInputMouseLeftButton;
    case kVirtualKeyRightButton:
        return kInputMouseRightButton;
    case kVirtualKeyMiddleButton:
        return kInputMouseMiddleButton;
    case kVirtualKeyOem8:
        return kInputTilde;
    default:
        break;
    }
    return KeepsOwnNumber(virtualKey) ? static_cast<InputCode>(virtualKey) : kInputNone;
}

uint32_t InputCodeToVirtualKey(InputCode code) {
    switch (code) {
    case kInputMouseLeftButton:
        return kVirtualKeyLeftButton;
    case kInputMouseRightButton:
        return kVirtualKeyRightButton;
    case kInputMouseMiddleButton:
        return kVirtualKeyMiddleButton;
    default:
        break;
    }
    if (code < 0)
        return 0;
    const uint32_t key = static_cast<uint32_t>(code);
    if (key >= kVirtualKeyLeftWindows && key <= kVirtualKeyApplication)
        return 0;
    return KeepsOwnNumber(key) ? key : 0;
}
