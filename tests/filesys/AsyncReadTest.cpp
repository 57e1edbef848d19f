// Asynchronous reads: deadline order, per-frame delivery budget, re-entrant callbacks, completion
// and cancellation, and the worker thread.
#include "filesys/AsyncFileRequest.h"
#include "filesys/CVArchive.h"
#include "foundation/Callbacks.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/Event.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Thread.h"
#include "platform/FileRing.h"
#include "tests/filesys/ArchiveTestSupport.h"
#include "tests/filesys/FakeDirectory.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

double gDispatchNow = 0.0;
double gDispatchStep = 0.0;
// Each reading advances by the step: a callback "costs" one step of frame time.
double SteppingClock() {
    const double now = gDispatchNow;
    gDispatchNow += gDispatchStep;
    return now;
}
double FixedFrameClock() {
    return 100.0;
}

struct Delivery {
    String mName;
    bool mbDone;
    String mData;
    int32_t mSize;
};

struct Fixture {
    cvtest::TempDir mTemp;
    FileSysBase mFs;
    DirectoryWin32* mDir;
    std::vector<Delivery> mDelivered;

    explicit Fixture(FileSysBase::WorkerMode mode) : mFs(mode) {
        for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
            mTemp.WriteFile(name, std::string("data of ") + name);
        mDir = new DirectoryWin32(String(mTemp.Path()), false);
        mFs.AddDirectory(mDir, false);
        gDispatchNow = 0.0;
        gDispatchStep = 0.0;
        mFs.SetDispatchClock(&SteppingClock);
        FileSysBase::SetFrameClock(&FixedFrameClock);
    }
    ~Fixture() {
        mFs.Shutdown();
        delete mDir;
        FileSysBase::SetFrameClock(nullptr);
    }

    AsyncFileRequest* Queue(const String& name, float deadline, uintptr_t key = 1, int32_t offset = 0,
                            int32_t size = 0) {
        AsyncFileResult params;
        params.mFileName = name;
        params.mDeadline = deadline;
        params.mOwnerKey = key;
        params.mOffset = offset;
        params.mSize = size;
        AsyncFileRequest* request = mFs.QueueAsyncRead(params);
        if (request)
            request->AddCallback(NewCallback(this, &Fixture::Record));
        return request;
    }

    void Record(const AsyncFileResult& r) {
        const char* bytes = static_cast<const char*>(r.mpBuffer);
        mDelivered.push_back({r.mFileName, r.mbDone,
                              bytes && r.mbDone ? String(bytes, static_cast<size_t>(r.mSize)) : "", r.mSize});
    }

    std::vector<String> Names() const {
        std::vector<String> out;
        for (const Delivery& d : mDelivered)
            out.push_back(d.mName);
        return out;
    }

    void RunWorker() {
        while (mFs.RunWorkerStep()) {
        }
    }
};

// Reads that need no size query go to the kernel as one chained request where the thread has a ring for
// it; the tests below run that way and the plain way.
class AsyncReadWays : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { platform::SetFileRingsAllowed(GetParam()); }
    void TearDown() override { platform::SetFileRingsAllowed(true); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(, AsyncReadWays, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OneCall" : "PlainCalls");
                         });

// The worker reads the earliest deadline first, a later request ahead of an equal deadline, and
// nothing is delivered before the frame call.
TEST(AsyncRead, DeadlineOrder) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    f.Queue("a.bin", 3.0f);
    f.Queue("b.bin", 1.0f);
    f.Queue("c.bin", 2.0f);
    f.Queue("D.BIN", 1.0f);
    AsyncFileRequest* e = f.Queue("e.bin", 5.0f);
    f.mFs.UpdateDeadline(e, 9.0f); // later: ignored
    f.mFs.UpdateDeadline(e, 1.5f); // earlier: moves between b and c
    f.RunWorker();
    EXPECT_TRUE(f.mDelivered.empty());
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.Names(), (std::vector<String>{"D.BIN", "b.bin", "e.bin", "c.bin", "a.bin"}));
    for (const Delivery& d : f.mDelivered) {
        EXPECT_TRUE(d.mbDone) << d.mName;
        EXPECT_EQ(d.mData, "data of " + String(d.mName == "D.BIN" ? "d.bin" : d.mName)) << d.mName;
    }
    // The default deadline is the frame clock plus one second.
    EXPECT_FLOAT_EQ(AsyncFileResult().mDeadline, 101.0f);
}

