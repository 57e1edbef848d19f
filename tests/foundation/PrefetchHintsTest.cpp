// Prefetch hints: they never fault and never change memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/Prefetch.h"

namespace {

// A hint never faults and never changes memory: ranges of no bytes, one byte across a line's end, an
// address no process maps, and the null address.
TEST(PrefetchHints, HintsLeaveMemoryAsItWas) {
    std::vector<unsigned char> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> before = bytes;
    PrefetchBytesForRead(bytes.data(), 0);
    PrefetchBytesForRead(bytes.data() + 63, 2);
    PrefetchBytesForRead(bytes.data(), bytes.size());
    PrefetchBytesForWrite(bytes.data() + 1, bytes.size() - 1);
    PrefetchForRead(nullptr);
    // The first page past the null one: no process maps it.
    const void* const unmapped = reinterpret_cast<const void*>(uintptr_t(4096));
    PrefetchBytesForRead(unmapped, 4096);
    PrefetchForWrite(unmapped);
    EXPECT_EQ(bytes, before);
}

// A paced queue counts whole lines (a range across a line's end is two), hands them out in the order
// queued, as many as asked and no more, and drops what a clear finds; it ignores empty and null ranges and
// ranges past its capacity, and its hints change no memory either.
TEST(PrefetchHints, PacedQueueHandsOutItsLinesInTurn) {
    alignas(64) unsigned char bytes[640] = {};
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(i * 5);
    unsigned char before[sizeof bytes];
    std::copy(bytes, bytes + sizeof bytes, before);

    PacedPrefetch queue;
    EXPECT_EQ(queue.QueuedLines(), 0u);
    queue.Add(bytes + 63, 2);                                      // lines 0 and 1
    queue.Add(bytes + 128, 0);                                     // nothing
    queue.Add(nullptr, 64);                                        // nothing
    queue.Add(bytes + 200, 250);                                   // lines 3 to 7
    queue.Add(reinterpret_cast<const void*>(uintptr_t(4096)), 64); // unmapped: one line all the same
    EXPECT_EQ(queue.QueuedLines(), 8u);
    const struct {
        uint32_t mIssue;
        uint32_t mLeft;
    } steps[] = {{0, 8}, {1, 7}, {3, 4}, {3, 1}, {5, 0}, {2, 0}};
    for (const auto& step : steps) {
        queue.Issue(step.mIssue);
        EXPECT_EQ(queue.QueuedLines(), step.mLeft) << "after handing out " << step.mIssue;
    }

    queue.Add(bytes, sizeof bytes);
    EXPECT_EQ(queue.QueuedLines(), 10u);
    queue.Clear();
    EXPECT_EQ(queue.QueuedLines(), 0u);
    queue.Issue(PacedPrefetch::kAllLines);

    // Sixteen ranges are queued and a seventeenth is not.
    for (int i = 0; i < 17; ++i)
        queue.Add(bytes + 64 * (i % 10), 64);
    EXPECT_EQ(queue.QueuedLines(), 16u);
    queue.Issue(PacedPrefetch::kAllLines);
    EXPECT_EQ(queue.QueuedLines(), 0u);
    EXPECT_TRUE(std::equal(bytes, bytes + sizeof bytes, before));
}

} // namespace
