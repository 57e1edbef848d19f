// The headless window system: windows as plain records, messages as a queue that the user a test
// plays (or the windows themselves) fills.
#include "platform/HeadlessWindowSystem.h"

#include "platform/WindowMessages.h"

#include <algorithm>

namespace platform {

namespace {
// Zero and negative sizes become 1, so a client area is at least one pixel each way: a request for
// 0 by 480 gives 1 by 480.
int32_t AtLeastOne(int32_t size) {
    return size < 1 ? 1 : size;
}
} // namespace

// ---- HeadlessWindow ----

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, const WindowCreateInfo& info)
    : mSystem(system), mTitle(info.mTitle), mX(info.mX), mY(info.mY), mWidth(AtLeastOne(info.mClientWidth)),
      mHeight(AtLeastOne(info.mClientHeight)), mbTopmost(info.mbTopmost) {}

// Going through Destroy takes the window's messages out of the queue, so none is left pointing at
// freed memory.
HeadlessWindow::~HeadlessWindow() {
    Destroy();
}

// The handle is the object's own address, and turns null once Destroy has run.
void* HeadlessWindow::GetHandle() const {
    return mbExists ? const_cast<HeadlessWindow*>(this) : nullptr;
}

bool HeadlessWindow::IsActive() const {
    return mbExists && mbActive;
}

bool HeadlessWindow::IsVisible() const {
    return mbExists && mbVisible;
}

void HeadlessWindow::Show(bool show) {
    if (!mbExists)
        return;
    mbVisible = show;
    // Only the first showing activates the window. Later calls change visibility alone, and hiding
    // posts no deactivation.
    if (show && !mbEverShown) {
        mbEverShown = true;
        SetActive(true);
    }
}

WindowRect HeadlessWindow::GetClientRect() const {
    return WindowRect{0, 0, mWidth, mHeight};
}

WindowRect HeadlessWindow::GetWindowRect() const {
    // No frame: the window is its client area.
    return WindowRect{mX, mY, mX + mWidth, mY + mHeight};
}

void HeadlessWindow::SetClientSize(int32_t width, int32_t height) {
    mWidth = AtLeastOne(width);
    mHeight = AtLeastOne(height);
}

void HeadlessWindow::SetPosition(int32_t x, int32_t y) {
    mX = x;
    mY = y;
}

void HeadlessWindow::SetFullScreenStyle(bool fullScreen) {
    // The windowed size is saved only on the change into full screen; a repeated call with true
    // would otherwise overwrite it with the full-screen size. An 800 by 600 window with a
    // full-screen size of 1920 by 1080 grows to that and returns to 800 by 600. With no
    // full-screen size set, it keeps its current one.
    if (fullScreen && !mbFullScreen) {
        mWindowedWidth = mWidth;
        mWindowedHeight = mHeight;
        if (mFullScreenWidth > 0 && mFullScreenHeight > 0) {
            mWidth = mFullScreenWidth;
            mHeight = mFullScreenHeight;
        }
    } else if (!fullScreen && mbFullScreen) {
        mWidth = mWindowedWidth;
        mHeight = mWindowedHeight;
    }
    mbFullScreen = fullScreen;
    mbTopmost = fullScreen;
    if (!fullScreen)
        mbCursorImageRemoved = false;
}

void HeadlessWindow::SetFullScreenSize(int32_t width, int32_t height) {
    mFullScreenWidth = AtLeastOne(width);
    mFullScreenHeight = AtLeastOne(height);
    // While windowed, the size is just remembered for the next switch. The saved windowed size is
    // untouched either way.
    if (mbFullScreen) {
        mWidth = mFullScreenWidth;
        mHeight = mFullScreenHeight;
    }
}

// The rectangle is copied, so the caller's need not outlive the call; null lifts the confinement.
// It is only recorded: SetCursorPos does not clamp to it.
void HeadlessWindow::ConfineCursor(const WindowRect* screenRect) {
    mbConfined = screenRect != nullptr;
    if (screenRect)
        mConfinement = *screenRect;
}

bool HeadlessWindow::GetConfinement(WindowRect& out) const {
    if (mbConfined)
        out = mConfinement;
    return mbConfined;
}

void HeadlessWindow::ClientToScreen(int32_t& x, int32_t& y) const {
    x += mX;
    y += mY;
}

// Runs once; later calls, the destructor's included, return early. The active flag is cleared
// directly rather than through SetActive, so no deactivation messages are posted.
void HeadlessWindow::Destroy() {
    if (!mbExists)
        return;
    mbExists = false;
    mbVisible = false;
    mbActive = false;
    mSystem.Forget(this);
}

void HeadlessWindow::SetActive(bool active) {
    if (!mbExists || active == mbActive)
        return;
    mbActive = active;
    PostActivation(active);
}

void HeadlessWindow::PostActivation(bool active) {
    // Activation reaches the application first; deactivation leaves the window first.
    if (active) {
        mSystem.Post(this, WM_ACTIVATEAPP, 1, 0);
        mSystem.Post(this, WM_ACTIVATE, kActivateActive, 0);
    } else {
        mSystem.Post(this, WM_ACTIVATE, kActivateInactive, 0);
        mSystem.Post(this, WM_ACTIVATEAPP, 0, 0);
    }
}

