// SceneDrawLists: the draw items of one frame for one target (a scene, a viewport, a render texture, a
// shadow map, the overlay) in nine pass kinds. Items, their sorted arrays and everything they point to
// come from the renderer's frame heap and vanish with its reset at the end of the frame; the lists are
// reset before that and never free anything one by one.
//
//   SceneDrawItem* item = SceneDrawLists::NewItem();   // fill it, then
//   lists.AddItem(3, item);
//   lists.SortPasses(0x8);  lists.ExecutePasses(0x8);  lists.Reset();
//
// A pass mask has bit (1 << kind) for each kind; kinds run in ascending order. Main thread only.
#pragma once
#include <cstdint>

struct DrawItem;
struct SceneDrawItem;

class SceneDrawLists {
public:
    static constexpr int32_t kPassKindCount = 9;
    static constexpr uint32_t kAllPassKinds = (1u << kPassKindCount) - 1;
    // The frame heap's blocks are 16-byte aligned: items and arrays alike.
    static constexpr uint32_t kFrameHeapAlignment = 16;

    SceneDrawLists() = default;
    SceneDrawLists(const SceneDrawLists&) = delete;
    SceneDrawLists& operator=(const SceneDrawLists&) = delete;

    // A fresh item in the frame heap; null when the heap has no page to give.
    static SceneDrawItem* NewItem();
    // The same, its effect's part a copy of `base` (built once, not first defaulted and then overwritten).
    static SceneDrawItem* NewItem(const DrawItem& base);

    // Links the item in front of the kind's list. False (nothing added) for a kind outside 0..8 or null.
    bool AddItem(int32_t kind, SceneDrawItem* item);
    // The kind's items, sorted by key, into a frame-heap array ending with null; nothing when it is empty.
    void SortPass(int32_t kind);
    void SortPasses(uint32_t mask);
    // Every run of consecutive items that share an effect is drawn once per pass of that effect; items
    // without an effect are skipped. A kind with no items opens no profiler event.
    void ExecutePass(int32_t kind);
    void ExecutePasses(uint32_t mask);
    int32_t CountItems(uint32_t mask) const;
    int32_t GetCount(int32_t kind) const;
    // The sorted array of the kind (null-terminated); null before its first sort since the last reset.
    SceneDrawItem* const* GetSorted(int32_t kind) const;
    void Reset() { ResetPasses(kAllPassKinds); }
    void ResetPasses(uint32_t mask);

private:
    SceneDrawItem* mItems[kPassKindCount] = {};
    SceneDrawItem** mSorted[kPassKindCount] = {};
    int32_t mCount[kPassKindCount] = {};
    // Items the sorted array holds: an array older than the last AddItem is sorted again before use.
    int32_t mSortedCount[kPassKindCount] = {};
};
