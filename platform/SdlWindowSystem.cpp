// The SDL2 window system: SDL windows, and SDL's events translated into window messages.
#include "platform/SdlWindowSystem.h"

#include "platform/RawInput.h"
#include "platform/SdlKeyMap.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

namespace platform {

namespace {

// Windows made from now on carry an OpenGL drawable (SetSdlWindowsForOpenGl).
bool gbOpenGlWindows = false;
// The name under which each SDL window keeps its SdlWindow.
const char* const kWindowDataName = "cvengine.window";
// Video drivers with no window manager behind them: nothing ever gives a window the focus.
const char* const kFocuslessDrivers[] = {"offscreen", "dummy"};

int32_t AtLeastOne(int32_t size) {
    return size < 1 ? 1 : size;
}

uintptr_t HeldButtons(uint32_t sdlState) {
    uintptr_t held = 0;
    if (sdlState & SDL_BUTTON_LMASK)
        held |= MK_LBUTTON;
    if (sdlState & SDL_BUTTON_RMASK)
        held |= MK_RBUTTON;
    if (sdlState & SDL_BUTTON_MMASK)
        held |= MK_MBUTTON;
    return held;
}

// Virtual-key numbers run below this.
constexpr uint32_t kVirtualKeyCount = 256;

// The virtual key of a mouse button: the left, right and middle ones have one; 0 for the others.
uint32_t ButtonVirtualKey(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return VK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

// The keys a layout may type a character on, AltGr's included: space, the digits, the letters and the
// punctuation keys (VK_OEM_1 to VK_OEM_3, VK_OEM_4 to VK_OEM_7, and the extra key beside left Shift).
bool TypesCharacter(uint32_t virtualKey) {
    return virtualKey == VK_SPACE || (virtualKey >= '0' && virtualKey <= '9') ||
           (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= VK_OEM_1 && virtualKey <= VK_OEM_3) ||
           (virtualKey >= VK_OEM_4 && virtualKey <= VK_OEM_7) || virtualKey == VK_OEM_102;
}

struct ButtonMessages {
    uint32_t mDown;
    uint32_t mUp;
    uint32_t mDoubleClick;
};

// False for a button number SDL may report but no message carries.
bool GetButtonMessages(uint8_t button, ButtonMessages& out) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        out = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_RIGHT:
        out = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_MIDDLE:
        out = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        out = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK};
        return true;
    default:
        return false;
    }
}
} // namespace

class SdlWindowSystem;

class SdlWindow final : public NativeWindow {
public:
    SdlWindow(SdlWindowSystem& system, SDL_Window* window) : mSystem(system), mpWindow(window) {
        SDL_SetWindowData(window, kWindowDataName, this);
    }
    ~SdlWindow() override { Destroy(); }

    void* GetHandle() const override { return mpWindow; }
    bool IsActive() const override { return mpWindow && mbActive; }
    // From the engine's show until its hide, as a desktop window's visible style: a window that the
    // desktop took off the screen (minimised, another workspace shown) is still the game's shown window.
    bool IsVisible() const override { return mpWindow && mbShown; }
    void Show(bool show) override;
    WindowRect GetClientRect() const override {
        int w = 0;
        int h = 0;
        if (mpWindow)
            SDL_GetWindowSize(mpWindow, &w, &h);
        return WindowRect{0, 0, w, h};
    }
    WindowRect GetWindowRect() const override {
        if (!mpWindow)
            return WindowRect{};
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(mpWindow, &x, &y);
        SDL_GetWindowSize(mpWindow, &w, &h);
        const Borders b = GetBorders();
        return WindowRect{x - b.mLeft, y - b.mTop, x + w + b.mRight, y + h + b.mBottom};
    }
    void SetClientSize(int32_t width, int32_t height) override {
        if (mpWindow)
            SDL_SetWindowSize(mpWindow, AtLeastOne(width), AtLeastOne(height));
    }
    void SetPosition(int32_t x, int32_t y) override {
        if (!mpWindow)
            return;
        // SDL places the client area; the engine places the whole window.
        const Borders b = GetBorders();
        mExpectedMoveX = x + b.mLeft;
        mExpectedMoveY = y + b.mTop;
        mbMoveExpected = true;
        SDL_SetWindowPosition(mpWindow, mExpectedMoveX, mExpectedMoveY);
    }
    void SetTitle(const std::string& title) override {
        if (mpWindow)
            SDL_SetWindowTitle(mpWindow, title.c_str());
    }
    void SetFocus() override {
        if (mpWindow)
            SDL_SetWindowInputFocus(mpWindow);
    }
    void SetIcon(const IconImage& image) override;
    void SetFullScreenStyle(bool fullScreen) override;
    bool IsFullScreenStyle() const override { return mbFullScreen; }
    void SetFullScreenSize(int32_t width, int32_t height) override {
        if (!mpWindow)
            return;
        // SDL picks the display mode nearest this when the window goes full screen; without it, the
        // one nearest the window's own size.
        SDL_DisplayMode mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.w = AtLeastOne(width);
        mode.h = AtLeastOne(height);
        SDL_SetWindowDisplayMode(mpWindow, &mode);
    }
    void TrackMouseLeave() override { mbTrackingLeave = true; }
    void ConfineCursor(const WindowRect* screenRect) override;
    void RemoveCursorImage() override;
    void ClientToScreen(int32_t& x, int32_t& y) const override {
        int originX = 0;
        int originY = 0;
        if (mpWindow)
            SDL_GetWindowPosition(mpWindow, &originX, &originY);
        x += originX;
        y += originY;
    }
    void Destroy() override;

