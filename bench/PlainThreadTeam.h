// A team of plain threads that share out a batch of numbered pieces: the anchor the job manager's
// parallel figures are measured against (the same work with no engine code in between).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PlainThreadTeam {
public:
    explicit PlainThreadTeam(int threads);
    ~PlainThreadTeam();
    PlainThreadTeam(const PlainThreadTeam&) = delete;
    PlainThreadTeam& operator=(const PlainThreadTeam&) = delete;

    // Runs work(i) for every i below count, spread over the threads (each takes the next piece when it
    // is free); returns when all are done. The calling thread only waits, as a job set's reader does.
    void Run(uint32_t count, const std::function<void(uint32_t)>& work);

private:
    void Loop();

    std::vector<std::thread> mThreads;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDone;
    const std::function<void(uint32_t)>* mpWork = nullptr;
    uint64_t mGeneration = 0;
    uint32_t mCount = 0;
    uint32_t mNext = 0;
    uint32_t mFinished = 0;
    bool mbStop = false;
};
