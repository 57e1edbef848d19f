// The main loop, the message pump, the message loop's filters and idle handlers, and the cursor.
#include "app/Application.h"

#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/platform/Platform.h"
#include "app/seams/AppSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/GameWindow_Native.h"
#include "foundation/PerfCounter.h"
#include "platform/Clock.h"
#include "platform/QuitSignals.h"
#include "platform/WindowSystem.h"

MessageFilter::~MessageFilter() = default;
IdleHandler::~IdleHandler() = default;

namespace {
template <class T> void AddEntry(DCArray<T*>& entries, T* entry) {
    if (entry)
        entries.PushBack(entry);
}

template <class T> bool RemoveEntry(DCArray<T*>& entries, T* entry) {
    const int index = entry ? entries.Find(entry) : -1;
    if (index < 0)
        return false;
    entries[index] = nullptr;
    return true;
}
} // namespace

void MessageLoop::AddMessageFilter(MessageFilter* filter) {
    AddEntry(mMessageFilters, filter);
}

bool MessageLoop::RemoveMessageFilter(MessageFilter* filter) {
    return RemoveEntry(mMessageFilters, filter);
}

void MessageLoop::AddIdleHandler(IdleHandler* handler) {
    AddEntry(mIdleHandlers, handler);
}

bool MessageLoop::RemoveIdleHandler(IdleHandler* handler) {
    return RemoveEntry(mIdleHandlers, handler);
}

bool MessageLoop::PreTranslateMessage(WindowMessage& message) {
    for (int i = mMessageFilters.GetSize() - 1; i >= 0; --i) {
        MessageFilter* const filter = mMessageFilters[i];
        if (filter && filter->PreTranslateMessage(message))
            return true;
    }
    return false;
}

void MessageLoop::OnIdle() {
    // The size is read again each step: a handler added during the pass runs in it.
    for (int i = 0; i < mIdleHandlers.GetSize(); ++i)
        if (IdleHandler* const handler = mIdleHandlers[i])
            handler->OnIdle();
}

namespace {
bool gbInitialized = false;
bool gbShutDown = false;
bool gbQuitRequested = false;
// The quit came from the player or the process (a close, a quit message, a quit signal, a frame cap),
// not only from a restart or a failed frame step.
bool gbEndRequested = false;
bool gbCursorShown = true;

void ApplyCursorVisible(bool show) {
    // The system cursor shows while its display count is 0 or more.
    platform::WindowSystem& system = platform::GetWindowSystem();
    if (show) {
        while (system.ShowCursor(true) < 0) {
        }
    } else {
        while (system.ShowCursor(false) >= 0) {
        }
    }
}

// The system cursor shows unless it lies over the active game window and the window hides it.
void UpdateSystemCursor(const GameWindow* window, bool windowActive) {
    bool show = true;
    if (windowActive) {
        float x = -1.0f;
        float y = -1.0f;
        if (gInputSeams.CursorGetNormalizedPosByIndex(0, x, y) && x >= 0.0f && x <= 1.0f && y >= 0.0f &&
            y <= 1.0f)
            show = window->mShowSystemCursor;
    }
    if (show != gbCursorShown) {
        gbCursorShown = show;
        ApplyCursorVisible(show);
    }
}

// A quit signal (Ctrl+C, a logout) closes the game the way the window's close button does, so the
// shutdown saves what it saves then; without a window the loop just ends.
void CloseOnQuitSignal() {
    if (!platform::TakeQuitSignal())
        return;
    if (GameWindow* const window = GameEngine::GetGameWindow())
        MessageQueue::Post(WindowMessage{window, WM_CLOSE, 0, 0});
    else
        Application::RequestQuit();
}
} // namespace

bool Application::Initialize() {
    gbQuitRequested = false;
    gbEndRequested = false;
    if (gbInitialized)
        return true;
    // The timer resolution, COM and the window module of the native window system need no set-up
    // here: the millisecond clock and sleeps are fine-grained already.
    if (Platform* const platform = GetPlatform(); platform && !platform->VerifyGameExplorerAccess())
        return false;
    gbInitialized = true;
    gbShutDown = false;
    return true;
}

void Application::Run() {
    static PerfCounter sRunCounter("Application::Run");
    gbQuitRequested = false;
    gbEndRequested = false;
    for (;;) {
        // A paused game skips the frame and both end tests: a restart waits for the resume.
        if (!GameEngine::IsPaused()) {
            if (!GameEngine::Loop() || GameEngine::IsRestartRequested())
                gbQuitRequested = true;
        }
        if (Platform* const platform = GetPlatform())
            platform->Tick();
        GameEngine::DispatchHardwareExits(false);

        const GameWindow* const window = GameEngine::GetGameWindow();
        const bool windowActive = window && window->IsActive();
        UpdateSystemCursor(window, windowActive);

        // Block only while nothing is active; a loop that is ending does not wait for a message
        // that may never come (no window left to send one).
        if (!windowActive && !GameEngine::IsApplicationActive() && !gbQuitRequested)
            MessageQueue::Wait();
        else
            platform::YieldThread();

        CloseOnQuitSignal();
        PumpMessages();
        GetMessageLoop().OnIdle();
        if (gbQuitRequested) {
            // A quit signal that came after this pass looked ends the game as well, rather than
            // waiting for the cycle a restart would start.
            if (platform::TakeQuitSignal())
                gbEndRequested = true;
            return;
        }
    }
}

void Application::PumpMessages() {
    WindowMessage message;
    while (MessageQueue::Peek(message)) {
        if ((message.mMessage == WM_KEYDOWN || message.mMessage == WM_SYSKEYDOWN) &&
            (message.mLParam & kKeyWasDownBit))
            continue;
        if (!GetMessageLoop().PreTranslateMessage(message))
            GameWindow_Native::Dispatch(message);
        if (message.mMessage == WM_QUIT) {
            RequestQuit();
            return;
        }
    }
}

void Application::SetCursorVisible(bool show) {
    gbCursorShown = show;
    ApplyCursorVisible(show);
}

bool Application::IsCursorVisible() {
    return gbCursorShown;
}

void Application::Shutdown() {
    // A quit request belongs to the cycle that ends here; the next one starts without it.
    gbQuitRequested = false;
    if (gbShutDown)
        return;
    // On a restart the native window system stays as it is for the next cycle; nothing to release.
    gbInitialized = false;
    gbShutDown = true;
}

bool Application::IsInitialized() {
    return gbInitialized;
}

void Application::RequestQuit() {
    gbQuitRequested = true;
    gbEndRequested = true;
}

bool Application::IsQuitRequested() {
    return gbQuitRequested;
}

bool Application::IsEndRequested() {
    return gbEndRequested;
}

MessageLoop& Application::GetMessageLoop() {
    static MessageLoop loop;
    return loop;
}
