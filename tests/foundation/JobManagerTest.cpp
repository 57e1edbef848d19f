// The job manager: one worker per processor, batches waited for by their own set, stop without running.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/Event.h"
#include "foundation/JobManager.h"
#include "foundation/Thread.h"
#include "platform/Clock.h"
#include "tests/foundation/RefusedThreadStart.h"

namespace {

// The test "decompressor" copies its source and records the order in which jobs ran; a source whose
// first word is kFailWord fails.
constexpr uint32_t kFailWord = 0xDEADu;
std::mutex gOrderMutex;
std::vector<const void*> gOrder;
// When set, the job whose source is gHoldSource signals gHeld and then holds its worker until the
// manager stops running.
const void* gHoldSource = nullptr;
JobManager_Async* gHoldManager = nullptr;
Win32Event* gHeld = nullptr;

bool CopyJob(const void* source, uint32_t length, void* destination, uint32_t capacity) {
    if (source == gHoldSource && gHeld) {
        gHeld->Set();
        while (gHoldManager->IsRunning())
            platform::YieldThread();
    }
    std::memcpy(destination, source, length < capacity ? length : capacity);
    std::lock_guard<std::mutex> lock(gOrderMutex);
    gOrder.push_back(source);
    return *static_cast<const uint32_t*>(source) != kFailWord;
}

int32_t OneProcessor() {
    return 1;
}
int32_t NoProcessor() {
    return 0;
}
int32_t NegativeProcessors() {
    return -4;
}
int32_t FourProcessors() {
    return 4;
}
using cvtest::RefuseStart;

class JobManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobManager::SetDecompressFunction(&CopyJob);
        std::lock_guard<std::mutex> lock(gOrderMutex);
        gOrder.clear();
    }
    void TearDown() override {
        JobManager::SetDecompressFunction(nullptr);
        gHoldSource = nullptr;
        gHoldManager = nullptr;
        gHeld = nullptr;
    }
    static std::vector<const void*> Order() {
        std::lock_guard<std::mutex> lock(gOrderMutex);
        return gOrder;
    }
};

struct Piece {
    uint32_t source[16];
    uint32_t destination[16];
};

} // namespace

TEST_F(JobManagerTest, EmptyBatchAndSelfMarkedBatchReturnAtOnce) {
    JobManager_Async manager(&OneProcessor);
    JobSet* const set = manager.CreateJobSet();
    ASSERT_NE(set, nullptr);
    set->Begin(0);
    EXPECT_TRUE(set->Wait());
    // Every piece finished by the caller: the caller's own last mark fires the event.
    set->Begin(5);
    for (int i = 0; i < 5; ++i)
        set->MarkJobDone();
    EXPECT_TRUE(set->Wait());
    JobManager::DestroyJobSet(set);
    EXPECT_TRUE(Order().empty());
}

// A processor count below 1 still gives one worker, and one worker runs jobs in queue order.
TEST_F(JobManagerTest, OneWorkerRunsJobsInQueueOrder) {
    ProcessorCountQuery const queries[] = {&OneProcessor, &NoProcessor, &NegativeProcessors};
    for (ProcessorCountQuery query : queries) {
        SetUp();
        JobManager_Async manager(query);
        EXPECT_EQ(manager.GetWorkerCount(), 1);
        std::vector<Piece> pieces(40);
        JobSet* const set = manager.CreateJobSet();
        set->Begin(static_cast<uint32_t>(pieces.size()));
        std::vector<const void*> expected;
        for (size_t i = 0; i < pieces.size(); ++i) {
            for (uint32_t& w : pieces[i].source)
                w = static_cast<uint32_t>(i * 1000 + 7);
            set->AddJob(pieces[i].source, sizeof(pieces[i].source), pieces[i].destination,
                        sizeof(pieces[i].destination));
            expected.push_back(pieces[i].source);
        }
        EXPECT_TRUE(set->Wait());
        EXPECT_EQ(Order(), expected);
        for (const Piece& p : pieces)
            EXPECT_EQ(std::memcmp(p.source, p.destination, sizeof(p.source)), 0);
        JobManager::DestroyJobSet(set);
    }
}

