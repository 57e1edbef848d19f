// Draw lists: adding, sorting and executing the pass kinds of one frame.
#include "scene/SceneDrawLists.h"

#include "foundation/LinearHeap.h"
#include "foundation/Prefetch.h"
#include "render/RenderDevice.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "scene/SceneDrawItem.h"

#include <algorithm>

namespace {

// Profiler colours of the pass brackets and of each item.
constexpr int32_t kEventColorPass = 2;
constexpr int32_t kEventColorObject = 7;

bool ValidKind(int32_t kind) {
    return kind >= 0 && kind < SceneDrawLists::kPassKindCount;
}

// Hints for the items after the one at `index` of a null-terminated run: the fourth one's lines, the
// third one's block heads (its lines came a draw ago), the second one's blocks (their heads came a draw
// ago), so that each draw's reads arrive while the draws before it work. The blocks go two draws ahead:
// one draw runs too briefly to cover the fetch of the next one's palette rows (some thirty lines) once
// they have left the second-level cache.
void PrefetchItemsAhead(SceneDrawItem* const* items, int32_t index) {
    if (!items[index + 1])
        return;
    const SceneDrawItem* const second = items[index + 2];
    if (!second)
        return;
    if (const SceneDrawItem* const third = items[index + 3]) {
        if (const SceneDrawItem* const fourth = items[index + 4])
            PrefetchBytesForRead(fourth, sizeof(SceneDrawItem));
        PrefetchParameterBlockHeads(third->mBlocks);
    }
    PrefetchParameterBlocks(second->mBlocks);
}

// Up to this many items in a pass, the items and their blocks stay in the cache from building the lists
// to running them, and fetching them ahead only costs.
constexpr int32_t kMostItemsWithoutPrefetch = 96;

// The item at `index` of a null-terminated run; `ahead`: the items after it are fetched first.
void DrawOne(C3HlslEffect_D3D& effect, SceneDrawItem* const* items, int32_t index, bool ahead) {
    if (ahead)
        PrefetchItemsAhead(items, index);
    // A fixed name, in the device's UTF-16: straight to it, neither formatted nor converted per item.
    RenderDevice::BeginPerfEvent(kEventColorObject, u"Object");
    effect.Draw(*items[index]);
    RenderDevice::EndPerfEvent();
}

} // namespace

SceneDrawItem* SceneDrawLists::NewItem() {
    return LinearHeap::GetFrameRenderingHeap().New<SceneDrawItem>();
}

SceneDrawItem* SceneDrawLists::NewItem(const DrawItem& base) {
    return LinearHeap::GetFrameRenderingHeap().New<SceneDrawItem>(base);
}

bool SceneDrawLists::AddItem(int32_t kind, SceneDrawItem* item) {
    if (!ValidKind(kind) || !item)
        return false;
    item->mpNext = mItems[kind];
    mItems[kind] = item;
    ++mCount[kind];
    return true;
}

void SceneDrawLists::SortPass(int32_t kind) {
    if (!ValidKind(kind) || mCount[kind] == 0)
        return;
    const int32_t count = mCount[kind];
    void* const memory = LinearHeap::GetFrameRenderingHeap().Alloc(
        uint32_t(sizeof(SceneDrawItem*)) * uint32_t(count + 1), kFrameHeapAlignment);
    if (!memory)
        return;
    SceneDrawItem** const sorted = static_cast<SceneDrawItem**>(memory);
    // The list is newest first: filling from the back keeps the order of addition.
    int32_t slot = count;
    sorted[slot] = nullptr;
    for (SceneDrawItem* item = mItems[kind]; item && slot > 0; item = item->mpNext)
        sorted[--slot] = item;
    std::sort(sorted + slot, sorted + count,
              [](const SceneDrawItem* a, const SceneDrawItem* b) { return a->mSortKey < b->mSortKey; });
    mSorted[kind] = sorted + slot;
    mSortedCount[kind] = count;
}

void SceneDrawLists::SortPasses(uint32_t mask) {
    for (int32_t kind = 0; kind < kPassKindCount; ++kind)
        if (mask >> kind & 1u)
            SortPass(kind);
}

void SceneDrawLists::ExecutePass(int32_t kind) {
    if (!ValidKind(kind) || mCount[kind] == 0)
        return;
    if (!mSorted[kind] || mSortedCount[kind] != mCount[kind])
        SortPass(kind);
    SceneDrawItem* const* const items = mSorted[kind];
    if (!items)
        return;
    BeginRenderEvent(kEventColorPass, "Render Pass %d", kind);
    const bool ahead = mCount[kind] > kMostItemsWithoutPrefetch;
    C3HlslEffect_D3D* current = nullptr;
    int32_t runStart = 0;
    int32_t pass = 0;
    int32_t passCount = 0;
    int32_t read = 0;
    for (;;) {
        const SceneDrawItem* item = items[read++];
        C3HlslEffect_D3D* const effect = item ? item->mpEffect : nullptr;
        if (item && effect == current) {
            if (current)
                DrawOne(*current, items, read - 1, ahead);
            continue;
        }
        if (current) {
            current->EndPass();
            // The next pass binds every block again.
            ResetParameterGroupCache();
            if (++pass < passCount) {
                current->BeginPass(pass);
                read = runStart;
                DrawOne(*current, items, read++, ahead);
                continue;
            }
        }
        if (!item)
            break;
        if (effect) {
            runStart = read - 1;
            pass = 0;
            passCount = effect->GetPassCount();
            effect->BeginPass(0);
            DrawOne(*effect, items, read - 1, ahead);
        }
        current = effect;
    }
    RenderDevice::ApplyRenderStates(C3RenderStateBlock::GetDefault());
    RenderDevice::EndPerfEvent();
}

void SceneDrawLists::ExecutePasses(uint32_t mask) {
    for (int32_t kind = 0; kind < kPassKindCount; ++kind)
        if (mask >> kind & 1u)
            ExecutePass(kind);
}

int32_t SceneDrawLists::CountItems(uint32_t mask) const {
    int32_t total = 0;
    for (int32_t kind = 0; kind < kPassKindCount; ++kind)
        if (mask >> kind & 1u)
            total += mCount[kind];
    return total;
}

int32_t SceneDrawLists::GetCount(int32_t kind) const {
    return ValidKind(kind) ? mCount[kind] : 0;
}

SceneDrawItem* const* SceneDrawLists::GetSorted(int32_t kind) const {
    return ValidKind(kind) ? mSorted[kind] : nullptr;
}

void SceneDrawLists::ResetPasses(uint32_t mask) {
    for (int32_t kind = 0; kind < kPassKindCount; ++kind) {
        if (!(mask >> kind & 1u))
            continue;
        mItems[kind] = nullptr;
        mSorted[kind] = nullptr;
        mCount[kind] = 0;
        mSortedCount[kind] = 0;
    }
}
