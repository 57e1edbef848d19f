// SceneDrawItem: a draw item as the draw lists hold it: the effect's item with its 64-bit sort key, the
// effect variant that draws it and its link in a pass list; and the sort-key builders.
//
// Keys are compared as unsigned 64-bit integers, ascending. Bits 62-63 hold a blend class, bits 46-61
// the render layer clamped to the signed 16-bit range and offset by 32768. Keys that group by effect keep
// the effect's object id in bits 0-31; keys that order by distance keep a 24-bit depth in bits 22-45 and
// an order (0..1023) in bits 12-21. Distances are clamped to [0, 1000] (NaN: 0).
#pragma once
#include <cstdint>

#include "render/DrawItem.h"

class C3HlslEffect_D3D;

// 16-byte aligned: items live in the frame heap and the effect reads them with vector loads.
struct alignas(16) SceneDrawItem : DrawItem {
    SceneDrawItem() = default;
    // The effect's part a copy of `item`, the rest fresh.
    explicit SceneDrawItem(const DrawItem& item) : DrawItem(item) {}

    uint64_t mSortKey = 0;
    C3HlslEffect_D3D* mpEffect = nullptr; // none: the item is skipped when executed
    SceneDrawItem* mpNext = nullptr;

    // The layer field of the key, back in the signed range.
    int32_t GetSortLayer() const;
    void SetSortKeyOverlay(uint32_t blendClass, int32_t layer, int32_t order);
};

// Orders by class, then layer, then the effect's object id, so the items of one effect run together.
uint64_t MakeSortKeyGrouped(uint32_t blendClass, int32_t layer, uint32_t effectId);
// Depth pre-pass: items whose flag is false go after those whose flag is true; then layer and effect.
uint64_t MakeSortKeyPrepass(int32_t layer, bool flag, uint32_t effectId);
// Blended items: class, layer, then far to near, then order.
uint64_t MakeSortKeyBlended(uint32_t blendClass, int32_t layer, int32_t order, float distance);
// Overlay items follow every blended item of their class and layer: the blended key at distance 0.
uint64_t MakeSortKeyOverlay(uint32_t blendClass, int32_t layer, int32_t order);
// Near to far.
uint64_t MakeSortKeyDepth(float distance);
