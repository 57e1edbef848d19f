// Size-class pools: the pool table, built right after the global heap, and the look-up by name.
#include "foundation/SizeClassPool.h"

#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/PoolPageMap.h"

#include <cstring>
#include <new>

// The pools are built in this order and released at exit in reverse. Typed pools keep their listed
// element size until their class exists; from then on the element size is the class's size on this
// platform (PoolElementSizes.h), and the class asserts that it fits.

namespace {

struct PoolRow {
    const char* mName;
    int mElementSize;
    int mFirstChunk;
    int mGrowthChunk;
    int mHeapTag;
    bool mbSizeList;
};

constexpr PoolRow kPoolRows[] = {
    {"Block8", 8, 256, 128, -2, true},
    {"Block12", 12, 24576, 4096, -2, true},
    {"Block16", 16, 8192, 2048, -2, true},
    {"Block20", 20, 4096, 1024, -2, true},
    {"Block32", 32, 4096, 1024, -2, true},
    {"Block56", 56, 4096, 1024, -2, true},
    {"Block96", 96, 512, 512, -2, true},
    {"Block192", 192, 512, 512, -2, true},
    {"Block384", 384, 512, 512, -2, true},
    {"Block768", 768, 32, 16, -2, true},
    {"FunctionBase", kFunctionBasePoolElementBytes, 32768, 8192, -2, false},
    {"Agent", kAgentPoolElementBytes, 1024, 256, -3, false},
    {"AnimationMixerBase", kAnimationMixerBasePoolElementBytes, 4096, 1024, -3, false},
    {"AnimationMixerValueInfo", kAnimationMixerValueInfoPoolElementBytes, 6144, 2048, -2, false},
    {"HandleObjectInfo", kHandleObjectInfoPoolElementBytes, 8192, 1024, -2, false},
    {"LightInstance", kLightInstancePoolElementBytes, 32, 64, -3, false},
    {"LUAFunction", kLUAFunctionPoolElementBytes, 512, 32, -2, false},
    {"LUAPropertyKeyCallback", kLUAPropertyKeyCallbackPoolElementBytes, 1024, 1024, -2, false},
    {"PlaybackController", kPlaybackControllerPoolElementBytes, 1024, 512, -2, false},
    {"PropertySet", kPropertySetPoolElementBytes, 6144, 2048, -2, false},
    {"PropertySet::KeyInfo", kPropertyKeyInfoPoolElementBytes, 32768, 4096, -2, false},
    {"PropertySet::KeyCallbacks", kPropertyKeyCallbacksPoolElementBytes, 32768, 4096, -2, false},
    {"RenderObject_Mesh", kRenderObjectMeshPoolElementBytes, 1024, 64, -2, false},
    {"ScriptObject", kScriptObjectPoolElementBytes, 8192, 2048, -2, false},
    {"Selectable", kSelectablePoolElementBytes, 1024, 128, -2, false},
    {"NavCam", kNavCamPoolElementBytes, 64, 32, -2, false},
    {"Node", kNodePoolElementBytes, 2048, 512, -3, false},
    {"LightGroup", 96, 128, 32, -2, false},
    {"C3VertexSampleDataBase", kC3VertexSampleDataBasePoolElementBytes, 512, 512, -2, false},
    {"WeakPointerSlot", kWeakPointerSlotPoolElementBytes, 512, 256, -2, false},
};
constexpr int kPoolCount = static_cast<int>(sizeof(kPoolRows) / sizeof(kPoolRows[0]));
static_assert(kPoolCount == 30, "the pool table has 30 rows");

static_assert(kPoolCount == SizeClassPool::kTablePoolCount, "the table's row count");

// The table's pools live in static storage that the run-time never destroys; each pool's exit function
// is its ReleaseAtExit, registered as the pool is built (EngineStatics.h gives the order). The pools
// never go, so a thread's cache can never outlive its pool.
struct PoolTableStorage {
    alignas(SizeClassPool) unsigned char mPools[kPoolCount][sizeof(SizeClassPool)];
    EngineExitRecord mExits[kPoolCount];
};
constinit PoolTableStorage gTable{};

SizeClassPool& StoredPool(int index) {
    return *std::launder(reinterpret_cast<SizeClassPool*>(gTable.mPools[index]));
}

void ReleasePoolAtExit(void* pool) {
    static_cast<SizeClassPool*>(pool)->ReleaseAtExit();
}

} // namespace

bool SizeClassPool::BuildTable() {
    // The heap's exit function goes on the exit list ahead of the pools'.
    GlobalHeap::EnsureCreated();
    for (int i = 0; i < kPoolCount; ++i) {
        const PoolRow& row = kPoolRows[i];
        // Page-aligned chunks never share a page with another chunk, so the page map vouches for every
        // block a thread cache takes back (at most a page of alignment slack per chunk; chunks under two
        // pages keep the ordinary alignment).
        SizeClassPool* const pool = ::new (static_cast<void*>(gTable.mPools[i]))
            SizeClassPool(row.mbSizeList, row.mName, row.mElementSize, row.mFirstChunk, row.mGrowthChunk,
                          row.mHeapTag, pool_page_map::kChunkAlignment);
        pool->EnableThreadCaches(i);
        gTable.mExits[i] = EngineExitRecord{&ReleasePoolAtExit, pool, row.mName, nullptr};
        RegisterEngineExit(&gTable.mExits[i]);
    }
    return true;
}

SizeClassPool* SizeClassPool::TablePool(int index) {
    [[maybe_unused]] static const bool built = BuildTable();
    return &StoredPool(index);
}

namespace {

struct PoolStartup {
    PoolStartup() { SizeClassPool::FindForSize(0); }
};
// Right after the global heap, ahead of every other engine static; so destroyed after them.
PoolStartup gPoolStartup __attribute__((init_priority(102)));

} // namespace

SizeClassPool* SizeClassPool::FindByName(const char* name) {
    if (!name)
        return nullptr;
    for (int i = 0; i < kPoolCount; ++i)
        if (std::strcmp(kPoolRows[i].mName, name) == 0)
            return TablePool(i);
    return nullptr;
}