    SDL_Window* GetSdlWindow() const { return mpWindow; }
    void SetActive(bool active) { mbActive = active; }
    // Whether a WM_MOUSELEAVE is due; asking clears the request.
    bool TakeLeaveRequest() {
        const bool due = mbTrackingLeave;
        mbTrackingLeave = false;
        return due;
    }
    // Whether a move to (x, y) is the one the engine asked for; asking forgets the request.
    bool TakeExpectedMove(int32_t x, int32_t y) {
        const bool expected = mbMoveExpected && x == mExpectedMoveX && y == mExpectedMoveY;
        mbMoveExpected = false;
        return expected;
    }

private:
    struct Borders {
        int mTop = 0;
        int mLeft = 0;
        int mBottom = 0;
        int mRight = 0;
    };
    // Drivers that cannot tell (no window manager) have none.
    Borders GetBorders() const {
        Borders b;
        if (mpWindow && SDL_GetWindowBordersSize(mpWindow, &b.mTop, &b.mLeft, &b.mBottom, &b.mRight) != 0)
            b = Borders{};
        return b;
    }

    SdlWindowSystem& mSystem;
    SDL_Window* mpWindow;
    bool mbActive = false;
    bool mbShown = false;
    bool mbTrackingLeave = false;
    bool mbFullScreen = false;
    bool mbMoveExpected = false;
    int32_t mExpectedMoveX = 0;
    int32_t mExpectedMoveY = 0;
};