// Delivery stops once the frame's time is used up; the rest follows in order in later frames.
TEST(AsyncRead, PerFrameBudget) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
        f.Queue(name, 1.0f + static_cast<float>(f.mFs.GetDirectoryCount()) + static_cast<float>(name[0]));
    f.RunWorker();
    gDispatchStep = 0.02; // checks at 0.02, 0.04 pass; 0.06 is over the 0.05 budget
    const size_t expected[] = {2, 4, 5, 5};
    for (size_t frame = 0; frame < 4; ++frame) {
        gDispatchNow = 0.0;
        f.mFs.DispatchAsyncResults();
        EXPECT_EQ(f.mDelivered.size(), expected[frame]) << "frame " << frame;
    }
    EXPECT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}));
}

// Without an injected clock the budget is measured on the engine's stopwatch: every result still
// arrives, in order, over as many frames as it takes.
TEST(AsyncRead, EngineStopwatchBudget) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    f.mFs.SetDispatchClock(nullptr);
    for (const char* name : {"e.bin", "d.bin", "c.bin", "b.bin", "a.bin"})
        f.Queue(name, static_cast<float>(name[0]));
    f.RunWorker();
    for (int frame = 0; frame < 1000 && f.mDelivered.size() < 5; ++frame)
        f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}));
}

// A callback that dispatches again delivers nothing from inside; one that queues a new read
// (re-entering the queue lock) gets it delivered in a later frame.
TEST(AsyncRead, ReentrantCallbacks) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    struct Listener {
        Fixture* mpFixture;
        std::vector<String> mEvents;
        void OnFirst(const AsyncFileResult&) {
            mEvents.push_back("a begins");
            mpFixture->mFs.DispatchAsyncResults();
            EXPECT_NE(mpFixture->Queue("c.bin", 0.5f), nullptr);
            mEvents.push_back("a ends");
        }
        void OnSecond(const AsyncFileResult&) { mEvents.push_back("b"); }
    } listener{&f, {}};
    f.Queue("a.bin", 1.0f)->AddCallback(NewCallback(&listener, &Listener::OnFirst));
    f.Queue("b.bin", 2.0f)->AddCallback(NewCallback(&listener, &Listener::OnSecond));
    f.RunWorker();
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(listener.mEvents, (std::vector<String>{"a begins", "a ends", "b"}));
    EXPECT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin"}));
    f.RunWorker();
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin", "c.bin"}));
}

