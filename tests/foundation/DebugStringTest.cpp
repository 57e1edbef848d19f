// DebugString: buffers and objects on the global heap, never in the String arena.
#include "foundation/DebugString.h"
#include "foundation/GlobalHeap.h"
#include "foundation/StringArena.h"

#include <gtest/gtest.h>

#include <memory>

// A buffer released to the wrong allocator corrupts it: a long text must take global-heap bytes,
// leave the String arena alone, and give every byte back.
TEST(DebugString, BuffersAndObjectsComeFromTheGlobalHeap) {
    const int32_t heapBefore = GlobalHeap::GetUsedBytes();
    const uint32_t arenaBefore = StringArena::GetUsedBytes();
    {
        DebugString empty;
        EXPECT_TRUE(empty.empty());
        DebugString text(100, 'x');
        EXPECT_GT(GlobalHeap::GetUsedBytes(), heapBefore);
        EXPECT_EQ(StringArena::GetUsedBytes(), arenaBefore);
        text += text;
        EXPECT_EQ(text.size(), 200u);
        DebugString moved = std::move(text);
        EXPECT_EQ(moved.size(), 200u);

        std::unique_ptr<DebugString> made(new DebugString("a text long enough for a buffer of its own"));
        EXPECT_EQ(made->size(), 42u);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapBefore);
    EXPECT_EQ(StringArena::GetUsedBytes(), arenaBefore);
    FreeHeapString(nullptr);
}