class SdlWindowSystem final : public WindowSystem {
public:
    SdlWindowSystem(uint32_t wakeEvent, bool driverHasFocus)
        : mWakeEvent(wakeEvent), mbDriverHasFocus(driverHasFocus) {}
    ~SdlWindowSystem() override {
        if (mpBlankCursor)
            SDL_FreeCursor(mpBlankCursor);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    std::string GetName() const override {
        const char* const driver = SDL_GetCurrentVideoDriver();
        return std::string("sdl2 ") + (driver ? driver : "");
    }
    std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowCreateInfo& info,
                                                     std::string& error) override {
        const uint32_t flags = SDL_WINDOW_HIDDEN | (info.mbTopmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0) |
                               (gbOpenGlWindows ? SDL_WINDOW_OPENGL : 0);
        SDL_Window* const window =
            SDL_CreateWindow(info.mTitle.c_str(), info.mX, info.mY, AtLeastOne(info.mClientWidth),
                             AtLeastOne(info.mClientHeight), flags);
        if (!window) {
            error = SDL_GetError();
            return nullptr;
        }
        auto native = std::make_unique<SdlWindow>(*this, window);
        mWindows.push_back(native.get());
        return native;
    }
    bool PeekMessage(NativeMessage& out) override {
        SDL_Event event;
        while (mPending.empty() && SDL_PollEvent(&event))
            Translate(event);
        if (mPending.empty())
            return false;
        out = mPending.front();
        mPending.pop_front();
        return true;
    }
    void WaitMessage() override {
        if (mPending.empty())
            SDL_WaitEvent(nullptr);
    }
    void Wake() override {
        // One wake-up in SDL's queue is enough, however many threads ask.
        if (mbWakePending.exchange(true))
            return;
        SDL_Event wake;
        std::memset(&wake, 0, sizeof(wake));
        wake.type = mWakeEvent;
        if (SDL_PushEvent(&wake) != 1)
            mbWakePending = false;
    }
    int ShowCursor(bool show) override {
        const bool wasShown = mCursorDisplayCount >= 0;
        mCursorDisplayCount += show ? 1 : -1;
        const bool shown = mCursorDisplayCount >= 0;
        if (shown != wasShown)
            SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        return mCursorDisplayCount;
    }
    void GetCursorPos(int32_t& x, int32_t& y) const override {
        x = mCursorX;
        y = mCursorY;
    }
    void SetCursorPos(int32_t x, int32_t y) override {
        mCursorX = x;
        mCursorY = y;
        // The motion SDL reports for the jump is the engine's own, not the device's.
        mbWarpEchoPending = true;
        mWarpX = x;
        mWarpY = y;
        SDL_WarpMouseGlobal(x, y);
    }
    void SetCapture(NativeWindow* window) override {
        mpCapture = window;
        SDL_CaptureMouse(SDL_TRUE);
    }
    void ReleaseCapture() override {
        if (mpCapture)
            SDL_CaptureMouse(SDL_FALSE);
        mpCapture = nullptr;
    }
    NativeWindow* GetCapture() const override { return mpCapture; }
    bool IsKeyDown(uint32_t virtualKey) const override {
        if (virtualKey >= kVirtualKeyCount)
            return false;
        const bool pressed = mKeysDown[virtualKey] || mKeysPressedSinceAsked[virtualKey];
        mKeysPressedSinceAsked[virtualKey] = false;
        return pressed;
    }

    bool DriverHasFocus() const { return mbDriverHasFocus; }
    SDL_Cursor* GetBlankCursor() {
        if (!mpBlankCursor) {
            // One transparent pixel: no image at all.
            const uint8_t data = 0;
            const uint8_t mask = 0;
            mpBlankCursor = SDL_CreateCursor(&data, &mask, 8, 1, 0, 0);
        }
        return mpBlankCursor;
    }
    void Post(SdlWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        mPending.push_back(NativeMessage{window, message, wParam, lParam});
    }
    void PostActivation(SdlWindow* window, bool active) {
        window->SetActive(active);
        if (active) {
            Post(window, WM_ACTIVATEAPP, 1, 0);
            Post(window, WM_ACTIVATE, kActivateActive, 0);
        } else {
            Post(window, WM_ACTIVATE, kActivateInactive, 0);
            Post(window, WM_ACTIVATEAPP, 0, 0);
        }
    }
    void Forget(SdlWindow* window) {
        mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
        mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                      [window](const NativeMessage& m) { return m.mpWindow == window; }),
                       mPending.end());
        if (mpCapture == window)
            ReleaseCapture();
    }

