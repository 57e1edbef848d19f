// The render-state block's layout packed from the field widths, its default, and its field operations.
#include "render/C3RenderStateBlock.h"

#include "foundation/ScalarMath.h"

#include <array>

namespace {

using FieldLayout = C3RenderStateBlock::FieldLayout;
using Layout = std::array<FieldLayout, kRenderStateFieldCount>;

// Packs the state fields into three words at compile time, then reads, writes and merges them by
// mask. PackLayout turns the width table into kLayout, and the field operations take word, shift
// and mask from there, so a changed width moves the fields for all of them at once. The public
// field calls check the field number first; PackField does not and relies on its callers. Presets
// rewrite the alpha-test and blending fields, which AlphaSortBit reads back for sorting.
constexpr uint32_t kWordBits = 32;
// The sort-key bit of a draw that the draw lists must sort as transparent.
constexpr uint32_t kAlphaSortBit = 0x800;
// The alpha-test references of the presets: GREATER 127, and LESS 128 for the inverse test.
constexpr uint32_t kPresetAlphaReference = 127;
// Together the two tests split the alpha range with no overlap: 127 passes LESS 128, and 128
// passes GREATER 127.
constexpr uint32_t kPresetInverseAlphaReference = 128;

constexpr uint32_t OnesOfWidth(uint32_t width) {
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width is handled apart. A
    // width of 3 gives 8 - 1 = 7.
    return width >= kWordBits ? ~0u : (1u << width) - 1u;
}

// Fields go in order from bit 0 of word 0; one that would cross bit 32 starts the next word.
constexpr Layout PackLayout() {
    Layout layout{};
    uint32_t word = 0;
    uint32_t shift = 0;
    for (int32_t field = 0; field < kRenderStateFieldCount; ++field) {
        const uint32_t width = kRenderStateWidths[field];
        if (shift + width > kWordBits) {
            ++word;
            shift = 0;
        }
        // The alpha reference, field 8, follows 13 bits of earlier fields: word 0, shift 13, mask
        // 0xFF << 13 = 0x1FE000.
        layout[field] = FieldLayout{word, shift, OnesOfWidth(width) << shift};
        shift += width;
    }
    return layout;
}

constexpr Layout kLayout = PackLayout();
// The word number does not fall from one field to the next, so testing the last field covers them
// all.
static_assert(kLayout[kRenderStateFieldCount - 1].mWord < kRenderStateWords, "the fields fit three words");
// Shift 29 after field 11 leaves no room for a width of 4; shift 30 after field 21 none for 3.
static_assert(kLayout[eRS_DestFactor].mWord == 1 && kLayout[eRS_DestFactor].mShift == 0);
static_assert(kLayout[eRS_StencilCompare].mWord == 2 && kLayout[eRS_StencilCompare].mShift == 0);
static_assert(kLayout[eRS_DepthBounds].mShift == 29);

constexpr void PackField(C3RenderStateBlock& block, int32_t field, uint32_t value) {
    const FieldLayout& f = kLayout[field];
    // The shifted value is masked too: 9 in the three-bit depth compare, at shift 3, becomes 0x48
    // & 0x38 = 0x08, which reads back as 1, and the cull mode beside it is untouched.
    block.mData[f.mWord] = (block.mData[f.mWord] & ~f.mMask) | ((value << f.mShift) & f.mMask);
}

// The five fields give word 0 = 0x18 | 0x40 | 0x02000000 = 0x02000058 and word 1 = 0xF0; word 2
// stays 0.
constexpr C3RenderStateBlock MakeDefault() {
    C3RenderStateBlock block;
    PackField(block, eRS_DepthCompare, eCompare_LessEqual);
    PackField(block, eRS_CullMode, eCull_CW);
    PackField(block, eRS_SourceFactor, eBlend_One);
    PackField(block, eRS_DestFactor, eBlend_Zero);
    PackField(block, eRS_ColorWriteMask, kColorWriteAll);
    return block;
}

constexpr C3RenderStateBlock kDefault = MakeDefault();

bool IsValidField(int32_t field) {
    return field >= 0 && field < kRenderStateFieldCount;
}

bool IsSourceAlpha(uint32_t factor) {
    return factor == eBlend_SrcAlpha || factor == eBlend_InvSrcAlpha;
}

// Blending on with one operation and two factors.
void SetBlend(C3RenderStateBlock& block, uint32_t op, uint32_t source, uint32_t dest) {
    PackField(block, eRS_Blending, 1);
    PackField(block, eRS_BlendOp, op);
    PackField(block, eRS_SourceFactor, source);
    PackField(block, eRS_DestFactor, dest);
}

void SetAlphaTest(C3RenderStateBlock& block, uint32_t compare, uint32_t reference) {
    PackField(block, eRS_AlphaTest, 1);
    PackField(block, eRS_AlphaCompare, compare);
    PackField(block, eRS_AlphaReference, reference);
}

} // namespace

const C3RenderStateBlock::FieldLayout& C3RenderStateBlock::GetLayout(int32_t field) {
    static constexpr FieldLayout kNone{0, 0, 0};
    return IsValidField(field) ? kLayout[field] : kNone;
}