// Waiting before the whole batch is in returns once what was submitted has finished; the rest follows.
TEST_F(JobManagerTest, WaitBeforeTheBatchIsComplete) {
    JobManager_Async manager(&FourProcessors);
    EXPECT_EQ(manager.GetWorkerCount(), 4);
    Piece pieces[3] = {};
    pieces[0].source[0] = 11;
    pieces[1].source[0] = 22;
    pieces[2].source[0] = 33;
    JobSet* const set = manager.CreateJobSet();
    set->Begin(4);
    set->AddJob(pieces[0].source, 64, pieces[0].destination, 64);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(pieces[0].destination[0], 11u);
    set->MarkJobDone();
    set->AddJob(pieces[1].source, 64, pieces[1].destination, 64);
    set->AddJob(pieces[2].source, 64, pieces[2].destination, 64);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(pieces[1].destination[0], 22u);
    EXPECT_EQ(pieces[2].destination[0], 33u);
    JobManager::DestroyJobSet(set);
}

// Two submitters on their own sets: each Wait covers exactly its own batch.
TEST_F(JobManagerTest, TwoSetsOnTwoThreadsSeeOnlyTheirOwnBatch) {
    JobManager_Async manager(&FourProcessors);
    struct Submitter {
        JobManager_Async* manager;
        std::vector<Piece> pieces = std::vector<Piece>(200);
        bool allDone = false;
    };
    Submitter submitters[2] = {{&manager}, {&manager}};
    for (int s = 0; s < 2; ++s)
        for (size_t i = 0; i < submitters[s].pieces.size(); ++i)
            for (uint32_t& w : submitters[s].pieces[i].source)
                w = static_cast<uint32_t>(s * 100000 + i + 1);
    auto body = [](void* p) -> uint32_t {
        Submitter* const sub = static_cast<Submitter*>(p);
        JobSet* const set = sub->manager->CreateJobSet();
        for (int round = 0; round < 3; ++round) {
            for (Piece& piece : sub->pieces)
                std::memset(piece.destination, 0, sizeof(piece.destination));
            set->Begin(static_cast<uint32_t>(sub->pieces.size()));
            for (Piece& piece : sub->pieces)
                set->AddJob(piece.source, sizeof(piece.source), piece.destination, sizeof(piece.destination));
            set->Wait();
            sub->allDone = true;
            for (const Piece& piece : sub->pieces)
                sub->allDone =
                    sub->allDone && std::memcmp(piece.source, piece.destination, sizeof(piece.source)) == 0;
            if (!sub->allDone)
                break;
        }
        JobManager::DestroyJobSet(set);
        return 0;
    };
    Thread a(body, &submitters[0]), b(body, &submitters[1]);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    Thread* both[] = {&a, &b};
    ASSERT_EQ(Thread::WaitAll(both, 2, kThreadWaitInfinite), 1);
    EXPECT_TRUE(submitters[0].allDone);
    EXPECT_TRUE(submitters[1].allDone);
}

// Stopping the manager with jobs queued: the workers end, the queued jobs never run, and a waiting set
// is not left hanging; it hears that its batch did not complete.
TEST_F(JobManagerTest, DestructionDropsQueuedJobs) {
    Piece pieces[3] = {};
    Win32Event held;
    auto* manager = new JobManager_Async(&OneProcessor);
    gHoldSource = pieces[0].source;
    gHoldManager = manager;
    gHeld = &held;
    JobSet* const set = manager->CreateJobSet();
    set->Begin(3);
    for (Piece& p : pieces)
        set->AddJob(p.source, 64, p.destination, 64);
    held.Wait(); // the only worker is inside the first job; the other two are queued
    delete manager;
    EXPECT_EQ(Order(), (std::vector<const void*>{pieces[0].source}));
    EXPECT_FALSE(set->Wait());
    JobManager::DestroyJobSet(set);
}

