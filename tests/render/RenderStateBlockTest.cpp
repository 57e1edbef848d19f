// Render-state and sampler-state blocks: the packed layout, the defaults, field masking, merging under a
// mask, the blending presets, the preset a mesh uses, the transparent sort bit and the layout hash.
#include "render/C3RenderStateBlock.h"
#include "render/C3SamplerStateBlock.h"

#include <gtest/gtest.h>

namespace {

// Every field's word and shift as the widths pack them; fields 12 and 22 start new words because the
// running shifts 29 and 30 leave no room for widths 4 and 3.
TEST(C3RenderStateBlock, Layout) {
    struct Case {
        uint32_t word, shift;
    };
    const Case cases[kRenderStateFieldCount] = {
        {0, 0},  {0, 1},  {0, 2}, {0, 3}, {0, 6},  {0, 8},  {0, 9},  {0, 10}, {0, 13}, {0, 21},
        {0, 22}, {0, 25}, {1, 0}, {1, 4}, {1, 8},  {1, 9},  {1, 12}, {1, 16}, {1, 20}, {1, 21},
        {1, 24}, {1, 27}, {2, 0}, {2, 3}, {2, 11}, {2, 19}, {2, 27}, {2, 29},
    };
    C3RenderStateBlock all;
    for (int32_t field = 0; field < kRenderStateFieldCount; ++field) {
        const C3RenderStateBlock::FieldLayout& f = C3RenderStateBlock::GetLayout(field);
        EXPECT_EQ(f.mWord, cases[field].word) << field;
        EXPECT_EQ(f.mShift, cases[field].shift) << field;
        EXPECT_EQ(f.mMask, ((1u << kRenderStateWidths[field]) - 1u) << cases[field].shift) << field;
        C3RenderStateBlock::SetField(all, field, ~0u);
    }
    // The bits no field owns stay 0 even with every field at its maximum.
    EXPECT_EQ(all.mData[0], 0x1FFFFFFFu);
    EXPECT_EQ(all.mData[1], 0x3FFFFFFFu);
    EXPECT_EQ(all.mData[2], 0x3FFFFFFFu);
}

// The default: depth compare LESSEQUAL, cull CW, ONE/ZERO, all colour channels written; all else 0.
TEST(C3RenderStateBlock, DefaultBlock) {
    const C3RenderStateBlock& d = C3RenderStateBlock::GetDefault();
    EXPECT_EQ(d.mData[0], (3u << 3) | (1u << 6) | (1u << 25));
    EXPECT_EQ(d.mData[1], 0xFu << 4);
    EXPECT_EQ(d.mData[2], 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(d, eRS_DepthCompare), uint32_t(eCompare_LessEqual));
    EXPECT_EQ(C3RenderStateBlock::GetField(d, eRS_ColorWriteMask), kColorWriteAll);
}

// An oversized value stays inside its field: the neighbours keep their values. An unknown field number
// neither writes nor reads anything.
TEST(C3RenderStateBlock, SetFieldMasksTheValue) {
    C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetField(b, eRS_CullMode, 0x7);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_CullMode), 3u);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_FlipCulling), 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_DepthCompare), uint32_t(eCompare_LessEqual));
    C3RenderStateBlock::SetField(b, eRS_StencilReference, 0x1FF);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_StencilReference), 0xFFu);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_StencilReadMask), 0u);

    const C3RenderStateBlock before = b;
    C3RenderStateBlock::SetField(b, kRenderStateFieldCount, 1);
    C3RenderStateBlock::SetField(b, -1, 1);
    EXPECT_EQ(b, before);
    EXPECT_EQ(C3RenderStateBlock::GetField(b, kRenderStateFieldCount), 0u);
}

// Merge takes the masked fields from the override and everything else from the base, in every word.
TEST(C3RenderStateBlock, MergeUnderMask) {
    const C3RenderStateBlock base = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock override;
    C3RenderStateBlock::SetField(override, eRS_CullMode, eCull_None);
    C3RenderStateBlock::SetField(override, eRS_DestFactor, eBlend_InvSrcAlpha);
    C3RenderStateBlock::SetField(override, eRS_StencilReference, 0x42);
    C3RenderStateBlock mask = C3RenderStateBlock::FieldMask(eRS_CullMode);
    const C3RenderStateBlock stencilMask = C3RenderStateBlock::FieldMask(eRS_StencilReference);
    mask.mData[2] |= stencilMask.mData[2];

    const C3RenderStateBlock merged = C3RenderStateBlock::Merge(base, override, mask);
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_CullMode), uint32_t(eCull_None));
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_StencilReference), 0x42u);
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_DestFactor), uint32_t(eBlend_Zero)) << "not masked";
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_DepthCompare), uint32_t(eCompare_LessEqual));
}

