// A small lock for the memory system: spins a while, then sleeps until woken; never allocates.
#pragma once
#include <atomic>

namespace platform {

// Not re-entrant. Constant-initialised, so a lock at namespace scope works before any constructor runs
// and needs no destruction at exit.
class HeapLock {
public:
    constexpr HeapLock() = default;
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    void Lock() {
        int expected = 0;
        if (!mState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            LockContended();
    }
    bool TryLock() {
        int expected = 0;
        return mState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void Unlock() {
        // 2 means a thread may be asleep on the lock.
        if (mState.exchange(0, std::memory_order_release) == 2)
            Wake();
    }

    // How many times a contended lock tries again before it sleeps.
    static constexpr int kSpinCount = 4000;

private:
    void LockContended();
    void Wake();

    std::atomic<int> mState{0}; // 0 free, 1 held, 2 held with possible sleepers
};

// Holds a HeapLock for one scope.
class HeapLockGuard {
public:
    explicit HeapLockGuard(HeapLock& lock) : mLock(lock) { mLock.Lock(); }
    ~HeapLockGuard() { mLock.Unlock(); }
    HeapLockGuard(const HeapLockGuard&) = delete;
    HeapLockGuard& operator=(const HeapLockGuard&) = delete;

private:
    HeapLock& mLock;
};

} // namespace platform