private:
    // The window of an event; events that name none (0) go to the first window.
    SdlWindow* Find(uint32_t windowId) const {
        if (windowId == 0)
            return mWindows.empty() ? nullptr : mWindows.front();
        SDL_Window* const sdl = SDL_GetWindowFromID(windowId);
        if (!sdl)
            return nullptr;
        SdlWindow* const window = static_cast<SdlWindow*>(SDL_GetWindowData(sdl, kWindowDataName));
        return std::find(mWindows.begin(), mWindows.end(), window) != mWindows.end() ? window : nullptr;
    }
    void TrackCursor(SdlWindow* window, int32_t x, int32_t y) {
        window->ClientToScreen(x, y);
        mCursorX = x;
        mCursorY = y;
    }
    void SetKeyDown(uint32_t virtualKey, bool down) {
        mKeysDown[virtualKey] = down;
        if (down)
            mKeysPressedSinceAsked[virtualKey] = true;
    }
    void Translate(const SDL_Event& e);
    void TranslateRawMouse(SdlWindow* window, const SDL_Event& e);
    void TranslateKey(const SDL_KeyboardEvent& key, bool down);
    void TranslateWindowEvent(const SDL_WindowEvent& w);

    // Virtual keys (mouse-button keys included) held as the translated events tell, and those pressed
    // since IsKeyDown last asked about them (a tap between two questions still counts once); all three
    // forgotten when the focus goes, since releases elsewhere never reach the window.
    std::array<bool, kVirtualKeyCount> mKeysDown{};
    mutable std::array<bool, kVirtualKeyCount> mKeysPressedSinceAsked{};
    // The virtual key each held key (by its place, the scancode) went down as, 0 for a key not held: its
    // repeats and its release name that key, though the layout or Num Lock changed in between.
    std::array<uint32_t, SDL_NUM_SCANCODES> mHeldKeyAt{};
    uint32_t mWakeEvent;
    bool mbDriverHasFocus;
    std::atomic<bool> mbWakePending{false};
    std::deque<NativeMessage> mPending;
    std::vector<SdlWindow*> mWindows;
    int mCursorDisplayCount = 0;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
    NativeWindow* mpCapture = nullptr;
    SDL_Cursor* mpBlankCursor = nullptr;
    bool mbWarpEchoPending = false;
    int32_t mWarpX = 0;
    int32_t mWarpY = 0;
};

// ---- SdlWindow ----

void SdlWindow::Show(bool show) {
    if (!mpWindow)
        return;
    mbShown = show;
    if (!show) {
        SDL_HideWindow(mpWindow);
        return;
    }
    SDL_ShowWindow(mpWindow);
    if (!mSystem.DriverHasFocus() && !mbActive)
        mSystem.PostActivation(this, true);
}

void SdlWindow::SetIcon(const IconImage& image) {
    if (!mpWindow || image.mWidth <= 0 || image.mHeight <= 0 ||
        image.mPixels.size() != size_t(image.mWidth) * size_t(image.mHeight) * 4)
        return;
    SDL_Surface* const surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.mPixels.data()), image.mWidth,
                                           image.mHeight, 32, image.mWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return;
    SDL_SetWindowIcon(mpWindow, surface);
    SDL_FreeSurface(surface);
}