// Each preset sets its blending and alpha-test fields and leaves the others as they were.
TEST(C3RenderStateBlock, Presets) {
    // A start where every field a preset may leave alone has a value no preset writes.
    C3RenderStateBlock start = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetField(start, eRS_AlphaTest, 1);
    C3RenderStateBlock::SetField(start, eRS_Blending, 1);
    C3RenderStateBlock::SetField(start, eRS_BlendOp, eBlendOp_Max);
    C3RenderStateBlock::SetField(start, eRS_SourceFactor, eBlend_DestAlpha);
    C3RenderStateBlock::SetField(start, eRS_DestFactor, eBlend_InvDestAlpha);
    C3RenderStateBlock::SetField(start, eRS_AlphaCompare, eCompare_Equal);
    C3RenderStateBlock::SetField(start, eRS_AlphaReference, 50);
    constexpr uint32_t kSame = 99;
    struct Case {
        int32_t kind;
        uint32_t alphaTest, blending, op, source, dest, compare, reference;
    };
    const Case cases[] = {
        {1, 0, 1, eBlendOp_Add, eBlend_SrcAlpha, eBlend_InvSrcAlpha, kSame, kSame},
        {2, 1, 1, eBlendOp_Add, eBlend_SrcAlpha, eBlend_InvSrcAlpha, eCompare_Greater, 127},
        {3, 1, 0, kSame, kSame, kSame, eCompare_Greater, 127},
        {4, 1, 0, kSame, kSame, kSame, eCompare_Less, 128},
        {5, 0, 1, eBlendOp_Add, eBlend_One, eBlend_One, kSame, kSame},
        {6, 0, 1, eBlendOp_Add, eBlend_DestColor, eBlend_Zero, kSame, kSame},
        {7, 0, 1, eBlendOp_Add, eBlend_Zero, eBlend_InvSrcColor, kSame, kSame},
        {8, 0, 1, eBlendOp_Add, eBlend_SrcAlpha, eBlend_One, kSame, kSame},
        {9, 0, 1, eBlendOp_RevSubtract, eBlend_SrcAlpha, eBlend_One, kSame, kSame},
        {0, 0, 0, kSame, kSame, kSame, kSame, kSame},
        {10, 0, 0, kSame, kSame, kSame, kSame, kSame},
        {-1, 0, 0, kSame, kSame, kSame, kSame, kSame},
    };
    const auto expect = [&](uint32_t wanted, int32_t field) {
        return wanted == kSame ? C3RenderStateBlock::GetField(start, field) : wanted;
    };
    for (const Case& c : cases) {
        C3RenderStateBlock b = start;
        C3RenderStateBlock::SetPreset(b, c.kind);
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_AlphaTest), c.alphaTest) << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_Blending), c.blending) << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_BlendOp), expect(c.op, eRS_BlendOp)) << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_SourceFactor), expect(c.source, eRS_SourceFactor))
            << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_DestFactor), expect(c.dest, eRS_DestFactor)) << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_AlphaCompare), expect(c.compare, eRS_AlphaCompare))
            << c.kind;
        EXPECT_EQ(C3RenderStateBlock::GetField(b, eRS_AlphaReference),
                  expect(c.reference, eRS_AlphaReference))
            << c.kind;
        EXPECT_EQ(b.mData[2], start.mData[2]) << c.kind;
    }
}

