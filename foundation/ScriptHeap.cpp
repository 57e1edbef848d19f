// The script heap: its 5 MB block from the global heap and a FixedRangeHeap over it.
#include "foundation/ScriptHeap.h"

#include "foundation/EngineStatics.h"
#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"

namespace {

// Called without a lock by its one owner, the script host.
struct ScriptHeapState {
    uint8_t* mpBlock = nullptr;
    FixedRangeHeap mHeap;

    ~ScriptHeapState() { ScriptHeap::Destroy(); }
};

ScriptHeapState& State() {
    static EngineStatic<ScriptHeapState> state("ScriptHeap");
    return *state;
}

// The heap while the block is held, for the calls the script host makes on every allocation and
// release (through State() each paid a guard check and a call). Null before Create and after Destroy,
// the engine static's own at exit included, when every call finds an empty heap.
constinit FixedRangeHeap* gpHeap = nullptr;

} // namespace

bool ScriptHeap::Create() {
    ScriptHeapState& s = State();
    if (s.mpBlock)
        return true;
    void* block = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kBytes, 32);
    if (!block)
        return false;
    s.mpBlock = static_cast<uint8_t*>(block);
    // The script host frees and takes small blocks by the thousand in every collection: binned.
    s.mHeap.Init(GlobalHeap::kTagData, s.mpBlock, s.mpBlock + kBytes, FixedRangeHeap::FreedBlocks::kBinned);
    gpHeap = &s.mHeap;
    return true;
}

void ScriptHeap::Destroy() {
    ScriptHeapState& s = State();
    if (!s.mpBlock)
        return;
    gpHeap = nullptr;
    GlobalHeap::Free(s.mpBlock);
    s.mpBlock = nullptr;
    s.mHeap.Init(GlobalHeap::kTagData, nullptr, nullptr);
}

bool ScriptHeap::IsCreated() {
    return State().mpBlock != nullptr;
}
void* ScriptHeap::Alloc(uint32_t bytes) {
    return gpHeap ? gpHeap->Alloc(bytes) : nullptr;
}
void* ScriptHeap::Memalign(uint32_t alignment, uint32_t bytes) {
    return gpHeap ? gpHeap->Memalign(alignment, bytes) : nullptr;
}
void* ScriptHeap::Realloc(void* p, uint32_t bytes) {
    return gpHeap ? gpHeap->Realloc(p, bytes) : nullptr;
}
void ScriptHeap::Free(void* p) {
    if (gpHeap)
        gpHeap->Free(p);
}
bool ScriptHeap::Contains(const void* p) {
    return gpHeap && gpHeap->Contains(p);
}
int ScriptHeap::GetUsedBytes() {
    return State().mHeap.GetUsedBytes();
}
uint32_t ScriptHeap::GetBlockSize(const void* p) {
    return State().mHeap.GetBlockSize(p);
}
float ScriptHeap::GetFillRatio() {
    // Asked before every script thread's resume: without its block the heap is empty.
    return gpHeap ? gpHeap->GetFillRatio() : 0.0f;
}
