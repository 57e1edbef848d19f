// The virtual-key conversion of input codes.
#include "app/input/InputCodes.h"

namespace {
// The virtual keys of the mouse buttons and the OEM 8 key, and the code OEM 8 stands for.
constexpr uint32_t kVirtualKeyLeftButton = 1;
constexpr uint32_t kVirtualKeyRightButton = 2;
constexpr uint32_t kVirtualKeyMiddleButton = 4;
constexpr uint32_t kVirtualKeyOem8 = 223;
constexpr InputCode kInputTilde = 0xC0;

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
    for (const KeyRange& range : kOwnNumberKeys)
        if (virtualKey >= range.mFirst && virtualKey <= range.mLast)
            return static_cast<InputCode>(virtualKey);
    return kInputNone;
}
