// SDL's key positions to virtual keys: letters, digits, function keys and the number pad in their
// runs, the generic modifiers for either side, and no key for the rest. A key event's letter follows the
// keyboard layout, as the desktop's virtual keys do.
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

// The key that types a letter is that letter's key wherever the layout puts it (German Z and Y, French
// A, Q, W, Z and M); a key at a letter's place that types an unshifted US punctuation mark is that mark's
// key; everything else, keys of layouts without Latin letters and events without a key code among them,
// keeps its place on a US layout.
TEST(SdlKeyMap, LetterKeysFollowTheLayout) {
    struct Case {
        const char* mpLayout;
        int32_t mKeycode;
        int32_t mScancode;
        uint32_t mVirtualKey;
    };
    const Case cases[] = {
        {"US A", 'a', 4, 'A'},
        {"German Z on the US Y", 'z', 28, 'Z'},
        {"German Y on the US Z", 'y', 29, 'Y'},
        {"French A on the US Q", 'a', 20, 'A'},
        {"French Q on the US A", 'q', 4, 'Q'},
        {"French W on the US Z", 'w', 29, 'W'},
        {"French M on the US semicolon", 'm', 51, 'M'},
        {"French comma on the US M", ',', 16, VK_OEM_COMMA},
        {"Dvorak quote on the US Q", '\'', 20, VK_OEM_7},
        {"French ampersand on the US 1", '&', 30, '1'},
        {"French e acute on the US 2", 0xE9, 31, '2'},
        {"Russian short i on the US Q", 0x439, 20, 'Q'},
        {"no key code", 0, 29, 'Z'},
        {"Return", '\r', 40, VK_RETURN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VirtualKeyFromKey(c.mKeycode, c.mScancode, true), c.mVirtualKey) << c.mpLayout;
}

// With Num Lock off the number pad's digit keys and its point are the keys printed beside them, as on
// the desktop; its operators and Enter stay what they are, and with Num Lock on the digits are digits.
TEST(SdlKeyMap, NumberPadWithoutNumLock) {
    struct Case {
        int32_t mScancode;
        uint32_t mWithout;
        uint32_t mWith;
    };
    const Case cases[] = {
        {89, VK_END, VK_NUMPAD0 + 1},  {90, VK_DOWN, VK_NUMPAD0 + 2},  {91, VK_NEXT, VK_NUMPAD0 + 3},
        {92, VK_LEFT, VK_NUMPAD0 + 4}, {93, VK_CLEAR, VK_NUMPAD0 + 5}, {94, VK_RIGHT, VK_NUMPAD0 + 6},
        {95, VK_HOME, VK_NUMPAD0 + 7}, {96, VK_UP, VK_NUMPAD0 + 8},    {97, VK_PRIOR, VK_NUMPAD0 + 9},
        {98, VK_INSERT, VK_NUMPAD0},   {99, VK_DELETE, VK_DECIMAL},    {85, VK_MULTIPLY, VK_MULTIPLY},
        {87, VK_ADD, VK_ADD},          {88, VK_RETURN, VK_RETURN},     {80, VK_LEFT, VK_LEFT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::VirtualKeyFromKey(0, c.mScancode, false), c.mWithout) << c.mScancode;
        EXPECT_EQ(platform::VirtualKeyFromKey(0, c.mScancode, true), c.mWith) << c.mScancode;
    }
}

} // namespace
