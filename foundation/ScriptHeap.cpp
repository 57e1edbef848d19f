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

} // namespace

bool ScriptHeap::Create() {
    ScriptHeapState& s = State();
    if (s.mpBlock)
        return true;
    void* block = GlobalHeap::AllocTagged(GlobalHeap::kTagRegion, kBytes, 32);
    if (!block)
        return false;
    s.mpBlock = static_cast<uint8_t*>(block);
    s.mHeap.Init(GlobalHeap::kTagData, s.mpBlock, s.mpBlock + kBytes);
    return true;
}

void ScriptHeap::Destroy() {
    ScriptHeapState& s = State();
    if (!s.mpBlock)
        return;
    GlobalHeap::Free(s.mpBlock);
    s.mpBlock = nullptr;
    s.mHeap.Init(GlobalHeap::kTagData, nullptr, nullptr);
}

bool ScriptHeap::IsCreated() {
    return State().mpBlock != nullptr;
}
void* ScriptHeap::Alloc(uint32_t bytes) {
    return State().mHeap.Alloc(bytes);
}
void* ScriptHeap::Memalign(uint32_t alignment, uint32_t bytes) {
    return State().mHeap.Memalign(alignment, bytes);
}
void* ScriptHeap::Realloc(void* p, uint32_t bytes) {
    return State().mHeap.Realloc(p, bytes);
}
void ScriptHeap::Free(void* p) {
    State().mHeap.Free(p);
}
bool ScriptHeap::Contains(const void* p) {
    return State().mHeap.Contains(p);
}
int ScriptHeap::GetUsedBytes() {
    return State().mHeap.GetUsedBytes();
}
uint32_t ScriptHeap::GetBlockSize(const void* p) {
    return State().mHeap.GetBlockSize(p);
}
float ScriptHeap::GetFillRatio() {
    return State().mHeap.GetFillRatio();
}