// Offsets, sizes and failures: a short read is not done; size 0 reads what lies after the offset.
TEST_P(AsyncReadWays, SizesAndFailures) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    f.mTemp.WriteFile("ten.bin", "0123456789");
    EXPECT_EQ(f.Queue("absent.bin", 1.0f), nullptr);
    EXPECT_EQ(f.Queue("", 1.0f), nullptr);
    struct Case {
        int32_t offset;
        int32_t size;
        bool done;
        const char* data;
        int32_t sizeAfter;
    };
    const Case cases[] = {
        {0, 0, true, "0123456789", 10}, {4, 0, true, "456789", 6}, {2, 3, true, "234", 3},
        {0, 11, false, "", 11},         {8, 5, false, "", 5},      {20, 1, false, "", 1},
        {-1, 2, false, "", 2},          {10, 0, true, "", 0},
    };
    for (const Case& c : cases) {
        f.mDelivered.clear();
        ASSERT_NE(f.Queue("ten.bin", 1.0f, 1, c.offset, c.size), nullptr);
        f.RunWorker();
        f.mFs.DispatchAsyncResults();
        ASSERT_EQ(f.mDelivered.size(), 1u);
        EXPECT_EQ(f.mDelivered[0].mbDone, c.done) << c.offset << "/" << c.size;
        EXPECT_EQ(f.mDelivered[0].mData, c.data) << c.offset << "/" << c.size;
        EXPECT_EQ(f.mDelivered[0].mSize, c.sizeAfter) << c.offset << "/" << c.size;
    }

    // A caller's buffer is filled in place and left to the caller.
    char buffer[4] = {};
    AsyncFileResult params;
    params.mFileName = "ten.bin";
    params.mSize = 4;
    params.mpBuffer = buffer;
    ASSERT_NE(f.mFs.QueueAsyncRead(params), nullptr);
    f.RunWorker();
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(String(buffer, 4), "0123");

    // The file disappeared between queueing and reading: delivered, not done.
    f.mDelivered.clear();
    f.Queue("e.bin", 1.0f);
    std::remove((String(f.mTemp.Path()) + "/e.bin").c_str());
    f.RunWorker();
    f.mFs.DispatchAsyncResults();
    ASSERT_EQ(f.mDelivered.size(), 1u);
    EXPECT_FALSE(f.mDelivered[0].mbDone);
}

// A read opens the file where the lookup at queueing found it, and still answers as a lookup made at
// reading time would: a file renamed to a case twin (or replaced by one of another length) meanwhile is
// found again by name and read whole; a name taken by a folder meanwhile is not done (whether or not the
// size is known), never replaced by its case twin; a folder mounted in front meanwhile serves the name; a
// file the engine writes in front meanwhile too.
TEST_P(AsyncReadWays, FoundPathAnswersAsALookupAtReadingTime) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    const std::string base = f.mTemp.Path() + "/";
    const auto readOnce = [&](const char* name, int32_t size, const std::function<void()>& meanwhile) {
        f.mDelivered.clear();
        EXPECT_NE(f.Queue(name, 1.0f, 1, 0, size), nullptr) << name;
        meanwhile();
        f.RunWorker();
        f.mFs.DispatchAsyncResults();
        EXPECT_EQ(f.mDelivered.size(), 1u) << name;
        return f.mDelivered.empty() ? Delivery{} : f.mDelivered[0];
    };

    Delivery d = readOnce("a.bin", 0, [&] { std::filesystem::rename(base + "a.bin", base + "A.BIN"); });
    EXPECT_TRUE(d.mbDone);
    EXPECT_EQ(d.mData, "data of a.bin");
    // Replaced by a case twin of another length: the twin is read whole, not at the size seen at queueing.
    const char* const twins[][3] = {{"d.bin", "D.BIN", "a longer case twin of d"},
                                    {"e.bin", "E.Bin", "short"}};
    for (const auto& twin : twins) {
        d = readOnce(twin[0], 0, [&] {
            std::filesystem::remove(base + twin[0]);
            f.mTemp.WriteFile(twin[1], twin[2]);
        });
        EXPECT_TRUE(d.mbDone) << twin[1];
        EXPECT_EQ(d.mData, twin[2]);
    }

    for (const int32_t size : {0, 4}) {
        f.mTemp.WriteFile("twin.bin", "the file");
        f.mTemp.WriteFile("TWIN.BIN", "its case twin");
        d = readOnce("twin.bin", size, [&] {
            std::filesystem::remove(base + "twin.bin");
            std::filesystem::create_directory(base + "twin.bin");
        });
        EXPECT_FALSE(d.mbDone) << size;
        std::filesystem::remove(base + "twin.bin");
    }

    cvtest::TempDir front;
    front.WriteFile("b.bin", "front b");
    DirectoryWin32 frontDir(String(front.Path()), false);
    d = readOnce("b.bin", 0, [&] { f.mFs.AddDirectory(&frontDir, true); });
    EXPECT_TRUE(d.mbDone);
    EXPECT_EQ(d.mData, "front b");

    d = readOnce("c.bin", 0, [&] {
        FileInterface* written = frontDir.OpenFile("c.bin", eFileWrite);
        ASSERT_NE(written, nullptr);
        written->Write("front c", 7);
        frontDir.CloseFile(written);
    });
    EXPECT_TRUE(d.mbDone);
    EXPECT_EQ(d.mData, "front c");
    f.mFs.RemoveDirectory(&frontDir);
}