void SdlWindow::SetFullScreenStyle(bool fullScreen) {
    if (!mpWindow)
        return;
    mbFullScreen = fullScreen;
    SDL_SetWindowBordered(mpWindow, fullScreen ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(mpWindow, fullScreen ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowFullscreen(mpWindow, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
    if (!fullScreen)
        SDL_SetCursor(SDL_GetDefaultCursor());
}

void SdlWindow::ConfineCursor(const WindowRect* screenRect) {
    if (!mpWindow)
        return;
    if (!screenRect) {
        SDL_SetWindowMouseRect(mpWindow, nullptr);
        return;
    }
    int originX = 0;
    int originY = 0;
    SDL_GetWindowPosition(mpWindow, &originX, &originY);
    const SDL_Rect rect{screenRect->left - originX, screenRect->top - originY,
                        screenRect->right - screenRect->left, screenRect->bottom - screenRect->top};
    SDL_SetWindowMouseRect(mpWindow, &rect);
}

void SdlWindow::RemoveCursorImage() {
    if (SDL_Cursor* const blank = mSystem.GetBlankCursor())
        SDL_SetCursor(blank);
}

void SdlWindow::Destroy() {
    if (!mpWindow)
        return;
    SDL_SetWindowData(mpWindow, kWindowDataName, nullptr);
    SDL_DestroyWindow(mpWindow);
    mpWindow = nullptr;
    mbActive = false;
    mbShown = false;
    mSystem.Forget(this);
}

// ---- Translation ----

void SdlWindowSystem::Translate(const SDL_Event& e) {
    if (e.type == mWakeEvent) {
        mbWakePending = false;
        return;
    }
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key, e.type == SDL_KEYDOWN);
        return;
    case SDL_MOUSEMOTION:
        if (SdlWindow* const window = Find(e.motion.windowID)) {
            TranslateRawMouse(window, e);
            TrackCursor(window, e.motion.x, e.motion.y);
            Post(window, WM_SETCURSOR, reinterpret_cast<uintptr_t>(window->GetHandle()), 0);
            Post(window, WM_MOUSEMOVE, HeldButtons(e.motion.state), MakePointLParam(e.motion.x, e.motion.y));
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (const uint32_t key = ButtonVirtualKey(e.button.button); key != 0)
            SetKeyDown(key, e.type == SDL_MOUSEBUTTONDOWN);
        SdlWindow* const window = Find(e.button.windowID);
        ButtonMessages messages;
        if (!window || !GetButtonMessages(e.button.button, messages))
            return;
        TranslateRawMouse(window, e);
        TrackCursor(window, e.button.x, e.button.y);
        // A second press of a double click replaces the press message, as with a window class that
        // takes double clicks; a third starts over.
        const bool doubleClick = e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        const uint32_t message = e.type == SDL_MOUSEBUTTONUP ? messages.mUp
                                 : doubleClick               ? messages.mDoubleClick
                                                             : messages.mDown;
        Post(window, message, HeldButtons(SDL_GetMouseState(nullptr, nullptr)),
             MakePointLParam(e.button.x, e.button.y));
        return;
    }
    case SDL_MOUSEWHEEL: {
        SdlWindow* const window = Find(e.wheel.windowID);
        if (!window)
            return;
        const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        const int32_t step = notches > 0 ? kWheelDelta : -kWheelDelta;
        for (int32_t i = 0; i < (notches > 0 ? notches : -notches); ++i) {
            TranslateRawMouse(window, e);
            Post(window, WM_MOUSEWHEEL, MakeWheelWParam(step, 0), MakePointLParam(mCursorX, mCursorY));
        }
        return;
    }
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        return;
    default:
        return;
    }
}

// Raw mouse input, while the engine asks for it: SDL merges every mouse into one, so each report
// comes from SDL's mouse, with SDL's relative motion; one report per wheel notch. As the desktop's raw
// input without a background sink, it comes to the active window only: a pointer passing over the game
// while another program has the focus is not the game's.
void SdlWindowSystem::TranslateRawMouse(SdlWindow* window, const SDL_Event& e) {
    if (!IsRawMouseRegistered() || !window->IsActive())
        return;
    RawInput raw;
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        int32_t x = e.motion.x;
        int32_t y = e.motion.y;
        window->ClientToScreen(x, y);
        if (mbWarpEchoPending && x == mWarpX && y == mWarpY) {
            mbWarpEchoPending = false;
            return;
        }
        raw.mDevice = e.motion.which;
        raw.mMouse.mLastX = e.motion.xrel;
        raw.mMouse.mLastY = e.motion.yrel;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        raw.mDevice = e.button.which;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            raw.mMouse.mButtonFlags = down ? kRawMouseLeftDown : kRawMouseLeftUp;
            break;
        case SDL_BUTTON_RIGHT:
            raw.mMouse.mButtonFlags = down ? kRawMouseRightDown : kRawMouseRightUp;
            break;
        case SDL_BUTTON_MIDDLE:
            raw.mMouse.mButtonFlags = down ? kRawMouseMiddleDown : kRawMouseMiddleUp;
            break;
        case SDL_BUTTON_X1:
            raw.mMouse.mButtonFlags = down ? kRawMouseButton4Down : kRawMouseButton4Up;
            break;
        case SDL_BUTTON_X2:
            raw.mMouse.mButtonFlags = down ? kRawMouseButton5Down : kRawMouseButton5Up;
            break;
        default:
            return;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        raw.mDevice = e.wheel.which;
        raw.mMouse.mButtonFlags = kRawMouseWheel;
        raw.mMouse.mButtonData = static_cast<uint16_t>(notches > 0 ? kWheelDelta : -kWheelDelta);
        break;
    }
    default:
        return;
    }
    Post(window, WM_INPUT, 0, StoreRawInput(raw));
}

