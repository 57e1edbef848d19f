// Deferred system-message calls: queued at any point of a frame, run at the end of the frame step
// in queueing order.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/UID.h"

class PendingSystemMessages : public UID::Generator {
public:
    // A call without arguments; the user data travels with it.
    using Callback = void (*)(void* userData);
    struct Entry {
        Callback mpCallback = nullptr;
        void* mpUserData = nullptr;
    };

    // The engine-wide queue.
    static PendingSystemMessages& Get();

    // Stores the call under the next id and returns the id.
    int32_t Queue(Callback callback, void* userData);
    // Runs every queued call in queueing order, including calls queued while the pass runs, each
    // exactly once; then the queue is empty.
    void Process();
    int GetQueuedCount() const { return mIds.GetSize(); }

private:
    Map<int32_t, Entry> mCallbacks;
    DCArray<int32_t> mIds;
};