// A read to the end delivers the file as it is when it is read, whatever the lookup at queueing saw of
// it (the worker starts from that size and must notice any change): grown, shrunk, emptied, rewritten or
// replaced by another file meanwhile, from any offset, by its own name or one in another case; removed
// meanwhile it is not done. The bytes come in a buffer of exactly the delivered size, aligned to 32, from
// the global heap.
TEST_P(AsyncReadWays, ReadToEndDeliversTheFileAtReadingTime) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    const std::string path = f.mTemp.Path() + "/late.bin";
    enum Change { eKeep, eRewrite, eReplace, eRemove };
    struct Case {
        Change change;
        const char* text; // what the file holds after the change
        int32_t offset;
        bool done;
        const char* data;
    };
    const Case cases[] = {
        {eKeep, "", 0, true, "0123456789"},
        {eKeep, "", 4, true, "456789"},
        {eKeep, "", 10, true, ""},
        {eRewrite, "0123456789AB", 0, true, "0123456789AB"},
        {eRewrite, "0123456789AB", 10, true, "AB"},
        {eRewrite, "0123456789A", 4, true, "456789A"},
        {eRewrite, "01234", 0, true, "01234"},
        {eRewrite, "01234", 4, true, "4"},
        {eRewrite, "012", 4, true, ""},
        {eRewrite, "", 0, true, ""},
        {eRewrite, "abcdefghij", 0, true, "abcdefghij"},
        {eReplace, "other file", 0, true, "other file"},
        {eReplace, "a longer other file", 2, true, "longer other file"},
        {eReplace, "short", 0, true, "short"},
        {eRemove, "", 0, false, ""},
    };
    struct BufferCheck {
        bool mbExact = false;
        void On(const AsyncFileResult& r) {
            if (!r.mpBuffer) {
                mbExact = r.mSize == 0;
                return;
            }
            void* same = GlobalHeap::Alloc(static_cast<uint32_t>(r.mSize), 32);
            mbExact = GlobalHeap::GetBlockAlignment(r.mpBuffer) == 32 &&
                      GlobalHeap::GetBlockSize(r.mpBuffer) == GlobalHeap::GetBlockSize(same);
            GlobalHeap::Free(same);
        }
    };
    for (const char* name : {"late.bin", "LATE.BIN"}) {
        for (const Case& c : cases) {
            f.mTemp.WriteFile("late.bin", "0123456789");
            f.mDelivered.clear();
            AsyncFileRequest* request = f.Queue(name, 1.0f, 1, c.offset, 0);
            ASSERT_NE(request, nullptr) << name;
            BufferCheck check;
            request->AddCallback(NewCallback(&check, &BufferCheck::On));
            if (c.change == eRewrite) {
                f.mTemp.WriteFile("late.bin", c.text);
            } else if (c.change == eReplace) {
                f.mTemp.WriteFile("replacement.bin", c.text);
                std::filesystem::rename(f.mTemp.Path() + "/replacement.bin", path);
            } else if (c.change == eRemove) {
                std::filesystem::remove(path);
            }
            f.RunWorker();
            f.mFs.DispatchAsyncResults();
            ASSERT_EQ(f.mDelivered.size(), 1u) << name << " / " << c.text;
            const Delivery& d = f.mDelivered[0];
            EXPECT_EQ(d.mbDone, c.done) << name << " / " << c.text << " / " << c.offset;
            EXPECT_EQ(d.mData, c.data) << name << " / " << c.text << " / " << c.offset;
            if (c.done) {
                EXPECT_EQ(d.mSize, static_cast<int32_t>(std::string(c.data).size()))
                    << name << " / " << c.text;
                EXPECT_TRUE(check.mbExact) << name << " / " << c.text << " / " << c.offset;
            }
        }
    }
}

