// Closing the engine's wait objects: later operations fail quietly, a second close reports nothing open.
#include "foundation/Event.h"
#include "foundation/Semaphore.h"

#include <gtest/gtest.h>

TEST(Win32Handle, ClosedEventFailsQuietly) {
    Win32Event e;
    e.Set();
    ASSERT_TRUE(e.IsOpen());
    EXPECT_TRUE(e.Close());
    EXPECT_FALSE(e.IsOpen());
    EXPECT_FALSE(e.IsSignalled());
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait());
    EXPECT_FALSE(e.Close());
}

TEST(Win32Handle, ClosedSemaphoreFailsQuietly) {
    Win32Semaphore s(2);
    EXPECT_TRUE(s.TryWait());
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.TryWait());
    EXPECT_FALSE(s.Release(1));
    EXPECT_FALSE(s.Wait());
    EXPECT_FALSE(s.Close());
}
