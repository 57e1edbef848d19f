// Memory categories and the library allocation hooks.
#include "foundation/GlobalHeap.h"
#include "foundation/LibraryHeap.h"
#include "foundation/MemoryCategory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// An off-by-one in the table shifts every name.
TEST(MemoryCategory, Names) {
    struct Case {
        int value;
        const char* name;
    };
    const Case cases[] = {
        {-2, "Unknown alloc type"},
        {-1, "eErrorAlloc"},
        {0, "eLuaAlloc"},
        {7, "eStringAlloc"},
        {10, "eAudio"},
        {13, "eDlgAlloc"},
        {21, "eOverhead"},
        {22, "Unknown alloc type"},
        {1000, "Unknown alloc type"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(MemoryCategory::GetName(c.value)), c.name) << c.value;
}

// zlib asks for items x size; a product beyond 32 bits must fail rather than wrap to a small block.
TEST(LibraryHeap, ZlibCallbacks) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    void* p = ZlibHeapAlloc(nullptr, 100, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(GlobalHeap::GetBlockSize(p), 1200u);
    std::memset(p, 1, 1200);
    ZlibHeapFree(nullptr, p);
    ZlibHeapFree(nullptr, nullptr);
    EXPECT_EQ(ZlibHeapAlloc(nullptr, 0x10000, 0x10001), nullptr);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

// Without hooks the codec still gets zeroed memory; with the engine's hooks it gets cleared, 32-aligned
// global-heap blocks and a refused reallocation.
TEST(LibraryHeap, SpeexHooks) {
    SetSpeexAllocHooks(nullptr);
    SetSpeexReallocHooks(nullptr);
    SetSpeexFreeHooks(nullptr);
    uint8_t* plain = static_cast<uint8_t*>(SpeexHookedAlloc(256));
    ASSERT_NE(plain, nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(plain[i], 0);
    SpeexHookedFree(plain);

    const int32_t start = GlobalHeap::GetUsedBytes();
    InstallEngineSpeexHooks();
    uint8_t* p = static_cast<uint8_t*>(SpeexHookedAlloc(300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_EQ(GlobalHeap::GetBlockAlignment(p), 32u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(SpeexHookedRealloc(p, 600), nullptr);
    SpeexHookedFree(p);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
    SetSpeexAllocHooks(nullptr);
    SetSpeexReallocHooks(nullptr);
    SetSpeexFreeHooks(nullptr);
}
