// The scancode table: keys by their position on a US layout, as the desktop's virtual keys name them,
// and the letters of a key event as its keyboard layout places them, the number pad as Num Lock makes it.
#include "platform/SdlKeyMap.h"

#include "platform/VirtualKeys.h"

#include <SDL.h>

namespace platform {

namespace {
struct KeyRow {
    SDL_Scancode mScancode;
    uint32_t mVirtualKey;
};

// Letters, digits, function keys and the number pad's digits run in blocks (below); these are the rest.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_MENU, VK_APPS},
    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_SELECT, VK_SELECT},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

// The modifier keys by side, as key-state queries name them.
constexpr KeyRow kSidedModifiers[] = {
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT},  {SDL_SCANCODE_RSHIFT, VK_RSHIFT}, {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL}, {SDL_SCANCODE_LALT, VK_LMENU},    {SDL_SCANCODE_RALT, VK_RMENU},
};

// The number pad's digit and point keys while Num Lock is off.
constexpr KeyRow kNumberPadWithoutNumLock[] = {
    {SDL_SCANCODE_KP_1, VK_END},    {SDL_SCANCODE_KP_2, VK_DOWN},        {SDL_SCANCODE_KP_3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_CLEAR},       {SDL_SCANCODE_KP_6, VK_RIGHT},
    {SDL_SCANCODE_KP_7, VK_HOME},   {SDL_SCANCODE_KP_8, VK_UP},          {SDL_SCANCODE_KP_9, VK_PRIOR},
    {SDL_SCANCODE_KP_0, VK_INSERT}, {SDL_SCANCODE_KP_PERIOD, VK_DELETE},
};

// The unshifted punctuation marks of a US layout and the places they are typed at there.
struct PunctuationKey {
    int32_t mCharacter;
    SDL_Scancode mScancode;
};
constexpr PunctuationKey kPunctuationKeys[] = {
    {'-', SDL_SCANCODE_MINUS},        {'=', SDL_SCANCODE_EQUALS},     {'[', SDL_SCANCODE_LEFTBRACKET},
    {']', SDL_SCANCODE_RIGHTBRACKET}, {'\\', SDL_SCANCODE_BACKSLASH}, {';', SDL_SCANCODE_SEMICOLON},
    {'\'', SDL_SCANCODE_APOSTROPHE},  {'`', SDL_SCANCODE_GRAVE},      {',', SDL_SCANCODE_COMMA},
    {'.', SDL_SCANCODE_PERIOD},       {'/', SDL_SCANCODE_SLASH},
};

// The function keys: SDL numbers F1-F12 and F13-F24 in two separate runs.
constexpr int kFunctionKeysInFirstRun = 12;
} // namespace

uint32_t VirtualKeyFromScancode(int32_t scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + uint32_t(scancode - SDL_SCANCODE_A);
    // SDL runs 1 to 9, then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + uint32_t(scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + uint32_t(scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + uint32_t(scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VK_F1 + kFunctionKeysInFirstRun + uint32_t(scancode - SDL_SCANCODE_F13);
    for (const KeyRow& row : kKeys)
        if (row.mScancode == scancode)
            return row.mVirtualKey;
    return 0;
}

uint32_t SidedVirtualKeyFromScancode(int32_t scancode) {
    for (const KeyRow& row : kSidedModifiers)
        if (row.mScancode == scancode)
            return row.mVirtualKey;
    return 0;
}

uint32_t VirtualKeyFromKey(int32_t keycode, int32_t scancode, bool numLock) {
    // A letter is the key the layout puts it on, as the desktop's virtual keys are: the German Z and
    // the French A are the keys labelled so, not the keys at those places on a US keyboard.
    if (keycode >= 'a' && keycode <= 'z')
        return 'A' + uint32_t(keycode - 'a');
    // Without Num Lock the number pad's digits and point are the keys printed beside them.
    if (!numLock)
        for (const KeyRow& row : kNumberPadWithoutNumLock)
            if (row.mScancode == scancode)
                return row.mVirtualKey;
    const uint32_t placed = VirtualKeyFromScancode(scancode);
    // A letter's place whose key types no letter would give a second key of that letter: a US
    // punctuation mark there is that mark's key (the French comma on the US M). Other keys, and every
    // key of a layout without Latin letters, keep their US places, as their virtual keys do.
    if (placed >= 'A' && placed <= 'Z')
        for (const PunctuationKey& mark : kPunctuationKeys)
            if (keycode == mark.mCharacter)
                return VirtualKeyFromScancode(mark.mScancode);
    return placed;
}

} // namespace platform
