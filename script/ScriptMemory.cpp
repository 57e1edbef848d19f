// Script memory: the state's allocator (small blocks from the 5 MB script heap, large ones from the
// global heap with a running byte count) and the pacing of the incremental collector under pressure.
#include "script/ScriptManager.h"

#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScriptHeap.h"
#include "script/ScriptHostState.h"
#include "script/lua/Lua.h"

#include <algorithm>
#include <cstring>

namespace {

// Large blocks hold whatever the script state keeps: pointers and numbers, the script heap's alignment.
constexpr uint32_t kHeapBlockAlignment = 8;
// The global heap counts in 32 bits; no script block comes near this.
constexpr size_t kMaxBlockBytes = 0x7FFFFFFF;
// One collector step of the smallest size per iteration, so a run stops close to its time limit.
constexpr int kStepSize = 1;

// Bytes of the global-heap blocks the state holds; kept across states.
int32_t gHeapBytes = 0;
ScriptCollectionStats gStats;

// Readings of the pacing clock: cycle-counter ticks, or seconds of an injected clock.
ScriptManager::ClockFn gClock = nullptr;
struct Stamp {
    uint64_t mTicks = 0;
    double mSeconds = 0.0;
};

Stamp Now() {
    Stamp stamp;
    if (gClock)
        stamp.mSeconds = gClock();
    else
        stamp.mTicks = Timer::Get().ReadTicks();
    return stamp;
}

double SecondsSince(const Stamp& stamp) {
    return gClock ? gClock() - stamp.mSeconds : Timer::Get().SecondsSince(stamp.mTicks);
}

// The end of the last full collection or paced run; the process start at first, so the first paced
// run comes no sooner than one interval after it.
Stamp gLastCollectionWork = Now();

void* AllocFromHeap(size_t bytes) {
    if (bytes > kMaxBlockBytes)
        return nullptr;
    void* const block = GlobalHeap::Alloc(static_cast<uint32_t>(bytes), kHeapBlockAlignment);
    if (block)
        gHeapBytes += static_cast<int32_t>(GlobalHeap::GetBlockSize(block));
    return block;
}

// A block for a null or a script-heap block: the script heap while it is small, else the global heap,
// the bytes moved over and the old block freed. Null on failure, the old block untouched.
void* ReallocSmallOrMove(void* block, size_t oldSize, size_t newSize) {
    if (newSize < ScriptManager::kSmallBlockLimit) {
        if (void* const moved = ScriptHeap::Realloc(block, static_cast<uint32_t>(newSize)))
            return moved;
    }
    void* const fresh = AllocFromHeap(newSize);
    if (fresh && block) {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        ScriptHeap::Free(block);
    }
    return fresh;
}

} // namespace

void* ScriptManager::Alloc(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == oldSize)
        return block;
    if (newSize == 0) {
        Free(block);
        return nullptr;
    }
    void* fresh;
    if (block && !ScriptHeap::Contains(block)) {
        // A global-heap block always moves: to the script heap when it became small.
        fresh = ReallocSmallOrMove(nullptr, 0, newSize);
        if (fresh) {
            std::memcpy(fresh, block, std::min(oldSize, newSize));
            Free(block);
        }
    } else {
        fresh = ReallocSmallOrMove(block, oldSize, newSize);
    }
    // The script library takes a failed shrink as a broken state; the old block still holds the bytes.
    if (!fresh && block && newSize < oldSize)
        return block;
    return fresh;
}

void ScriptManager::Free(void* block) {
    if (!block)
        return;
    if (ScriptHeap::Contains(block)) {
        ScriptHeap::Free(block);
        return;
    }
    gHeapBytes -= static_cast<int32_t>(GlobalHeap::GetBlockSize(block));
    GlobalHeap::Free(block);
}

bool ScriptManager::IsMemoryPressure(int32_t heapBytes, float fillRatio) {
    return heapBytes >= kPressureHeapBytes || fillRatio >= kPressureFillRatio;
}

bool ScriptManager::IsMemoryPressure() {
    return IsMemoryPressure(gHeapBytes, ScriptHeap::GetFillRatio());
}

int32_t ScriptManager::GetScriptHeapBytes() {
    return gHeapBytes;
}

namespace {

// One paced run of collection steps, or one full collection. The collector runs the scripts' __gc
// finalisers, each in a protected call of its own (a failure is reported and the run goes on); the run
// is protected as well, so that no other error of the collector's work can end the engine.
struct CollectionWork {
    bool mbFull = false;
    Stamp mStart;
    uint32_t mSteps = 0;
};

int RunCollector(lua_State* L) {
    CollectionWork& work = *static_cast<CollectionWork*>(lua_touserdata(L, 1));
    if (work.mbFull) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        return 0;
    }
    while (SecondsSince(work.mStart) < ScriptManager::kPacedRunSeconds) {
        ++work.mSteps;
        if (lua_gc(L, LUA_GCSTEP, kStepSize) == 1 || !ScriptManager::IsMemoryPressure())
            break;
    }
    return 0;
}

// A failed run: the next one goes on where the collector stopped.
void Collect(lua_State* L, CollectionWork& work) {
    if (lua_cpcall(L, &RunCollector, &work) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "A script finaliser failed", L, -1);
        lua_pop(L, 1);
    }
}

} // namespace

void ScriptManager::PaceCollection() {
    // Asked before every thread's resume: the cheapest answer first (nothing is run or changed by any).
    if (!IsMemoryPressure())
        return;
    lua_State* const L = GetState();
    if (!L || SecondsSince(gLastCollectionWork) <= kPacedIntervalSeconds)
        return;
    CollectionWork work;
    work.mStart = Now();
    Collect(L, work);
    gLastCollectionWork = Now();
    ++gStats.mPacedRuns;
    gStats.mPacedSteps += work.mSteps;
    gStats.mLongestRunSeconds = std::max(gStats.mLongestRunSeconds, SecondsSince(work.mStart));
}

void ScriptManager::CollectGarbage() {
    lua_State* const L = GetState();
    if (!L)
        return;
    ConsoleLine(eConsoleInfo, "") << "Full script garbage collection";
    CollectionWork work;
    work.mbFull = true;
    Collect(L, work);
    gLastCollectionWork = Now();
    ++gStats.mFullCollections;
}

const ScriptCollectionStats& ScriptManager::GetCollectionStats() {
    return gStats;
}

void ScriptManager::SetCollectionClock(ClockFn clock) {
    gClock = clock;
    gLastCollectionWork = Now();
}
