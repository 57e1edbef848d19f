// The sort-key builders of draw items.
#include "scene/SceneDrawItem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kClassShift = 62;
constexpr uint32_t kClassMask = 0x3;
constexpr int kLayerShift = 46;
constexpr int32_t kLayerOffset = 32768;
constexpr int kDepthShift = 22;
constexpr int kOrderShift = 12;
constexpr int32_t kMaxOrder = 1023;
constexpr uint32_t kDepthMax = 0xFFFFFF;
// This is 2^24 - 1, which a float holds exactly, so a unit depth of 1.0 becomes 0xFFFFFF and stays
// inside the 24-bit field.
constexpr float kDepthScale = 16777215.0f;
// Distances past this are all "farthest".
constexpr float kMaxDistance = 1000.0f;
constexpr float kDistanceToUnit = 0.001f;
// Pre-pass keys carry no blend class, so the top bit of that field is free to split them.
constexpr uint64_t kPrepassLateBit = uint64_t(1) << 63;

uint64_t LayerField(int32_t layer) {
    // The offset makes negative layers sort first in an unsigned compare: -1 becomes 32767, 0
    // becomes 32768. Clamping first keeps the sum within 16 bits, clear of the class bits.
    return uint64_t(std::clamp(layer, -32768, 32767) + kLayerOffset) << kLayerShift;
}
uint64_t ClassField(uint32_t blendClass) {
    return uint64_t(blendClass & kClassMask) << kClassShift;
}
uint64_t OrderField(int32_t order) {
    return uint64_t(std::clamp(order, 0, kMaxOrder)) << kOrderShift;
}
float ClampDistance(float distance) {
    // NaN fails both comparisons and ends at 0.
    return distance > 0.0f ? std::min(distance, kMaxDistance) : 0.0f;
}

} // namespace

int32_t SceneDrawItem::GetSortLayer() const {
    // Returns the clamped layer: a key built with 40000 reads back as 32767.
    return int32_t((mSortKey >> kLayerShift) & 0xFFFF) - kLayerOffset;
}

void SceneDrawItem::SetSortKeyOverlay(uint32_t blendClass, int32_t layer, int32_t order) {
    mSortKey = MakeSortKeyOverlay(blendClass, layer, order);
}

uint64_t MakeSortKeyGrouped(uint32_t blendClass, int32_t layer, uint32_t effectId) {
    return ClassField(blendClass) | LayerField(layer) | effectId;
}

uint64_t MakeSortKeyPrepass(int32_t layer, bool flag, uint32_t effectId) {
    return (flag ? 0 : kPrepassLateBit) | LayerField(layer) | effectId;
}

uint64_t MakeSortKeyBlended(uint32_t blendClass, int32_t layer, int32_t order, float distance) {
    const float d = ClampDistance(distance);
    // Inverted so that far items get the smaller keys: distance 1000 gives 0, 500 gives 0x7FFFFF
    // and 0 gives 0xFFFFFF.
    const uint32_t depth = uint32_t((1.0f - d * kDistanceToUnit) * kDepthScale);
    return ClassField(blendClass) | LayerField(layer) | uint64_t(depth & kDepthMax) << kDepthShift |
           OrderField(order);
}

uint64_t MakeSortKeyOverlay(uint32_t blendClass, int32_t layer, int32_t order) {
    return ClassField(blendClass) | LayerField(layer) | uint64_t(kDepthMax) << kDepthShift |
           OrderField(order);
}

uint64_t MakeSortKeyDepth(float distance) {
    const float d = ClampDistance(distance);
    // Not inverted, unlike the blended key, and without class, layer or order: distance alone
    // decides, and equal depths tie.
    return uint64_t(uint32_t(d * kDistanceToUnit * kDepthScale) & kDepthMax) << kDepthShift;
}