const C3RenderStateBlock& C3RenderStateBlock::GetDefault() {
    return kDefault;
}

C3RenderStateBlock C3RenderStateBlock::FieldMask(int32_t field) {
    C3RenderStateBlock mask;
    if (IsValidField(field))
        mask.mData[kLayout[field].mWord] = kLayout[field].mMask;
    return mask;
}

void C3RenderStateBlock::SetField(C3RenderStateBlock& block, int32_t field, uint32_t value) {
    if (IsValidField(field))
        PackField(block, field, value);
}

uint32_t C3RenderStateBlock::GetField(const C3RenderStateBlock& block, int32_t field) {
    if (!IsValidField(field))
        return 0;
    const FieldLayout& f = kLayout[field];
    return (block.mData[f.mWord] & f.mMask) >> f.mShift;
}

// With the depth-compare mask 0x38, base 0x58 and override 0x20 give 0x40 | 0x20 = 0x60: GREATER
// replaces LESSEQUAL and the cull mode stays CW.
C3RenderStateBlock C3RenderStateBlock::Merge(const C3RenderStateBlock& base,
                                             const C3RenderStateBlock& override,
                                             const C3RenderStateBlock& mask) {
    C3RenderStateBlock merged;
    for (int32_t w = 0; w < kRenderStateWords; ++w)
        merged.mData[w] = (base.mData[w] & ~mask.mData[w]) | (override.mData[w] & mask.mData[w]);
    return merged;
}

void C3RenderStateBlock::SetPreset(C3RenderStateBlock& block, int32_t kind) {
    // Both switches go off first, so a preset leaves neither on from the one before. Factors keep
    // their old values: additive followed by opaque leaves the destination factor at ONE, so the
    // block compares unequal to the default.
    PackField(block, eRS_AlphaTest, 0);
    PackField(block, eRS_Blending, 0);
    switch (kind) {
    case eRSPreset_AlphaBlend:
        SetBlend(block, eBlendOp_Add, eBlend_SrcAlpha, eBlend_InvSrcAlpha);
        break;
    case eRSPreset_AlphaBlendTest:
        SetBlend(block, eBlendOp_Add, eBlend_SrcAlpha, eBlend_InvSrcAlpha);
        SetAlphaTest(block, eCompare_Greater, kPresetAlphaReference);
        break;
    case eRSPreset_AlphaTest:
        SetAlphaTest(block, eCompare_Greater, kPresetAlphaReference);
        break;
    case eRSPreset_AlphaTestInverse:
        SetAlphaTest(block, eCompare_Less, kPresetInverseAlphaReference);
        break;
    case eRSPreset_Additive:
        SetBlend(block, eBlendOp_Add, eBlend_One, eBlend_One);
        break;
    case eRSPreset_Multiply:
        SetBlend(block, eBlendOp_Add, eBlend_DestColor, eBlend_Zero);
        break;
    case eRSPreset_InverseMultiply:
        SetBlend(block, eBlendOp_Add, eBlend_Zero, eBlend_InvSrcColor);
        break;
    case eRSPreset_AlphaAdditive:
        SetBlend(block, eBlendOp_Add, eBlend_SrcAlpha, eBlend_One);
        break;
    case eRSPreset_AlphaReverseSubtract:
        SetBlend(block, eBlendOp_RevSubtract, eBlend_SrcAlpha, eBlend_One);
        break;
    default:
        break;
    }
}

int32_t C3RenderStateBlock::EffectivePreset(int32_t kind, bool flagA, bool flagB) {
    const bool either = flagA || flagB;
    if (kind < -1)
        return kind;
    // ONE, ONE ignores the source alpha; the replacement scales the source colour by it.
    if (kind == eRSPreset_Additive)
        return either ? eRSPreset_AlphaAdditive : kind;
    if (kind == -1 || kind == eRSPreset_Opaque)
        return either ? eRSPreset_AlphaBlend : eRSPreset_Opaque;
    return kind;
}

uint32_t C3RenderStateBlock::AlphaSortBit(const C3RenderStateBlock& block) {
    if (GetField(block, eRS_AlphaTest))
        return kAlphaSortBit;
    if (!GetField(block, eRS_Blending))
        return 0;
    // The alpha factors count even when separate alpha blending is off. Additive on a default
    // block gives 0, since no factor is a source alpha; alpha-additive gives 0x800 through its
    // source factor.
    for (int32_t factor : {eRS_SourceFactor, eRS_DestFactor, eRS_AlphaSourceFactor, eRS_AlphaDestFactor})
        if (IsSourceAlpha(GetField(block, factor)))
            return kAlphaSortBit;
    return 0;
}

// The layout follows from the widths and their order alone, so hashing those identifies it;
// renaming a field leaves the hash as it is.
uint32_t C3RenderStateBlock::LayoutHash(uint32_t hash) {
    for (uint32_t width : kRenderStateWidths)
        Fnv1AddWord(hash, width);
    return hash;
}