// With no worker at all the submitter runs each job itself rather than wait forever.
TEST_F(JobManagerTest, NoWorkerRunsJobsOnTheSubmitter) {
    Thread::SetStartGate(&RefuseStart);
    JobManager_Async manager(&FourProcessors);
    Thread::SetStartGate(nullptr);
    EXPECT_EQ(manager.GetWorkerCount(), 0);
    Piece pieces[2] = {};
    pieces[0].source[3] = 5;
    pieces[1].source[3] = 6;
    JobSet* const set = manager.CreateJobSet();
    set->Begin(2);
    set->AddJob(pieces[0].source, 64, pieces[0].destination, 64);
    set->AddJob(pieces[1].source, 64, pieces[1].destination, 64);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(pieces[0].destination[3], 5u);
    EXPECT_EQ(pieces[1].destination[3], 6u);
    JobManager::DestroyJobSet(set);
}

// A job that fails makes its batch's wait report failure, whether the waiter waits for the whole batch or
// for the part submitted so far, whichever thread ran the job; the next batch starts clean. Without this
// a damaged archive chunk would pass for good bytes.
TEST_F(JobManagerTest, FailedJobFailsItsBatch) {
    ProcessorCountQuery const queries[] = {&FourProcessors, &OneProcessor};
    for (ProcessorCountQuery query : queries) {
        JobManager_Async manager(query);
        Piece pieces[3] = {};
        pieces[1].source[0] = kFailWord;
        JobSet* const set = manager.CreateJobSet();
        set->Begin(3);
        set->AddJob(pieces[0].source, 64, pieces[0].destination, 64);
        set->AddJob(pieces[1].source, 64, pieces[1].destination, 64);
        EXPECT_FALSE(set->Wait()); // part of the batch
        set->AddJob(pieces[2].source, 64, pieces[2].destination, 64);
        EXPECT_FALSE(set->Wait()); // the whole batch
        set->Begin(1);
        set->AddJob(pieces[0].source, 64, pieces[0].destination, 64);
        EXPECT_TRUE(set->Wait());
        JobManager::DestroyJobSet(set);
    }
    // No decompressor installed: nothing can be decoded, so nothing passes for done.
    JobManager::SetDecompressFunction(nullptr);
    JobManager_Async manager(&OneProcessor);
    JobSet* const set = manager.CreateJobSet();
    Piece piece = {};
    set->Begin(1);
    set->AddJob(piece.source, 64, piece.destination, 64);
    EXPECT_FALSE(set->Wait());
    JobManager::DestroyJobSet(set);
}

// Batches that arrive while the workers are busy, looking for work, just falling asleep or asleep (gaps
// from none to 2 ms between them) all complete with every job run: a submission never misses a worker
// that is about to sleep. A lost wake would leave a wait hanging here.
TEST_F(JobManagerTest, BatchesArriveWhileWorkersFallAsleep) {
    for (ProcessorCountQuery query : {&OneProcessor, &FourProcessors}) {
        SetUp();
        JobManager_Async manager(query);
        JobSet* const set = manager.CreateJobSet();
        ASSERT_NE(set, nullptr);
        std::vector<Piece> pieces(3);
        uint32_t seed = 7;
        for (int round = 0; round < 300; ++round) {
            const uint32_t jobs = 1 + round % 3;
            set->Begin(jobs);
            for (uint32_t j = 0; j < jobs; ++j) {
                pieces[j].source[0] = uint32_t(round * 10 + int(j));
                set->AddJob(pieces[j].source, 64, pieces[j].destination, 64);
            }
            ASSERT_TRUE(set->Wait()) << round;
            for (uint32_t j = 0; j < jobs; ++j)
                ASSERT_EQ(pieces[j].destination[0], uint32_t(round * 10 + int(j))) << round;
            seed = seed * 1664525u + 1013904223u;
            const uint64_t gapMicroseconds = (seed >> 16) % 2000;
            const uint64_t start = platform::GetHighResCounter();
            const uint64_t ticks = gapMicroseconds * platform::GetHighResFrequency() / 1000000;
            while (platform::GetHighResCounter() - start < ticks)
                platform::YieldThread();
        }
        EXPECT_EQ(Order().size(), 600u);
        JobManager::DestroyJobSet(set);
    }
}
