// The window system with no display behind it: windows exist, have a handle, show, hide, move and
// resize as told, and are active until told otherwise; their messages are the ones posted here (by
// the user a test plays, or by the windows themselves), so the engine runs where no window can open.
#pragma once
#include "platform/WindowSystem.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

class HeadlessWindowSystem;

class HeadlessWindow final : public NativeWindow {
public:
    HeadlessWindow(HeadlessWindowSystem& system, const WindowCreateInfo& info);
    ~HeadlessWindow() override;

    void* GetHandle() const override;
    bool IsActive() const override;
    bool IsVisible() const override;
    // Showing a window the first time also activates it, as a desktop does.
    void Show(bool show) override;
    WindowRect GetClientRect() const override;
    WindowRect GetWindowRect() const override;
    void SetClientSize(int32_t width, int32_t height) override;
    void SetPosition(int32_t x, int32_t y) override;
    void SetTitle(const std::string& title) override { mTitle = title; }
    void SetFocus() override {}
    void SetIcon(const IconImage& image) override { mIcon = image; }
    // Full screen takes the full-screen size when one was set; windowed gives back the windowed size.
    void SetFullScreenStyle(bool fullScreen) override;
    bool IsFullScreenStyle() const override { return mbFullScreen; }
    void SetFullScreenSize(int32_t width, int32_t height) override;
    void TrackMouseLeave() override { mbTrackingLeave = true; }
    void ConfineCursor(const WindowRect* screenRect) override;
    void RemoveCursorImage() override { mbCursorImageRemoved = true; }
    void ClientToScreen(int32_t& x, int32_t& y) const override;
    void Destroy() override;

    // What a user does to a real window. Each posts the messages a desktop would send.
    // Another application (false) or this one (true) becomes the active one.
    void SetActive(bool active);
    // A drag of the window to (x, y): WM_MOVE, then WM_EXITSIZEMOVE.
    void UserMove(int32_t x, int32_t y);
    // A resize by the frame to a client area of width x height: WM_SIZE, then WM_EXITSIZEMOVE.
    void UserResize(int32_t width, int32_t height);
    // The pointer leaves the client area: WM_MOUSELEAVE when it was asked for.
    void UserMouseLeave();

    // What the window was told.
    const std::string& GetTitle() const { return mTitle; }
    const IconImage& GetIcon() const { return mIcon; }
    bool IsTopmost() const { return mbTopmost; }
    bool IsTrackingLeave() const { return mbTrackingLeave; }
    bool IsCursorImageRemoved() const { return mbCursorImageRemoved; }
    // The confinement rectangle in screen coordinates; false when the cursor is free.
    bool GetConfinement(WindowRect& out) const;

private:
    void PostActivation(bool active);

    HeadlessWindowSystem& mSystem;
    std::string mTitle;
    IconImage mIcon;
    int32_t mX;
    int32_t mY;
    int32_t mWidth;
    int32_t mHeight;
    bool mbExists = true;
    bool mbVisible = false;
    bool mbActive = false;
    bool mbEverShown = false;
    bool mbTopmost;
    bool mbFullScreen = false;
    bool mbTrackingLeave = false;
    bool mbCursorImageRemoved = false;
    bool mbConfined = false;
    WindowRect mConfinement;
    // The full-screen size (0: none set) and the windowed size kept while full screen.
    int32_t mFullScreenWidth = 0;
    int32_t mFullScreenHeight = 0;
    int32_t mWindowedWidth = 0;
    int32_t mWindowedHeight = 0;
};

class HeadlessWindowSystem final : public WindowSystem {
public:
    HeadlessWindowSystem() = default;
    ~HeadlessWindowSystem() override;

    std::string GetName() const override { return "headless"; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowCreateInfo& info,
                                                     std::string& error) override;
    bool PeekMessage(NativeMessage& out) override;
    void WaitMessage() override;
    void Wake() override;
    int ShowCursor(bool show) override;
    void GetCursorPos(int32_t& x, int32_t& y) const override;
    void SetCursorPos(int32_t x, int32_t y) override;
    void SetCapture(NativeWindow* window) override { mpCapture = window; }
    void ReleaseCapture() override { mpCapture = nullptr; }
    NativeWindow* GetCapture() const override { return mpCapture; }

    // Appends a message as the desktop would. A mouse message that carries a client point (WM_MOUSEMOVE
    // to WM_XBUTTONDBLCLK, wheel aside) also moves the system cursor there, as a real pointer would.
    void Post(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The display count, set directly (a count left off by another program).
    int GetCursorDisplayCount() const { return mCursorDisplayCount; }
    void SetCursorDisplayCount(int count) { mCursorDisplayCount = count; }
    // How many times WaitMessage was entered.
    int GetWaitCount() const;
    // Drops the messages waiting, as if they had been handled elsewhere.
    void ClearMessages();
    // Drops every waiting message, the wake-up, the capture and the counters (tests).
    void Reset();

private:
    friend class HeadlessWindow;
    void Forget(NativeWindow* window);

    mutable std::mutex mLock;
    std::condition_variable mArrived;
    std::deque<NativeMessage> mMessages;
    bool mbWoken = false;
    int mWaitCount = 0;
    int mCursorDisplayCount = 0;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
    NativeWindow* mpCapture = nullptr;
};

// The process's headless system, also the one in use until another is set.
HeadlessWindowSystem& GetHeadlessWindowSystem();

} // namespace platform
