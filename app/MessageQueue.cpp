// The main thread's message queue over a lock: posts may come from any thread and are taken first; the
// native window layer's messages come after them, one at a time, and its wait ends a blocked main thread.
#include "app/MessageQueue.h"

#include "platform/WindowSystem.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {
struct Queue {
    std::mutex mLock;
    std::deque<WindowMessage> mMessages;
};

Queue& GetQueue() {
    static Queue queue;
    return queue;
}

void Append(const WindowMessage& message) {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> guard(q.mLock);
    q.mMessages.push_back(message);
}

// A native message as the engine's, addressed to the engine window that owns its native window.
WindowMessage FromNative(const platform::NativeMessage& native) {
    GameWindow* const window =
        native.mpWindow ? static_cast<GameWindow*>(native.mpWindow->GetOwner()) : nullptr;
    return WindowMessage{window, native.mMessage, native.mWParam, native.mLParam};
}
} // namespace

void MessageQueue::Post(const WindowMessage& message) {
    Append(message);
    platform::GetWindowSystem().Wake();
}

void MessageQueue::PostQuit(int exitCode) {
    WindowMessage quit;
    quit.mMessage = WM_QUIT;
    quit.mWParam = static_cast<uintptr_t>(exitCode);
    Post(quit);
}

bool MessageQueue::Peek(WindowMessage& out) {
    Queue& q = GetQueue();
    {
        std::lock_guard<std::mutex> guard(q.mLock);
        if (!q.mMessages.empty()) {
            out = q.mMessages.front();
            q.mMessages.pop_front();
            return true;
        }
    }
    // The native layer's messages are taken one at a time, as they are handled: a native message can
    // name a record the layer keeps only for its last messages (raw input), and a burst taken in whole
    // would replace the records of its first messages before they are read.
    platform::NativeMessage native;
    if (!platform::GetWindowSystem().PeekMessage(native))
        return false;
    out = FromNative(native);
    return true;
}

void MessageQueue::Wait() {
    // A post made before the wait starts has woken the window system already, so none is missed.
    if (GetCount() > 0)
        return;
    platform::GetWindowSystem().WaitMessage();
}

int MessageQueue::GetCount() {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> guard(q.mLock);
    return static_cast<int>(q.mMessages.size());
}

void MessageQueue::Clear() {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> guard(q.mLock);
    q.mMessages.clear();
}

void MessageQueue::RemoveWindowMessages(const GameWindow* window) {
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> guard(q.mLock);
    q.mMessages.erase(std::remove_if(q.mMessages.begin(), q.mMessages.end(),
                                     [window](const WindowMessage& m) { return m.mpWindow == window; }),
                      q.mMessages.end());
}
