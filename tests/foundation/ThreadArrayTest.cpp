// Waiting for the Threads of a workers array (DCArray<Ptr<Thread>>), as the owners keep them.
#include "foundation/DCArray.h"
#include "foundation/Event.h"
#include "foundation/Ptr.h"
#include "foundation/Thread.h"

#include <gtest/gtest.h>

// Holds three workers at one shared event, so WaitAll over their array can be checked when empty,
// before any start, while they run and after they end.
TEST(Thread, WaitAllOverAWorkersArray) {
    DCArray<Ptr<Thread>> workers;
    EXPECT_EQ(Thread::WaitAll(workers, 0), 1);

    Win32Event go;
    auto body = [](void* event) -> uint32_t {
        static_cast<Win32Event*>(event)->Wait();
        return 0;
    };
    for (int i = 0; i < 3; ++i) {
        Thread* const t = Thread::Create(body, &go);
        ASSERT_NE(t, nullptr);
        workers.PushBack(Ptr<Thread>(t));
    }
    // Never-started Threads do not count.
    EXPECT_EQ(Thread::WaitAll(workers, 0), 1);
    for (int i = 0; i < workers.GetSize(); ++i)
        ASSERT_TRUE(workers[i]->Start());
    // No worker can finish before the event is set, so this poll gives 0 however they are
    // scheduled.
    EXPECT_EQ(Thread::WaitAll(workers, 0), 0);
    // One Set must let all three through, or the unlimited wait below would never return.
    go.Set();
    EXPECT_EQ(Thread::WaitAll(workers, kThreadWaitInfinite), 1);
    for (int i = 0; i < workers.GetSize(); ++i) {
        EXPECT_FALSE(workers[i]->IsRunning());
        Thread::Destroy(workers[i].get());
    }
}
