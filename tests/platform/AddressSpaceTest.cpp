// Sparse address space: zero-filled stretches that take memory only where written.
#include "platform/AddressSpace.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

// A stretch reads as zeros and keeps what is written; an empty one is refused.
TEST(AddressSpace, SparseSpaceStartsZeroed) {
    constexpr size_t kBytes = size_t(64) << 20;
    uint8_t* const space = static_cast<uint8_t*>(platform::ReserveSparseSpace(kBytes));
    ASSERT_NE(space, nullptr);
    for (const size_t at : {size_t(0), kBytes / 2, kBytes - 1})
        EXPECT_EQ(space[at], 0) << at;
    space[kBytes / 2] = 7;
    EXPECT_EQ(space[kBytes / 2], 7);
    EXPECT_EQ(platform::ReserveSparseSpace(0), nullptr);
}

// Under an address-space or data limit a stretch of more than a quarter of it is refused, so that the
// process keeps the limit for its other allocations (checked in a child process: the limit would stay).
// The limit is far above what the process holds, so that only the share can refuse the stretch.
TEST(AddressSpaceDeathTest, RefusedUnderALimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr rlim_t kLimit = rlim_t(1) << 40;
    constexpr size_t kOverAQuarter = size_t(kLimit / 4 + (rlim_t(16) << 30));
    for (const auto resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        ASSERT_EQ(getrlimit(resource, &limit), 0);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kLimit)
            continue; // the test cannot raise the limit that high
        EXPECT_EXIT(
            {
                limit.rlim_cur = kLimit;
                const bool set = setrlimit(resource, &limit) == 0;
                const bool refused = platform::ReserveSparseSpace(kOverAQuarter) == nullptr;
                std::_Exit(set && refused ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << resource;
    }
}