void SdlWindowSystem::TranslateKey(const SDL_KeyboardEvent& key, bool down) {
    SdlWindow* const window = Find(key.windowID);
    uint32_t virtualKey =
        VirtualKeyFromKey(key.keysym.sym, key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0);
    // A key is the key it went down as until it comes up: taken afresh, a release after a change of the
    // layout or of Num Lock would leave the pressed key held and let go of one never pressed.
    const int32_t place = key.keysym.scancode;
    // Two keys can be one virtual key (left and right Shift, the number pad's 8 without Num Lock and
    // Up): it stays held while either is.
    bool held = down;
    if (place > SDL_SCANCODE_UNKNOWN && place < SDL_NUM_SCANCODES) {
        uint32_t& heldAt = mHeldKeyAt[size_t(place)];
        if (heldAt != 0)
            virtualKey = heldAt;
        heldAt = down ? virtualKey : 0;
        held = down || std::find(mHeldKeyAt.begin(), mHeldKeyAt.end(), virtualKey) != mHeldKeyAt.end();
    }
    if (virtualKey != 0 && virtualKey < kVirtualKeyCount)
        SetKeyDown(virtualKey, held);
    // The key state also holds the modifier's own side, which no key message names.
    if (const uint32_t side = SidedVirtualKeyFromScancode(place); side != 0)
        SetKeyDown(side, down);
    if (!window || virtualKey == 0)
        return;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // SDL reports AltGr as Right Alt; the desktop makes it Control and Alt together, so that the
    // characters a layout puts on AltGr (German "@" on Q, French "{") are typed with ordinary keys.
    // SDL does not say whether the layout has AltGr at all: with a key that types no character on any
    // layout (Enter, F4, the arrows) Right Alt stays the Alt it is on a US layout, so Right Alt+Enter
    // and Right Alt+F4 work as with Left Alt, and no AltGr character is lost.
    const bool altGr = key.keysym.scancode == SDL_SCANCODE_RALT ||
                       ((key.keysym.mod & KMOD_RALT) != 0 && TypesCharacter(virtualKey));
    const bool control = (key.keysym.mod & KMOD_CTRL) != 0 || altGr;
    // Alt with another key (Control not held), the Alt key itself and F10 are the menu's keys.
    const bool system = ((alt || virtualKey == VK_MENU) && !control) || virtualKey == VK_F10;
    intptr_t lParam = kKeyRepeatCountOne | (alt ? kKeyAltDownBit : 0);
    if (down) {
        if (key.repeat)
            lParam |= kKeyWasDownBit;
        Post(window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, lParam);
    } else {
        lParam |= kKeyWasDownBit | kKeyReleasedBit;
        Post(window, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey, lParam);
    }
}

void SdlWindowSystem::TranslateWindowEvent(const SDL_WindowEvent& w) {
    SdlWindow* const window = Find(w.windowID);
    if (!window)
        return;
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!window->IsActive())
            PostActivation(window, true);
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        mKeysDown.fill(false);
        mKeysPressedSinceAsked.fill(false);
        mHeldKeyAt.fill(0);
        if (window->IsActive())
            PostActivation(window, false);
        return;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        return;
    case SDL_WINDOWEVENT_MOVED:
        Post(window, WM_MOVE, 0, MakePointLParam(w.data1, w.data2));
        // A full-screen window has no frame to drag: SDL itself puts it on its display, and that
        // place must not become the windowed position.
        if (!window->TakeExpectedMove(w.data1, w.data2) && !window->IsFullScreenStyle())
            Post(window, WM_EXITSIZEMOVE, 0, 0);
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Post(window, WM_SIZE, 0, MakePointLParam(w.data1, w.data2));
        return;
    case SDL_WINDOWEVENT_RESIZED:
        // Only a resize from outside (the user, the window manager) ends like a drag of the frame.
        // SDL reports its own switch to full screen as a resize to the display's size: that size is
        // not the user's window size.
        Post(window, WM_SIZE, 0, MakePointLParam(w.data1, w.data2));
        if (!window->IsFullScreenStyle())
            Post(window, WM_EXITSIZEMOVE, 0, 0);
        return;
    case SDL_WINDOWEVENT_LEAVE:
        if (window->TakeLeaveRequest())
            Post(window, WM_MOUSELEAVE, 0, 0);
        return;
    default:
        return;
    }
}

// ---- Start and synthetic events ----

