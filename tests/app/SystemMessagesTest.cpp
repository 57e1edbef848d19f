// The pending system-message queue: first in, first out, each call once, calls queued during a pass
// run in that pass.
#include "app/PendingSystemMessages.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> gRan;

void RecordOne(void*) {
    gRan.push_back(1);
}
void RecordTwo(void*) {
    gRan.push_back(2);
}
// Queues RecordTwo from inside the pass.
void QueueAnother(void*) {
    gRan.push_back(3);
    PendingSystemMessages::Get().Queue(&RecordTwo, nullptr);
}

TEST(PendingSystemMessages, RunsInQueueingOrderOncePerCall) {
    struct Case {
        std::vector<PendingSystemMessages::Callback> mQueued;
        std::vector<int> mRan;
    };
    const Case cases[] = {
        {{}, {}},
        {{&RecordOne, &RecordTwo}, {1, 2}},
        {{&RecordTwo, &RecordOne, &RecordTwo}, {2, 1, 2}},
        {{&QueueAnother, &RecordOne}, {3, 1, 2}},
    };
    PendingSystemMessages& queue = PendingSystemMessages::Get();
    for (const Case& c : cases) {
        gRan.clear();
        for (const PendingSystemMessages::Callback callback : c.mQueued)
            queue.Queue(callback, nullptr);
        queue.Process();
        EXPECT_EQ(gRan, c.mRan);
        EXPECT_EQ(queue.GetQueuedCount(), 0);
        gRan.clear();
        queue.Process();
        EXPECT_TRUE(gRan.empty()) << "a call ran twice";
    }
}

// Ids are distinct and rise; the user data reaches the call; many queued calls all run.
TEST(PendingSystemMessages, IdsRiseAndDataTravels) {
    PendingSystemMessages& queue = PendingSystemMessages::Get();
    int counter = 0;
    const int32_t first = queue.Queue([](void* data) { ++*static_cast<int*>(data); }, &counter);
    int32_t last = first;
    for (int i = 0; i < 24; ++i) {
        const int32_t id = queue.Queue([](void* data) { ++*static_cast<int*>(data); }, &counter);
        EXPECT_GT(id, last);
        last = id;
    }
    EXPECT_GE(first, 1);
    queue.Process();
    EXPECT_EQ(counter, 25);
}

} // namespace