// Completing reads on the calling thread delivers at once; cancelling delivers "not done";
// requests of other owners stay queued.
TEST(AsyncRead, CompleteAndCancel) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    AsyncFileRequest* a = f.Queue("a.bin", 1.0f, 7);
    f.Queue("b.bin", 2.0f, 7);
    f.Queue("c.bin", 3.0f, 8);
    f.Queue("d.bin", 4.0f, 9);
    f.mFs.CompleteRequest(a);
    ASSERT_EQ(f.Names(), (std::vector<String>{"a.bin"}));
    EXPECT_TRUE(f.mDelivered[0].mbDone);
    EXPECT_EQ(f.mDelivered[0].mData, "data of a.bin");
    f.mFs.CompleteRequest(nullptr);

    f.mFs.CancelRequestsOf(7);
    ASSERT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin"}));
    EXPECT_FALSE(f.mDelivered[1].mbDone);

    ASSERT_TRUE(f.mFs.RunWorkerStep()); // c is read and waits for the frame
    f.mFs.CompleteRequestsOf(8);
    f.mFs.CompleteRequestsOf(9);
    EXPECT_EQ(f.Names(), (std::vector<String>{"a.bin", "b.bin", "c.bin", "d.bin"}));
    EXPECT_TRUE(f.mDelivered[2].mbDone && f.mDelivered[3].mbDone);
    EXPECT_FALSE(f.mFs.RunWorkerStep());
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.mDelivered.size(), 4u);

    // Shutdown frees what is left without delivering it.
    f.Queue("e.bin", 1.0f, 3);
    f.mFs.Shutdown();
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.mDelivered.size(), 4u);
}

namespace {
// The first open waits until released, so the main thread can act while the worker is inside
// that read.
struct GatedDirectory : FakeDirectory {
    GatedDirectory() : FakeDirectory("gated\\") {}
    FileInterface* OpenFile(const String& name, int mode) override {
        if (mOpens.fetch_add(1) == 0) {
            mEntered.Set();
            mRelease.Wait();
        }
        return FakeDirectory::OpenFile(name, mode);
    }
    Win32Event mEntered, mRelease;
    std::atomic<int> mOpens{0};
};
} // namespace

// A request completed while the worker reads it is read again on the calling thread and delivered
// once, right there; the worker's own result is dropped.
TEST(AsyncRead, CompleteWhileInFlight) {
    FileSysBase fs(FileSysBase::WorkerMode::Thread);
    GatedDirectory dir;
    dir.Add("x.bin", "payload");
    fs.AddDirectory(&dir, false);
    struct Sink {
        std::vector<String> mData;
        std::vector<bool> mDone;
        void On(const AsyncFileResult& r) {
            mDone.push_back(r.mbDone);
            mData.push_back(
                r.mbDone ? String(static_cast<const char*>(r.mpBuffer), static_cast<size_t>(r.mSize)) : "");
        }
    } sink;
    AsyncFileResult params;
    params.mFileName = "x.bin";
    AsyncFileRequest* request = fs.QueueAsyncRead(params);
    ASSERT_NE(request, nullptr);
    request->AddCallback(NewCallback(&sink, &Sink::On));
    ASSERT_TRUE(dir.mEntered.Wait());
    dir.mRelease.Set();
    fs.CompleteRequest(request);
    EXPECT_EQ(dir.mOpens.load(), 2);
    EXPECT_EQ(sink.mData, (std::vector<String>{"payload"}));
    EXPECT_EQ(sink.mDone, (std::vector<bool>{true}));
    fs.WaitForPendingReads();
    fs.DispatchAsyncResults();
    EXPECT_EQ(sink.mData.size(), 1u);
    fs.Shutdown();
}