std::unique_ptr<WindowSystem> CreateSdlWindowSystem(const std::string& driver, std::string& error) {
    // The engine handles its own signals; SDL would turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game window that loses the focus in full screen stays as it is (the game pauses instead).
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A plain hint would lose to SDL_VIDEODRIVER, and would outlive this start as the choice of the next.
    if (driver.empty())
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    const uint32_t wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent == static_cast<uint32_t>(-1)) {
        error = "no SDL event number left for the wake-up";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    const char* const started = SDL_GetCurrentVideoDriver();
    bool driverHasFocus = true;
    for (const char* const focusless : kFocuslessDrivers)
        if (started && std::strcmp(started, focusless) == 0)
            driverHasFocus = false;
    return std::make_unique<SdlWindowSystem>(wakeEvent, driverHasFocus);
}

bool PushSdlSyntheticEvent(const SdlSyntheticEvent& event) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Window* const window =
        event.mpWindow ? static_cast<SDL_Window*>(event.mpWindow->GetHandle()) : nullptr;
    const uint32_t windowId = window ? SDL_GetWindowID(window) : 0;
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    const auto windowEvent = [&](uint8_t kind, int32_t data1, int32_t data2) {
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
    };
    switch (event.mKind) {
    case SdlSyntheticEvent::eKeyDown:
    case SdlSyntheticEvent::eKeyUp:
        e.type = event.mKind == SdlSyntheticEvent::eKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = event.mKind == SdlSyntheticEvent::eKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = event.mbRepeat ? 1 : 0;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(event.mScancode);
        e.key.keysym.sym = static_cast<SDL_Keycode>(event.mKeycode);
        e.key.keysym.mod =
            static_cast<uint16_t>((event.mbShift ? KMOD_LSHIFT : 0) | (event.mbControl ? KMOD_LCTRL : 0) |
                                  (event.mbAlt ? KMOD_LALT : 0) | (event.mbAltGr ? KMOD_RALT : 0) |
                                  (event.mbNumLock ? KMOD_NUM : 0));
        break;
    case SdlSyntheticEvent::eMouseMotion:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.x = event.mX;
        e.motion.y = event.mY;
        e.motion.xrel = event.mXRel;
        e.motion.yrel = event.mYRel;
        break;
    case SdlSyntheticEvent::eMouseButtonDown:
    case SdlSyntheticEvent::eMouseButtonUp:
        e.type = event.mKind == SdlSyntheticEvent::eMouseButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId;
        e.button.button = static_cast<uint8_t>(event.mButton);
        e.button.state = event.mKind == SdlSyntheticEvent::eMouseButtonDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = static_cast<uint8_t>(event.mClicks);
        e.button.x = event.mX;
        e.button.y = event.mY;
        break;
    case SdlSyntheticEvent::eMouseWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.y = event.mWheelY;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    case SdlSyntheticEvent::eWindowFocusGained:
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0);
        break;
    case SdlSyntheticEvent::eWindowFocusLost:
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0);
        break;
    case SdlSyntheticEvent::eWindowClose:
        windowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0);
        break;
    case SdlSyntheticEvent::eWindowMoved:
        // The window really moves, as under a user's drag; the event is the window manager's report.
        if (window)
            SDL_SetWindowPosition(window, event.mX, event.mY);
        windowEvent(SDL_WINDOWEVENT_MOVED, event.mX, event.mY);
        break;
    case SdlSyntheticEvent::eWindowResized:
        if (window)
            SDL_SetWindowSize(window, AtLeastOne(event.mX), AtLeastOne(event.mY));
        windowEvent(SDL_WINDOWEVENT_RESIZED, event.mX, event.mY);
        break;
    case SdlSyntheticEvent::eWindowLeave:
        windowEvent(SDL_WINDOWEVENT_LEAVE, 0, 0);
        break;
    case SdlSyntheticEvent::eWindowUnmapped:
        // SDL reports the change itself (its hidden event), as for the window manager's unmapping.
        if (!window)
            return false;
        SDL_HideWindow(window);
        return true;
    }
    return SDL_PushEvent(&e) == 1;
}

void SetSdlWindowsForOpenGl(bool openGl) {
    gbOpenGlWindows = openGl;
}

} // namespace platform
