// Scratch buffers: bump allocation with alignment and marks, the locked state, the small buffer,
// the heap fallback of scoped buffers, and refusal off the main thread.
#include "foundation/ScratchBuffer.h"

#include "foundation/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

// Gives each test empty main and small buffers on a thread recorded as the main one, and puts the
// earlier tops back afterwards. The buffers are static state shared by the whole process, so
// without this the fixed offsets and marks the tests expect would depend on what ran before. Tests
// read the main buffer's results as offsets from mBase.
class ScratchBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordMainThread();
        FastTempBuffer::Unlock();
        // Both marks are read before the tops go to 0; read later, they would be 0 and TearDown
        // would drop whatever was in use before the test.
        mMark = FastTempBuffer::GetMark();
        mSmallMark = FastTempBuffer::GetSmallMark();
        FastTempBuffer::Release(0);
        FastTempBuffer::ReleaseSmall(0);
        // With the top at 0 the current position is the start of the buffer.
        mBase = static_cast<uint8_t*>(FastTempBuffer::GetPos());
        ASSERT_NE(mBase, nullptr);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test body at once, possibly between Lock and Unlock, but
        // TearDown still runs.
        FastTempBuffer::Unlock();
        FastTempBuffer::Release(mMark);
        FastTempBuffer::ReleaseSmall(mSmallMark);
    }
    uint8_t* mBase = nullptr;
    int mMark = 0;
    int mSmallMark = 0;
};

TEST_F(ScratchBufferTest, AlignmentAndTheEndOfTheBuffer) {
    struct Case {
        int used;
        int bytes;
        int alignment;
        int expectedOffset; // -1: refused
        int usedAfter;
    };
    const int end = FastTempBuffer::kMainBytes;
    // In the first row 13 rounds up to 16, and 8 bytes more put the top at 24. In the last, end -
    // 3 rounds up to end, which leaves no room for even 1 byte; the top then stays at end - 3, not
    // at the rounded value.
    const Case cases[] = {
        {13, 8, 16, 16, 24},           {0, 8, 16, 0, 8},
        {16, 1, 16, 16, 17},           {17, 4, 1, 17, 21},
        {end - 4, 4, 4, end - 4, end},                               // filling exactly to the end is allowed
        {end - 4, 8, 4, -1, end - 4},  {end - 3, 1, 4, -1, end - 3}, // the rounding alone passes the end
    };
    for (const Case& c : cases) {
        // Release serves here to set the top to any value, upwards too: the first row moves it
        // from 0 to 13.
        FastTempBuffer::Release(c.used);
        uint8_t* const p = static_cast<uint8_t*>(FastTempBuffer::Alloc(c.bytes, c.alignment));
        if (c.expectedOffset < 0)
            EXPECT_EQ(p, nullptr) << c.used << "+" << c.bytes;
        else
            EXPECT_EQ(p, mBase + c.expectedOffset) << c.used << "+" << c.bytes;
        EXPECT_EQ(FastTempBuffer::GetMark(), c.usedAfter) << c.used << "+" << c.bytes;
    }
    // The buffer itself is 32-byte aligned, so aligned offsets are aligned addresses.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mBase) % 32, 0u);
}

TEST_F(ScratchBufferTest, ReleasingToAMarkGivesBackEverythingSince) {
    void* const first = FastTempBuffer::Alloc(100, 4);
    const int mark = FastTempBuffer::GetMark();
    void* const second = FastTempBuffer::Alloc(50, 4);
    ASSERT_NE(second, nullptr);
    FastTempBuffer::Alloc(70, 4);
    FastTempBuffer::Release(mark);
    EXPECT_EQ(FastTempBuffer::GetMark(), mark);
    // The top is back at 100, so the same request gets the same address again.
    EXPECT_EQ(FastTempBuffer::Alloc(50, 4), second);
    EXPECT_EQ(first, mBase);
    EXPECT_EQ(FastTempBuffer::GetFreeBytes(), FastTempBuffer::kMainBytes - FastTempBuffer::GetMark());
}

TEST_F(ScratchBufferTest, LockedBufferRefusesAllocationButNotTheSmallBuffer) {
    FastTempBuffer::Alloc(10, 1);
    // Lock returns the first unused byte and leaves the top alone, so 10 bytes stay in use.
    void* const lent = FastTempBuffer::Lock();
    EXPECT_EQ(lent, mBase + 10);
    EXPECT_TRUE(FastTempBuffer::IsLocked());
    EXPECT_EQ(FastTempBuffer::Alloc(4, 4), nullptr);
    EXPECT_NE(FastTempBuffer::AllocSmall(4), nullptr);
    EXPECT_EQ(FastTempBuffer::GetPos(), mBase + 10);
    FastTempBuffer::Unlock();
    EXPECT_FALSE(FastTempBuffer::IsLocked());
    EXPECT_NE(FastTempBuffer::Alloc(4, 4), nullptr);
}

TEST_F(ScratchBufferTest, SmallBufferFillsExactlyAndIsUnaligned) {
    uint8_t* const a = static_cast<uint8_t*>(FastTempBuffer::AllocSmall(3));
    uint8_t* const b = static_cast<uint8_t*>(FastTempBuffer::AllocSmall(5));
    EXPECT_EQ(b, a + 3);
    FastTempBuffer::ReleaseSmall(0);
    // Getting the full size at a shows that a is the buffer's first byte.
    EXPECT_EQ(FastTempBuffer::AllocSmall(FastTempBuffer::kSmallBytes), a);
    EXPECT_EQ(FastTempBuffer::AllocSmall(1), nullptr);
}

