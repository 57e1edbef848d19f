// Named performance counters: the global list, the counter stack with its root, and the tree walk.
#include "foundation/PerfCounter.h"

#include "foundation/GlobalHeap.h"
#include "platform/Clock.h"

#include <new>

namespace {

// Built and torn down with the engine statics, used on the main thread only.
constinit LinkedList<PerfCounter> gCounters;

// The counter stack: an array of counter pointers that doubles when full, starting with room for 8.
struct CounterStack {
    PerfCounter** mpEntries = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;

    bool Push(PerfCounter* counter) {
        if (mCount == mCapacity) {
            const int32_t capacity = mCapacity ? mCapacity * 2 : 8;
            void* const grown =
                GlobalHeap::Realloc(mpEntries, static_cast<uint32_t>(capacity * sizeof(PerfCounter*)));
            if (!grown)
                return false;
            mpEntries = static_cast<PerfCounter**>(grown);
            mCapacity = capacity;
        }
        mpEntries[mCount++] = counter;
        return true;
    }
    // Takes every entry of counter out, keeping the order of the others.
    void RemoveAll(const PerfCounter* counter) {
        int32_t kept = 0;
        for (int32_t i = 0; i < mCount; ++i)
            if (mpEntries[i] != counter)
                mpEntries[kept++] = mpEntries[i];
        mCount = kept;
    }
    ~CounterStack() {
        GlobalHeap::Free(mpEntries);
        mpEntries = nullptr;
        mCount = mCapacity = 0;
    }
};
constinit CounterStack gStack;

} // namespace

PerfCounter::ChildCallInfo::ChildCallInfo() : mStartTick(platform::ReadCycleCounter()) {}

PerfCounter::PerfCounter(const char* name) : mName(name ? name : "") {
    gCounters.PushTail(this);
}

PerfCounter::~PerfCounter() {
    gCounters.Remove(this);
    for (PerfCounter* c = gCounters.GetHead(); c; c = LinkedList<PerfCounter>::GetNext(c))
        c->mChildren.erase(this);
    gStack.RemoveAll(this);
}

PerfCounter::ChildCallInfo* PerfCounter::GetChildInfo(PerfCounter* child) {
    if (!child || child == this)
        return nullptr;
    try {
        return &mChildren[child];
    } catch (...) {
        return nullptr;
    }
}

void PerfCounter::RemoveChild(PerfCounter* child) {
    mChildren.erase(child);
}

struct PerfCounter::PathEntry {
    const PerfCounter* mpCounter;
    const PathEntry* mpParent;
};

void PerfCounter::PrintTree(float value, TreeLineSink sink, void* user) const {
    const PathEntry root{this, nullptr};
    PrintTreeAt(value, 0, &root, sink, user);
}

void PerfCounter::PrintTreeAt(float value, int32_t indent, const PathEntry* path, TreeLineSink sink,
                              void* user) const {
    if (!mChildren.empty() && value > kPrintThreshold && sink)
        sink(TreeLine{indent, mName.c_str(), true, value}, user);
    for (const auto& [child, info] : mChildren) {
        if (sink)
            sink(TreeLine{indent, child->mName.c_str(), false, 0.0f}, user);
        bool onPath = false;
        for (const PathEntry* p = path; p && !onPath; p = p->mpParent)
            onPath = p->mpCounter == child;
        if (onPath)
            continue;
        const PathEntry entry{child, path};
        child->PrintTreeAt(info.mTime, indent + 4, &entry, sink, user);
    }
}

const LinkedList<PerfCounter>& PerfCounter::GetAll() {
    return gCounters;
}

PerfCounter& PerfCounter::GetTop() {
    // Made on first use (at the latest by the static below) and placed at the bottom of the stack.
    static PerfCounter* const top = [] {
        static PerfCounter counter("top");
        gStack.Push(&counter);
        return &counter;
    }();
    return *top;
}

PerfCounter* PerfCounter::GetCurrent() {
    GetTop();
    return gStack.mCount > 0 ? gStack.mpEntries[gStack.mCount - 1] : nullptr;
}

bool PerfCounter::Push(PerfCounter* counter) {
    GetTop();
    return counter && gStack.Push(counter);
}

PerfCounter* PerfCounter::Pop() {
    GetTop();
    if (gStack.mCount <= 1)
        return nullptr;
    return gStack.mpEntries[--gStack.mCount];
}

int32_t PerfCounter::GetStackDepth() {
    GetTop();
    return gStack.mCount;
}

namespace {
// The root exists from static construction on, as the engine's other counters expect.
[[maybe_unused]] PerfCounter& gTopAtLoad = PerfCounter::GetTop();
} // namespace