// The worker thread reads while the main thread queues, cancels and delivers; every request is
// delivered exactly once, with the right bytes when it was read.
TEST_P(AsyncReadWays, WorkerThread) {
    Fixture f(FileSysBase::WorkerMode::Thread);
    const char* const names[] = {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"};
    int queued = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 5; ++i) {
            ASSERT_NE(f.Queue(names[i], static_cast<float>(round), static_cast<uintptr_t>(i + 1)), nullptr);
            ++queued;
        }
        if (round % 4 == 0)
            f.mFs.CancelRequestsOf(static_cast<uintptr_t>(round % 5 + 1));
        f.mFs.DispatchAsyncResults();
    }
    // A last batch after every cancellation, with the latest deadline: read and delivered last.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(f.Queue(names[i], 1000.0f, 99), nullptr);
        ++queued;
    }
    f.mFs.WaitForPendingReads();
    f.mFs.DispatchAsyncResults();
    ASSERT_EQ(static_cast<int>(f.mDelivered.size()), queued);
    for (const Delivery& d : f.mDelivered) {
        if (d.mbDone) {
            EXPECT_EQ(d.mData, "data of " + d.mName);
        }
    }
    for (size_t i = f.mDelivered.size() - 5; i < f.mDelivered.size(); ++i)
        EXPECT_TRUE(f.mDelivered[i].mbDone) << f.mDelivered[i].mName;
}

// Moving the deadlines of one owner: only earlier deadlines apply, only pending requests of that owner
// move, and each lands in its sorted place (ahead of requests with an equal deadline).
TEST(AsyncRead, UpdateDeadlinesOf) {
    Fixture f(FileSysBase::WorkerMode::Manual);
    f.Queue("a.bin", 1.0f, 1);
    f.Queue("b.bin", 2.0f, 2);
    f.Queue("c.bin", 3.0f, 1);
    f.Queue("d.bin", 4.0f, 2);
    f.Queue("e.bin", 0.5f, 2);
    f.mFs.UpdateDeadlinesOf(2, 9.0f); // later for every request of owner 2: nothing moves
    f.mFs.UpdateDeadlinesOf(1, 2.0f); // a keeps 1.0; c moves ahead of b
    f.mFs.UpdateDeadlinesOf(3, 0.0f); // nobody's
    f.RunWorker();
    f.mFs.DispatchAsyncResults();
    EXPECT_EQ(f.Names(), (std::vector<String>{"e.bin", "a.bin", "c.bin", "b.bin", "d.bin"}));
}

// Delivery stops at the first check that is not below 0.05 s: the cut falls exactly there whatever each
// callback costs.
TEST(AsyncRead, BudgetCutIsExact) {
    struct Case {
        double step;
        size_t perFrame;
    };
    for (const Case c : {Case{1.0 / 128, 5}, Case{1.0 / 64, 3}, Case{0.025, 1}, Case{0.05, 0}}) {
        Fixture f(FileSysBase::WorkerMode::Manual);
        for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
            f.Queue(name, static_cast<float>(name[0]));
        f.RunWorker();
        gDispatchNow = 0.0;
        gDispatchStep = c.step;
        f.mFs.DispatchAsyncResults();
        EXPECT_EQ(f.mDelivered.size(), c.perFrame) << c.step;
    }
}

