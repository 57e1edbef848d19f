// The SDL2 window system: real windows on the display SDL finds (or the driver SDL_VIDEODRIVER
// names), SDL's events turned into window messages, and a way to put SDL events on SDL's queue
// without SDL's headers (how tests drive the backend where no person types).
//
// What SDL reports becomes:
// - key down and up: WM_KEYDOWN and WM_KEYUP with the key's virtual-key number (the generic
//   VK_SHIFT, VK_CONTROL and VK_MENU for either side); auto-repeats carry kKeyWasDownBit. With Alt
//   held (and Control not), for the Alt key itself and for F10, WM_SYSKEYDOWN and WM_SYSKEYUP instead,
//   with kKeyAltDownBit while Alt is held. Right Alt is AltGr, which the desktop makes Control and
//   Alt together: AltGr with a key that may type a character, and AltGr itself, are ordinary key
//   messages (the "@" or "{" of a German or French layout reaches the game as its key); with any other
//   key (Enter, F4) Right Alt is Alt, as on a US layout. A virtual key two keys share (left and right
//   Shift) is held while either is.
// - pointer motion: WM_SETCURSOR, then WM_MOUSEMOVE with the client point.
// - buttons: left, right and middle down and up (an even click count of a press gives the double
//   click message instead of the down), X buttons likewise.
// - wheel: one WM_MOUSEWHEEL per notch, delta +-120, positive away from the user.
// - while raw mouse input is registered (platform/RawInput.h): before each pointer message, a WM_INPUT
//   whose record holds SDL's relative motion, the button transition or the notch (SDL merges every
//   mouse into one device; the motion of the engine's own cursor warps is left out).
// - focus gained: WM_ACTIVATEAPP (1), then WM_ACTIVATE (active); focus lost: WM_ACTIVATE
//   (inactive), then WM_ACTIVATEAPP (0). Drivers without focus (offscreen, dummy) give a shown window
//   the focus, as a desktop activates a window it shows.
// - size changes: WM_SIZE; the end of a move or resize by the user: WM_EXITSIZEMOVE (after WM_MOVE
//   for a move). A move the engine asked for, and a move or resize of a full-screen window (SDL
//   fitting it to its display), give WM_MOVE or WM_SIZE alone.
// - the pointer leaving: WM_MOUSELEAVE when it was asked for; the close button: WM_CLOSE.
// Power-management and other desktop events have no counterpart.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class NativeWindow;
class WindowSystem;

// Starts SDL's video subsystem on the named video driver ("offscreen", "x11"...), or on the one SDL
// chooses (SDL_VIDEODRIVER, else the first that starts) when `driver` is empty. Null with SDL's
// reason in `error` when no video driver starts.
std::unique_ptr<WindowSystem> CreateSdlWindowSystem(const std::string& driver, std::string& error);

// Windows the SDL system makes from now on can carry an OpenGL context (the OpenGL graphics backend
// draws into them); set before the game window is made.
void SetSdlWindowsForOpenGl(bool openGl);

// An SDL event described in plain numbers.
struct SdlSyntheticEvent {
    enum Kind {
        eKeyDown,
        eKeyUp,
        eMouseMotion,
        eMouseButtonDown,
        eMouseButtonUp,
        eMouseWheel,
        eWindowFocusGained,
        eWindowFocusLost,
        eWindowClose,
        eWindowMoved,   // by the user, to (mX, mY)
        eWindowResized, // by the user, to a client area of mX x mY
        eWindowLeave,
        // The desktop takes the window off the screen (minimised, another workspace shown): SDL marks
        // it hidden, as its X11 driver does when the window manager unmaps it.
        eWindowUnmapped,
    };
    // SDL's button numbers.
    enum Button { eButtonLeft = 1, eButtonMiddle = 2, eButtonRight = 3, eButtonX1 = 4, eButtonX2 = 5 };

    Kind mKind = eKeyDown;
    // The window the event is for (one of the SDL system's windows).
    NativeWindow* mpWindow = nullptr;
    // Keys: the key's USB keyboard usage number (SDL's scancode), SDL's key code (the character the
    // keyboard layout puts on the key; 0: none given), the modifiers held, Num Lock, auto-repeat.
    int32_t mScancode = 0;
    int32_t mKeycode = 0;
    bool mbShift = false;
    bool mbControl = false;
    bool mbAlt = false;
    bool mbAltGr = false; // Right Alt
    bool mbNumLock = true;
    bool mbRepeat = false;
    // Pointer events: the client point; window moves and resizes: the position or size.
    int32_t mX = 0;
    int32_t mY = 0;
    // Motion: the device's own movement since its last report.
    int32_t mXRel = 0;
    int32_t mYRel = 0;
    int32_t mButton = eButtonLeft;
    int32_t mClicks = 1;
    // Wheel notches, positive away from the user.
    int32_t mWheelY = 0;
};

// Appends the event to SDL's queue; false when SDL refused it (no SDL window system running).
bool PushSdlSyntheticEvent(const SdlSyntheticEvent& event);

} // namespace platform
