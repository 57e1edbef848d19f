// The machine queries answer something usable on any machine the engine runs on.
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

TEST(SystemInfo, AnswersAreSane) {
    EXPECT_GE(platform::GetProcessorCount(), 1u);
    EXPECT_GT(platform::GetPhysicalMemoryBytes(), 64ull << 20);
}