TEST_F(ScratchBufferTest, HugeRequestsAreRefusedAndMoveNoTop) {
    // Requests far past the buffers, on top of some use: refused, and the tops stay where they were.
    ASSERT_NE(FastTempBuffer::AllocSmall(100), nullptr);
    ASSERT_NE(FastTempBuffer::Alloc(100, 4), nullptr);
    // With 100 bytes in use, adding either of the first two sizes to the top passes INT32_MAX, so
    // a plain sum would wrap negative and seem to fit. The third sum still fits an int and has to
    // fail on size alone.
    for (const int bytes : {INT32_MAX, INT32_MAX - 50, INT32_MAX - 16000}) {
        EXPECT_EQ(FastTempBuffer::AllocSmall(bytes), nullptr) << bytes;
        EXPECT_EQ(FastTempBuffer::GetSmallMark(), 100) << bytes;
        EXPECT_EQ(FastTempBuffer::Alloc(bytes, 16), nullptr) << bytes;
        EXPECT_EQ(FastTempBuffer::GetMark(), 100) << bytes;
    }
    // The small buffer still serves what fits.
    EXPECT_NE(FastTempBuffer::AllocSmall(FastTempBuffer::kSmallBytes - 100), nullptr);
    EXPECT_EQ(FastTempBuffer::AllocSmall(1), nullptr);
}

TEST_F(ScratchBufferTest, ScopedBufferUsesTheMainBufferThenTheHeap) {
    {
        ScopedTempBuffer scoped(64, 16);
        EXPECT_EQ(scoped.GetMark(), 0);
        EXPECT_EQ(scoped.Get(), mBase);
        EXPECT_EQ(FastTempBuffer::GetMark(), 64);
    }
    EXPECT_EQ(FastTempBuffer::GetMark(), 0);

    FastTempBuffer::Lock();
    {
        ScopedTempBuffer locked(64, 16);
        // A mark of -1 tells that the memory came from the heap, so there is no top to put back.
        EXPECT_EQ(locked.GetMark(), -1);
        ASSERT_NE(locked.Get(), nullptr);
        static_cast<uint8_t*>(locked.Get())[63] = 1; // a real block of the length asked for
    }
    FastTempBuffer::Unlock();
    {
        // The buffer is unlocked and empty again, so only the one byte too many causes the
        // fallback.
        ScopedTempBuffer tooLarge(FastTempBuffer::kMainBytes + 1, 4);
        EXPECT_EQ(tooLarge.GetMark(), -1);
        EXPECT_NE(tooLarge.Get(), nullptr);
    }
    EXPECT_EQ(FastTempBuffer::GetMark(), 0);
}

// Another thread must never bump the main thread's buffers: there is no lock on them.
TEST_F(ScratchBufferTest, OtherThreadsGetHeapMemoryAndNoScratch) {
    // Leaves the top at 8, so that the worker's Release(0) would show if it took effect.
    FastTempBuffer::Alloc(8, 8);
    bool onMain = true;
    int mark = 0;
    bool hadBuffer = false;
    // The pointers start non-null, so a null seen later must have come from the worker's calls.
    void* direct = reinterpret_cast<void*>(1);
    void* small = reinterpret_cast<void*>(1);
    void* lock = reinterpret_cast<void*>(1);
    std::thread worker([&] {
        onMain = IsMainThread();
        {
            ScopedTempBuffer scoped(128, 16);
            mark = scoped.GetMark();
            hadBuffer = scoped.Get() != nullptr;
        }
        direct = FastTempBuffer::Alloc(8, 4);
        small = FastTempBuffer::AllocSmall(8);
        lock = FastTempBuffer::Lock();
        FastTempBuffer::Release(0);
    });
    // The join orders the worker's writes before the checks below, so plain locals are enough.
    worker.join();
    EXPECT_FALSE(onMain);
    EXPECT_EQ(mark, -1);
    EXPECT_TRUE(hadBuffer);
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(small, nullptr);
    EXPECT_EQ(lock, nullptr);
    EXPECT_FALSE(FastTempBuffer::IsLocked());
    EXPECT_EQ(FastTempBuffer::GetMark(), 8);
    EXPECT_TRUE(IsMainThread());
}

TEST_F(ScratchBufferTest, Allocators) {
    EXPECT_EQ(C3NullAllocator::Get().Alloc(0), nullptr);
    EXPECT_EQ(C3NullAllocator::Get().Alloc(1 << 20), nullptr);

    void* const heap = C3HeapAllocator::Get().Alloc(40);
    ASSERT_NE(heap, nullptr);
    C3HeapAllocator::Get().Free(heap);

    // Frame data: the small buffer first, then the main buffer once the small one is full.
    IC3Allocator& temp = C3FastTempAllocator::Get();
    // Leaves 4 bytes in the small buffer, too few for the next request of 8, which therefore lands
    // at the start of the main buffer.
    uint8_t* const fromSmall = static_cast<uint8_t*>(temp.Alloc(FastTempBuffer::kSmallBytes - 4));
    ASSERT_NE(fromSmall, nullptr);
    void* const fromMain = temp.Alloc(8);
    EXPECT_EQ(fromMain, mBase);
    temp.Free(fromMain); // nothing: released by marks
    EXPECT_EQ(FastTempBuffer::GetMark(), 8);
    FastTempBuffer::Lock();
    EXPECT_EQ(temp.Alloc(8), nullptr); // both refuse
    FastTempBuffer::Unlock();
}

} // namespace
