// SDL's key positions to virtual keys: letters, digits, function keys and the number pad in their
// runs, the generic modifiers for either side, and no key for the rest.
#include "platform/SdlKeyMap.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

// Scancodes are USB keyboard usage numbers.
TEST(SdlKeyMap, ScancodesToVirtualKeys) {
    struct Case {
        int32_t mScancode;
        uint32_t mVirtualKey;
    };
    const Case cases[] = {
        {4, 'A'},
        {29, 'Z'},
        {30, '1'},
        {38, '9'},
        {39, '0'},
        {40, VK_RETURN},
        {41, VK_ESCAPE},
        {42, VK_BACK},
        {43, VK_TAB},
        {44, VK_SPACE},
        {53, VK_OEM_3},
        {58, VK_F1},
        {61, VK_F4},
        {67, VK_F10},
        {69, VK_F1 + 11},
        {70, VK_SNAPSHOT},
        {79, VK_RIGHT},
        {80, VK_LEFT},
        {81, VK_DOWN},
        {82, VK_UP},
        {83, VK_NUMLOCK},
        {84, VK_DIVIDE},
        {85, VK_MULTIPLY},
        {88, VK_RETURN},
        {89, VK_NUMPAD0 + 1},
        {97, VK_NUMPAD0 + 9},
        {98, VK_NUMPAD0},
        {104, VK_F1 + 12},
        {115, VK_F1 + 23},
        {224, VK_CONTROL},
        {228, VK_CONTROL},
        {225, VK_SHIFT},
        {229, VK_SHIFT},
        {226, VK_MENU},
        {230, VK_MENU},
        {227, VK_LWIN},
        {0, 0},
        {127, 0},
        {300, 0},
        {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VirtualKeyFromScancode(c.mScancode), c.mVirtualKey) << c.mScancode;
}

} // namespace
