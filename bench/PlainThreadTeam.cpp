// A team of plain threads sharing out a batch of numbered pieces.
#include "PlainThreadTeam.h"

// Threads start in the body, when all members are ready, and sleep until a batch comes. Run needs
// at least one thread unless its count is 0.
PlainThreadTeam::PlainThreadTeam(int threads) {
    for (int i = 0; i < threads; ++i)
        mThreads.emplace_back([this] { Loop(); });
}

PlainThreadTeam::~PlainThreadTeam() {
    {
        // Setting the flag under the lock means a thread cannot miss it between testing its
        // condition and going to sleep.
        const std::lock_guard<std::mutex> hold(mLock);
        mbStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mThreads)
        t.join();
}

void PlainThreadTeam::Run(uint32_t count, const std::function<void(uint32_t)>& work) {
    std::unique_lock<std::mutex> hold(mLock);
    mpWork = &work;
    mCount = count;
    mNext = 0;
    mFinished = 0;
    ++mGeneration;
    mWake.notify_all();
    mDone.wait(hold, [this] { return mFinished == mCount; });
    mpWork = nullptr;
}

void PlainThreadTeam::Loop() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(mLock);
    for (;;) {
        mWake.wait(hold, [&] { return mbStop || (mGeneration != seen && mNext < mCount); });
        if (mbStop)
            return;
        const uint32_t piece = mNext++;
        if (mNext == mCount)
            seen = mGeneration;
        const std::function<void(uint32_t)>& work = *mpWork;
        // The lock is released during the work, or the pieces would run one at a time.
        hold.unlock();
        work(piece);
        hold.lock();
        if (++mFinished == mCount)
            mDone.notify_one();
    }
}
