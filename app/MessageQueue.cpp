// The main thread's message queue over a lock and a condition: posts may come from any thread.
#include "app/MessageQueue.h"

#include "app/seams/AppSeams.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
struct Queue {
    std::mutex mLock;
    std::condition_variable mArrived;
    std::deque<WindowMessage> mMessages;
};

Queue& GetQueue() {
    static Queue queue;
    return queue;
}
} // namespace

void MessageQueue::Post(const WindowMessage& message) {
    Queue& q = GetQueue();
    {
        std::lock_guard<std::mutex> guard(q.mLock);
        q.mMessages.push_back(message);
    }
    q.mArrived.notify_all();
}

void MessageQueue::PostQuit(int exitCode) {
    WindowMessage quit;
    quit.mMessage = WM_QUIT;
    quit.mWParam = static_cast<uintptr_t>(exitCode);
    Post(quit);
}

bool MessageQueue::Peek(WindowMessage& out) {
    gWindowSeams.PumpNativeEvents();
    Queue& q = GetQueue();
    std::lock_guard<std::mutex> guard(q.mLock);
    if (q.mMessages.empty())
        return false;
    out = q.mMessages.front();
    q.mMessages.pop_front();
    return true;
}

void MessageQueue::Wait() {
    if (gWindowSeams.WaitNativeEvents) {
        gWindowSeams.WaitNativeEvents();
        return;
    }
    Queue& q = GetQueue();
    std::unique_lock<std::mutex> lock(q.mLock);
    q.mArrived.wait(lock, [&q] { return !q.mMessages.empty(); });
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
