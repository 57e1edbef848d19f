// The threaded sleep handler: its job runs on the default thread pool, and a poll reports it done only
// once the job has ended; without a pool the handler is done at the next poll without running the job.
#include "foundation/ThreadPool.h"
#include "script/ScriptSleepHandlerThreaded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

class GatedJob final : public ScriptSleepHandlerThreaded {
public:
    explicit GatedJob(std::shared_future<void> gate) : mGate(std::move(gate)) {}
    void PushResults(lua_State*) override {}
    std::atomic<bool> mbRan{false};

private:
    void DoJob() override {
        mGate.wait();
        mbRan = true;
    }
    std::shared_future<void> mGate;
};

constexpr int kMaxPolls = 2000;

} // namespace

TEST(ScriptSleepHandlerThreaded, DoneOnlyAfterTheJob) {
    CreateDefaultThreadPool();
    std::promise<void> open;
    GatedJob job(open.get_future().share());
    ASSERT_TRUE(job.QueueJob());
    for (int i = 0; i < 20; ++i) {
        job.Poll();
        EXPECT_FALSE(job.IsDone());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(job.mbRan);
    open.set_value();
    int polls = 0;
    while (!job.IsDone() && polls++ < kMaxPolls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        job.Poll();
    }
    EXPECT_TRUE(job.IsDone());
    EXPECT_TRUE(job.mbRan);
    ThreadPool::DestroyDefault();
}

TEST(ScriptSleepHandlerThreaded, NoPoolMeansDoneWithoutTheJob) {
    ThreadPool::DestroyDefault();
    std::promise<void> open;
    open.set_value();
    GatedJob job(open.get_future().share());
    EXPECT_FALSE(job.QueueJob());
    EXPECT_FALSE(job.IsDone());
    job.Poll();
    EXPECT_TRUE(job.IsDone());
    EXPECT_FALSE(job.mbRan);
}