void HeadlessWindow::UserMove(int32_t x, int32_t y) {
    if (!mbExists)
        return;
    SetPosition(x, y);
    mSystem.Post(this, WM_MOVE, 0, MakePointLParam(x, y));
    mSystem.Post(this, WM_EXITSIZEMOVE, 0, 0);
}

void HeadlessWindow::UserResize(int32_t width, int32_t height) {
    if (!mbExists)
        return;
    SetClientSize(width, height);
    // Reports the stored size, not the arguments: a resize to 0 by 50 is posted as 1 by 50.
    mSystem.Post(this, WM_SIZE, 0, MakePointLParam(mWidth, mHeight));
    mSystem.Post(this, WM_EXITSIZEMOVE, 0, 0);
}

void HeadlessWindow::UserMouseLeave() {
    if (!mbExists || !mbTrackingLeave)
        return;
    // One leave message per tracking request: until the flag is set again, further calls post
    // nothing.
    mbTrackingLeave = false;
    mSystem.Post(this, WM_MOUSELEAVE, 0, 0);
}

// ---- HeadlessWindowSystem ----

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

// The window keeps a reference to this system and calls it when destroyed, so the system must
// outlive it. The error text is left untouched.
std::unique_ptr<NativeWindow> HeadlessWindowSystem::CreateNativeWindow(const WindowCreateInfo& info,
                                                                       std::string&) {
    return std::make_unique<HeadlessWindow>(*this, info);
}

bool HeadlessWindowSystem::PeekMessage(NativeMessage& out) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mMessages.empty())
        return false;
    out = mMessages.front();
    mMessages.pop_front();
    return true;
}

// Returns with the messages still queued. A Wake that came before the call ends it at once, and
// several such wakes count as one. The count rises before blocking, so another thread can see that
// a wait has begun.
void HeadlessWindowSystem::WaitMessage() {
    std::unique_lock<std::mutex> lock(mLock);
    ++mWaitCount;
    mArrived.wait(lock, [this] { return mbWoken || !mMessages.empty(); });
    mbWoken = false;
}

void HeadlessWindowSystem::Wake() {
    {
        // The flag is set under the lock so that it cannot change between a waiter's check and its
        // sleep, which would lose the wake.
        std::lock_guard<std::mutex> guard(mLock);
        mbWoken = true;
    }
    mArrived.notify_all();
}

int HeadlessWindowSystem::ShowCursor(bool show) {
    return show ? ++mCursorDisplayCount : --mCursorDisplayCount;
}

void HeadlessWindowSystem::GetCursorPos(int32_t& x, int32_t& y) const {
    std::lock_guard<std::mutex> guard(mLock);
    x = mCursorX;
    y = mCursorY;
}

void HeadlessWindowSystem::SetCursorPos(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> guard(mLock);
    mCursorX = x;
    mCursorY = y;
}

void HeadlessWindowSystem::Post(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The wheel message lies inside this range but carries screen coordinates, so it must not be
    // converted.
    const bool carriesClientPoint =
        message >= WM_MOUSEMOVE && message <= WM_XBUTTONDBLCLK && message != WM_MOUSEWHEEL;
    if (window && carriesClientPoint) {
        int32_t x = GetPointX(lParam);
        int32_t y = GetPointY(lParam);
        // With the window at (100, 50), a client point of (10, 20) puts the cursor at (110, 70).
        window->ClientToScreen(x, y);
        // SetCursorPos takes mLock itself, and the mutex is not recursive, so this must stay
        // outside the guarded block below. Coming first, it also has the cursor in place before
        // the message can be read.
        SetCursorPos(x, y);
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        mMessages.push_back(NativeMessage{window, message, wParam, lParam});
    }
    mArrived.notify_all();
}

int HeadlessWindowSystem::GetWaitCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mWaitCount;
}

void HeadlessWindowSystem::ClearMessages() {
    std::lock_guard<std::mutex> guard(mLock);
    mMessages.clear();
}

// Existing windows keep their own state, such as activation and position; only what the system
// holds is cleared.
void HeadlessWindowSystem::Reset() {
    std::lock_guard<std::mutex> guard(mLock);
    mMessages.clear();
    mbWoken = false;
    mWaitCount = 0;
    mCursorDisplayCount = 0;
    mCursorX = 0;
    mCursorY = 0;
    mpCapture = nullptr;
}

void HeadlessWindowSystem::Forget(NativeWindow* window) {
    std::lock_guard<std::mutex> guard(mLock);
    // The other windows' messages keep their order.
    mMessages.erase(std::remove_if(mMessages.begin(), mMessages.end(),
                                   [window](const NativeMessage& m) { return m.mpWindow == window; }),
                    mMessages.end());
    if (mpCapture == window)
        mpCapture = nullptr;
}

HeadlessWindowSystem& GetHeadlessWindowSystem() {
    // Never destroyed: a window may still be torn down while statics are.
    static HeadlessWindowSystem* const system = new HeadlessWindowSystem;
    return *system;
}

} // namespace platform
