// The sampler word's fixed layout, its default and its field operations.
#include "render/C3SamplerStateBlock.h"

#include "foundation/ScalarMath.h"

#include <bit>

namespace {

using FieldLayout = C3SamplerStateBlock::FieldLayout;

// Indexed by SamplerStateField, so the rows must stay in the enum's order. Each mask is already in
// place in the word, not relative to the shift, and no two masks overlap.
constexpr FieldLayout kLayout[kSamplerStateFieldCount] = {
    {0, 0xF}, {4, 0xF0}, {8, 0x100}, {9, 0x1E00}, {13, 0x2000},
};

bool IsValidField(int32_t field) {
    return field >= 0 && field < kSamplerStateFieldCount;
}

} // namespace

const C3SamplerStateBlock::FieldLayout& C3SamplerStateBlock::GetLayout(int32_t field) {
    // Shift 0 and mask 0 make an unknown field harmless to the callers: GetField reads 0 and
    // FieldMask yields an empty mask, which overrides nothing in Merge.
    static constexpr FieldLayout kNone{0, 0};
    return IsValidField(field) ? kLayout[field] : kNone;
}

C3SamplerStateBlock C3SamplerStateBlock::GetDefault() {
    C3SamplerStateBlock block;
    SetField(block, eSS_AddressU, eAddress_Wrap);
    SetField(block, eSS_AddressV, eAddress_Wrap);
    SetField(block, eSS_Filtered, 1);
    return block;
}

C3SamplerStateBlock C3SamplerStateBlock::FieldMask(int32_t field) {
    return C3SamplerStateBlock{GetLayout(field).mMask};
}

void C3SamplerStateBlock::SetField(C3SamplerStateBlock& block, int32_t field, uint32_t value) {
    if (!IsValidField(field))
        return;
    const FieldLayout& f = kLayout[field];
    // The mask is applied after the shift, so an oversized value loses its high bits instead of
    // spilling into the next field. Setting eSS_AddressV to 2 in 0x111 gives 0x121.
    block.mData = (block.mData & ~f.mMask) | ((value << f.mShift) & f.mMask);
}

uint32_t C3SamplerStateBlock::GetField(const C3SamplerStateBlock& block, int32_t field) {
    const FieldLayout& f = GetLayout(field);
    return (block.mData & f.mMask) >> f.mShift;
}

C3SamplerStateBlock C3SamplerStateBlock::Merge(const C3SamplerStateBlock& base,
                                               const C3SamplerStateBlock& override,
                                               const C3SamplerStateBlock& mask) {
    // Override bits outside the mask are ignored: base 0x111 with override 0x2000 and mask 0x2000
    // gives 0x2111.
    return C3SamplerStateBlock{(base.mData & ~mask.mData) | (override.mData & mask.mData)};
}

uint32_t C3SamplerStateBlock::LayoutHash(uint32_t hash) {
    // Only widths are fed, in table order.
    for (const FieldLayout& f : kLayout)
        Fnv1AddWord(hash, uint32_t(std::popcount(f.mMask)));
    return hash;
}
