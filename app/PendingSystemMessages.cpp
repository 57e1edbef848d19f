// The pending system-message queue.
#include "app/PendingSystemMessages.h"

namespace {
// The id array grows by max(10, its size): few messages ever wait, and growth stays amortised.
constexpr int kMinIdGrowth = 10;
} // namespace

PendingSystemMessages& PendingSystemMessages::Get() {
    static PendingSystemMessages queue;
    return queue;
}

int32_t PendingSystemMessages::Queue(Callback callback, void* userData) {
    const int32_t id = GetNextUniqueID();
    if (mIds.GetSize() == mIds.GetCapacity()) {
        const int size = mIds.GetSize();
        mIds.Reserve(size + (size > kMinIdGrowth ? size : kMinIdGrowth));
    }
    mIds.PushBack(id);
    mCallbacks[id] = Entry{callback, userData};
    return id;
}

void PendingSystemMessages::Process() {
    // The count is read again after every call: a call may queue another, which runs in this pass.
    for (int i = 0; i < mIds.GetSize(); ++i) {
        const auto found = mCallbacks.find(mIds[i]);
        if (found == mCallbacks.end())
            continue;
        const Entry entry = found->second;
        if (entry.mpCallback)
            entry.mpCallback(entry.mpUserData);
    }
    mIds.Clear();
    mCallbacks.clear();
}