namespace {
// The first read of any of its files waits until released. Reads happen outside the file system's main
// lock, so the main thread can keep queueing while the worker is held inside a read.
struct GatedReadDirectory : FakeDirectory {
    struct GatedFile : FileMemory {
        GatedReadDirectory* mpOwner;
        int32_t Read(void* buffer, int32_t count) override {
            if (mpOwner->mReads.fetch_add(1) == 0) {
                mpOwner->mEntered.Set();
                mpOwner->mRelease.Wait();
            }
            return FileMemory::Read(buffer, count);
        }
    };
    GatedReadDirectory() : FakeDirectory("gated\\") {}
    FileInterface* OpenFile(const String& name, int mode) override {
        FileInterface* plain = FakeDirectory::OpenFile(name, mode);
        if (!plain)
            return nullptr;
        GatedFile* f = new GatedFile;
        f->mpOwner = this;
        plain->CopyTo(f);
        f->Seek(0, eSeekBegin);
        f->SetOwner(this);
        CloseFile(plain);
        return f;
    }
    Win32Event mEntered, mRelease;
    std::atomic<int> mReads{0};
};
} // namespace

// Shutdown waits for the read in flight only: the requests still queued are not read, and nothing is
// delivered. (The worker used to empty the whole queue before it looked at the running flag.)
TEST(AsyncRead, ShutdownDoesNotReadTheQueue) {
    FileSysBase fs(FileSysBase::WorkerMode::Thread);
    GatedReadDirectory dir;
    dir.Add("x.bin", "payload");
    fs.AddDirectory(&dir, false);
    struct Sink {
        std::atomic<int> mCalls{0};
        void On(const AsyncFileResult&) { ++mCalls; }
    } sink;
    constexpr int kQueued = 200;
    for (int i = 0; i < kQueued; ++i) {
        AsyncFileResult params;
        params.mFileName = "x.bin";
        AsyncFileRequest* request = fs.QueueAsyncRead(params);
        ASSERT_NE(request, nullptr);
        request->AddCallback(NewCallback(&sink, &Sink::On));
    }
    ASSERT_TRUE(dir.mEntered.Wait());
    // The worker is inside its first read; it is let go once shutdown has begun.
    Thread* releaser = Thread::Create(
        [](void* gate) -> uint32_t {
            SleepMilliseconds(20);
            static_cast<Win32Event*>(gate)->Set();
            return 0;
        },
        &dir.mRelease);
    ASSERT_TRUE(releaser && releaser->Start());
    fs.Shutdown();
    releaser->Wait(kThreadWaitInfinite);
    Thread::Destroy(releaser);
    // One read, or two when the releaser outran the start of shutdown; never the queue.
    EXPECT_LE(dir.mReads.load(), 2);
    fs.DispatchAsyncResults();
    EXPECT_EQ(sink.mCalls.load(), 0);
}

// An archive mounted in front that is opened over another file changes which directory answers for a
// name, as a mount does: a read queued before it and completed after it reads the archive's copy, not
// the file the queueing lookup found behind it.
TEST(AsyncRead, ArchiveReopenedInFrontServesTheName) {
    cvtest::ArchiveWorld world;
    ASSERT_TRUE(world.Build("held.cvarch", {{"late.txt", "archive copy"}}, {}));
    ASSERT_TRUE(world.Build("plain.cvarch", {{"other.txt", "other"}}, {}));
    world.WriteDisk("global/late.txt", "disk copy");
    CVArchive* archive = new CVArchive;
    archive->Open(world.ArchivePath("plain.cvarch"));
    world.Game()->AddChild(archive, false);

    std::vector<Delivery> delivered;
    struct Recorder {
        std::vector<Delivery>* mpOut;
        void Record(const AsyncFileResult& r) {
            const char* bytes = static_cast<const char*>(r.mpBuffer);
            mpOut->push_back({r.mFileName, r.mbDone,
                              bytes && r.mbDone ? String(bytes, static_cast<size_t>(r.mSize)) : "", r.mSize});
        }
    } recorder{&delivered};
    AsyncFileResult params;
    params.mFileName = "late.txt";
    AsyncFileRequest* request = world.Fs().QueueAsyncRead(params);
    ASSERT_NE(request, nullptr);
    request->AddCallback(NewCallback(&recorder, &Recorder::Record));

    archive->Open(world.ArchivePath("held.cvarch"));
    world.Fs().CompleteRequest(request);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].mbDone);
    EXPECT_EQ(delivered[0].mData, "archive copy");
}