// The preset a mesh uses from its own kind and its two transparency flags.
TEST(C3RenderStateBlock, EffectivePreset) {
    struct Case {
        int32_t kind;
        bool a, b;
        int32_t result;
    };
    const Case cases[] = {
        {-2, true, true, -2}, {-5, false, false, -5}, {5, true, false, 8},  {5, false, true, 8},
        {5, false, false, 5}, {-1, false, false, 0},  {-1, true, false, 1}, {0, false, true, 1},
        {0, false, false, 0}, {3, true, true, 3},     {9, true, false, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C3RenderStateBlock::EffectivePreset(c.kind, c.a, c.b), c.result)
            << c.kind << " " << c.a << " " << c.b;
}

// Alpha test, or blending with a source-alpha factor on either side, sorts a draw as transparent;
// additive blending and factors that are set while blending is off do not.
TEST(C3RenderStateBlock, AlphaSortBit) {
    struct Case {
        const char* what;
        uint32_t alphaTest, blending;
        int32_t factorField;
        uint32_t factor;
        uint32_t bit;
    };
    const Case cases[] = {
        {"alpha test", 1, 0, eRS_SourceFactor, eBlend_One, 0x800},
        {"additive", 0, 1, eRS_SourceFactor, eBlend_One, 0},
        {"source alpha", 0, 1, eRS_SourceFactor, eBlend_SrcAlpha, 0x800},
        {"inverse source alpha as destination", 0, 1, eRS_DestFactor, eBlend_InvSrcAlpha, 0x800},
        {"alpha source factor", 0, 1, eRS_AlphaSourceFactor, eBlend_SrcAlpha, 0x800},
        {"alpha destination factor", 0, 1, eRS_AlphaDestFactor, eBlend_InvSrcAlpha, 0x800},
        {"blending off", 0, 0, eRS_SourceFactor, eBlend_SrcAlpha, 0},
        {"destination alpha", 0, 1, eRS_SourceFactor, eBlend_DestAlpha, 0},
    };
    for (const Case& c : cases) {
        C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock::SetField(b, eRS_AlphaTest, c.alphaTest);
        C3RenderStateBlock::SetField(b, eRS_Blending, c.blending);
        C3RenderStateBlock::SetField(b, eRS_SourceFactor, eBlend_One);
        C3RenderStateBlock::SetField(b, eRS_DestFactor, eBlend_One);
        C3RenderStateBlock::SetField(b, c.factorField, c.factor);
        EXPECT_EQ(C3RenderStateBlock::AlphaSortBit(b), c.bit) << c.what;
    }
}

// FNV-1 over 32-bit words, most significant byte first: multiply, then XOR.
uint32_t HashWords(uint32_t hash, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            hash = (hash * 16777619u) ^ ((word >> shift) & 0xFFu);
    return hash;
}

// The layout hashes continue a hash over the field widths: a layout of other widths hashes otherwise.
TEST(StateBlockLayouts, LayoutHashes) {
    const uint32_t start = 0x811C9DC5u;
    EXPECT_EQ(C3RenderStateBlock::LayoutHash(start),
              HashWords(start, {1, 1, 1, 3, 2, 1, 1, 3, 8, 1, 3, 4, 4, 4,
                                1, 3, 4, 4, 1, 3, 3, 3, 3, 8, 8, 8, 2, 1}));
    EXPECT_EQ(C3SamplerStateBlock::LayoutHash(start), HashWords(start, {4, 4, 1, 4, 1}));
    EXPECT_NE(C3RenderStateBlock::LayoutHash(1), C3RenderStateBlock::LayoutHash(2));
}

// The sampler word: its fixed fields, its default (U and V wrap, filtered) and merging under a mask.
TEST(C3SamplerStateBlock, FieldsDefaultAndMerge) {
    struct Case {
        int32_t field;
        uint32_t shift, mask;
    };
    const Case cases[] = {{eSS_AddressU, 0, 0xF},
                          {eSS_AddressV, 4, 0xF0},
                          {eSS_Filtered, 8, 0x100},
                          {eSS_BorderColor, 9, 0x1E00},
                          {eSS_SRGBRead, 13, 0x2000}};
    for (const Case& c : cases) {
        EXPECT_EQ(C3SamplerStateBlock::GetLayout(c.field).mShift, c.shift) << c.field;
        EXPECT_EQ(C3SamplerStateBlock::GetLayout(c.field).mMask, c.mask) << c.field;
    }
    EXPECT_EQ(C3SamplerStateBlock::GetDefault().mData, 0x111u);

    C3SamplerStateBlock b = C3SamplerStateBlock::GetDefault();
    C3SamplerStateBlock::SetField(b, eSS_Filtered, 3); // masked to the one bit
    EXPECT_EQ(b.mData, 0x111u);
    C3SamplerStateBlock::SetField(b, eSS_AddressU, 0x12); // masked to four bits
    EXPECT_EQ(C3SamplerStateBlock::GetField(b, eSS_AddressU), 2u);
    EXPECT_EQ(C3SamplerStateBlock::GetField(b, eSS_AddressV), uint32_t(eAddress_Wrap));

    C3SamplerStateBlock clamp;
    C3SamplerStateBlock::SetField(clamp, eSS_SRGBRead, 1);
    const C3SamplerStateBlock merged =
        C3SamplerStateBlock::Merge(C3SamplerStateBlock::GetDefault(), clamp,
                                   C3SamplerStateBlock{C3SamplerStateBlock::FieldMask(eSS_AddressU).mData |
                                                       C3SamplerStateBlock::FieldMask(eSS_SRGBRead).mData});
    EXPECT_EQ(merged.mData, 0x2110u);
}

} // namespace
