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

// Under an address-space limit a stretch of more than a quarter of it is refused, so that the process
// keeps the limit for its other allocations (checked in a child process: the limit would stay).
TEST(AddressSpaceDeathTest, RefusedUnderASmallLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr rlim_t kLimit = rlim_t(64) << 30;
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = kLimit;
            const bool set = setrlimit(RLIMIT_AS, &limit) == 0;
            const bool refused = platform::ReserveSparseSpace(size_t(kLimit / 2)) == nullptr;
            std::_Exit(set && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
