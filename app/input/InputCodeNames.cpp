// The display names of input codes and of the console-pad controller codes.
#include "app/input/InputMapper.h"
#include "app/input/PlatformInputMapper.h"

#include <string>

namespace {

// Turns an input code into text for display. A code is first matched against the numbered runs,
// whose names are computed, and then against a table of single names; a code in neither gets the
// unknown name below, so callers never receive an empty result. The public lookup then asks the
// platform mapper, when there is one, which controller codes stand for the input and appends their
// names in parentheses. Controller codes have a table of their own, which the first lookup does
// not consult.
constexpr const char* kUnknownName = " - UNKNOWN - ";

// One row of a lookup table. Rows are searched from the top, so if a code were listed twice the
// first row would win.
struct CodeName {
    InputCode mCode;
    const char* mpName;
};

// Every named code outside the numbered runs (digits, letters, number pad digits, F1-F12, buttons).
constexpr CodeName kCodeNames[] = {
    {0x00, "None"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0C, "Clear"},
    {0x0D, "Return"},
    {0x10, "Shift"},
    {0x11, "Control"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x1B, "Escape"},
    {0x20, "Space Bar"},
    {0x21, "Page Up"},
    {0x22, "Page Down"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x2A, "Print Screen"},
    {0x2C, "Snapshot"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
    {0x2F, "Delp"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Application"},
    {0x6A, "NumberPad *"},
    {0x6B, "NumberPad +"},
    {0x6D, "NumberPad -"},
    {0x6E, "NumberPad ."},
    {0x6F, "NumberPad /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA0, "Left Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Left Control"},
    {0xA3, "Right Control"},
    {0xA4, "Left Menu"},
    {0xA5, "Right Menu"},
    {0xBA, "Colon"},
    {0xBB, "Equals"},
    {0xBC, "Comma"},
    {0xBD, "Minus"},
    {0xBE, "Period"},
    {0xBF, "Slash"},
    {0xC0, "Tilde"},
    {0xDB, "Left Bracket"},
    {0xDC, "Backslash"},
    {0xDD, "Right Bracket"},
    {0xDE, "Quote"},
    {kInputEnter, "Enter"},
    {kInputDPadUp, "D-Pad Up"},
    {kInputDPadDown, "D-Pad Down"},
    {kInputDPadRight, "D-Pad Right"},
    {kInputDPadLeft, "D-Pad Left"},
    {kInputMouseLeftButton, "Mouse Left Button"},
    {kInputMouseRightButton, "Mouse Right Button"},
    {kInputMouseMiddleButton, "Mouse Middle Button"},
    {kInputMouseXButton, "Mouse X Button"},
    {kInputMouseDoubleLeftButton, "Mouse Double Left Button"},
    {kInputMouseMove, "Mouse Move"},
    {kInputMouseRollover, "Mouse Rollover"},
    {kInputMouseWheelUp, "Mouse Wheel Up"},
    {kInputMouseWheelDown, "Mouse Wheel Down"},
    {kInputLeftStickMove, "Left stick move"},
    {kInputRightStickMove, "Right stick move"},
    {kInputTriggerMove, "Trigger move"},
    {0x500, "Gesture 2-Touch Single Tap"},
    {0x501, "Gesture 2-Touch Double Tap"},
    {0x510, "Gesture 1-Touch Swipe Left"},
    {0x511, "Gesture 1-Touch Swipe Up"},
    {0x512, "Gesture 1-Touch Swipe Right"},
    {0x513, "Gesture 1-Touch Swipe Down"},
    {0x514, "Gesture 2-Touches Swipe Left"},
    {0x515, "Gesture 2-Touches Swipe Up"},
    {0x516, "Gesture 2-Touches Swipe Right"},
    {0x517, "Gesture 2-Touches Swipe Down"},
    {0x518, "2-Touches Down"},
    {0x519, "3-Touches Down"},
};

// Runs of codes named by a prefix and a counter: "0".."9", "A".."Z", "NumberPad 0".., "F1"..,
// "Button 0"..
struct NamedRun {
    InputCode mFirst;
    // Inclusive: the button run ends at 0x200 + 12 - 1 = 0x20B, and 0x20C is already D-Pad Up in
    // kCodeNames.
    InputCode mLast;
    const char* mpPrefix;
    // The first name's counter: a character (the run's own characters) or a number.
    int mFirstNumber;
    // True makes the counter a character value to append, false a number written in decimal, which
    // two-digit names such as "F12" need.
    bool mbCharacters;
};

// The runs must not overlap each other or kCodeNames: the first run containing a code names it,
// and a table row for that code would never be reached.
constexpr NamedRun kNamedRuns[] = {
    {0x30, 0x39, "", '0', true},
    {0x41, 0x5A, "", 'A', true},
    {0x60, 0x69, "NumberPad ", 0, false},
    {0x70, 0x7B, "F", 1, false},
    {kInputButton0, kInputButton0 + kInputButtonCount - 1, "Button ", 0, false},
};

// Searched only by GetControllerCodeName; passing one of these codes to GetInputCodeName gives the
// unknown name as its base.
constexpr CodeName kControllerNames[] = {
    {0x1100, "Xbox A"},
    {0x1101, "Xbox B"},
    {0x1102, "Xbox X"},
    {0x1103, "Xbox Y"},
    {0x1104, "Xbox L"},
    {0x1105, "Xbox R"},
    {0x1106, "Xbox Left Trigger"},
    {0x1107, "Xbox Right Trigger"},
    {0x1108, "Xbox Start"},
    {0x1109, "Xbox Back"},
    {0x110A, "Xbox Left Stick"},
    {0x110B, "Xbox Right Stick"},
    {0x110C, "Xbox Left"},
    {0x110D, "Xbox Right"},
    {0x110E, "Xbox Up"},
    {0x110F, "Xbox Down"},
    {0x1200, "Wii A"},
    {0x1201, "Wii B"},
    {0x1202, "Wii 1"},
    {0x1203, "Wii 2"},
    {0x1204, "Wii +"},
    {0x1205, "Wii -"},
    {0x1206, "Wii Home"},
    {0x1207, "Wii Left"},
    {0x1208, "Wii Right"},
    {0x1209, "Wii Up"},
    {0x120A, "Wii Down"},
    {0x120B, "Wii C"},
    {0x120C, "Wii Z"},
    {0x1300, "PS3 Square"},
    {0x1301, "PS3 Triangle"},
    {0x1302, "PS3 Circle"},
    {0x1303, "PS3 Cross"},
    {0x1304, "PS3 L1"},
    {0x1305, "PS3 L2"},
    {0x1306, "PS3 L3"},
    {0x1307, "PS3 R1"},
    {0x1308, "PS3 R2"},
    {0x1309, "PS3 R3"},
    {0x130A, "PS3 Start"},
    {0x130B, "PS3 Select"},
    {0x130C, "PS3 Left"},
    {0x130D, "PS3 Right"},
    {0x130E, "PS3 Up"},
    {0x130F, "PS3 Down"},
    {0x1400, "IPhone Double Tap"},
};

// The array is taken by reference so that its length N is deduced and tables of different sizes
// share one search. The result points to a string literal, so it stays valid after the call.
template <size_t N> const char* FindName(const CodeName (&table)[N], InputCode code) {
    for (const CodeName& entry : table)
        if (entry.mCode == code)
            return entry.mpName;
    // Null leaves the choice of fallback to the caller.
    return nullptr;
}

String BaseName(InputCode code) {
    for (const NamedRun& run : kNamedRuns) {
        if (code < run.mFirst || code > run.mLast)
            continue;
        // The distance into the run is added to its first counter: 0x43 gives 'A' + 2 = 'C', and
        // 0x7B gives 1 + 11 = 12, hence "F12".
        const int counter = run.mFirstNumber + (code - run.mFirst);
        String name(run.mpPrefix);
        if (run.mbCharacters)
            name.push_back(static_cast<char>(counter));
        else
            name.Append(std::to_string(counter));
        return name;
    }
    const char* const name = FindName(kCodeNames, code);
    return String(name ? name : kUnknownName);
}

} // namespace

// The result has the form "Name" or "Name (First, Second)", with the controllers in the order the
// platform mapper lists them.
String InputMapper::GetInputCodeName(InputCode code) {
    String name = BaseName(code);
    const Ptr<PlatformInputMapper> platform = PlatformInputMapper::Get();
    if (!platform)
        return name;
    DArray<int> controllers;
    platform->GetPlatformCodes(code, controllers);
    // Returning here keeps an empty pair of parentheses off inputs that have no controller
    // equivalent.
    if (controllers.GetSize() == 0)
        return name;
    name.Append(" (");
    for (int i = 0; i < controllers.GetSize(); ++i) {
        if (i > 0)
            name.Append(", ");
        // A controller code without a table row still takes its place in the list, under the
        // unknown name.
        name.Append(GetControllerCodeName(controllers[i]).View());
    }
    name.Append(")");
    return name;
}

String InputMapper::GetControllerCodeName(InputCode code) {
    const char* const name = FindName(kControllerNames, code);
    return String(name ? name : kUnknownName);
}
