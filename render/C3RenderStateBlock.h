// C3RenderStateBlock: every fixed-function state of a draw (depth, culling, alpha test, blending, colour
// writes, stencil, fill mode, depth bias, depth bounds) as 28 bit fields packed into three 32-bit words.
//
// Blocks are compared, hashed, merged under masks and stored in effect binaries and draw parameter
// blocks as plain words; the render device applies one through its render-state cache
// (RenderDevice::ApplyRenderStates), which sets only the states whose fields changed.
//
// The layout is not written out by hand: it is packed from the table of field widths (kRenderStateWidths)
// in field order from bit 0 of word 0, a field that would cross bit 32 starting the next word. The
// packing runs at compile time, so the layout and the default block exist before anything can use them.
// LayoutHash identifies the layout: stored effect binaries made for another one are recognised by it.
//
//   C3RenderStateBlock b = C3RenderStateBlock::GetDefault();
//   C3RenderStateBlock::SetField(b, eRS_Blending, 1);
//   C3RenderStateBlock::SetPreset(b, eRSPreset_Additive);
//   RenderDevice::ApplyRenderStates(b);
#pragma once
#include <cstdint>

// The fields in layout order; the comment gives the width and the graphics layer's render state.
enum RenderStateField : int32_t {
    eRS_SlopeScaledDepthBias = 0, // 1: D3DRS_SLOPESCALEDEPTHBIAS 1.0 when set, 0 when clear
    eRS_DepthTest = 1,            // 1: D3DRS_ZENABLE
    eRS_DepthWrite = 2,           // 1: D3DRS_ZWRITEENABLE
    eRS_DepthCompare = 3,         // 3: D3DRS_ZFUNC (RenderCompare)
    eRS_CullMode = 4,             // 2: D3DRS_CULLMODE (RenderCull)
    eRS_FlipCulling = 5,          // 1: swaps CW and CCW of the cull mode before it is applied
    eRS_AlphaTest = 6,            // 1: D3DRS_ALPHATESTENABLE
    eRS_AlphaCompare = 7,         // 3: D3DRS_ALPHAFUNC (RenderCompare)
    eRS_AlphaReference = 8,       // 8: D3DRS_ALPHAREF
    eRS_Blending = 9,             // 1: D3DRS_ALPHABLENDENABLE
    eRS_BlendOp = 10,             // 3: D3DRS_BLENDOP (RenderBlendOp)
    eRS_SourceFactor = 11,        // 4: D3DRS_SRCBLEND (RenderBlendFactor)
    eRS_DestFactor = 12,          // 4: D3DRS_DESTBLEND (RenderBlendFactor); starts word 1
    eRS_ColorWriteMask = 13,      // 4: D3DRS_COLORWRITEENABLE
    eRS_SeparateAlphaBlend = 14,  // 1: D3DRS_SEPARATEALPHABLENDENABLE
    eRS_AlphaBlendOp = 15,        // 3: D3DRS_BLENDOPALPHA (RenderBlendOp)
    eRS_AlphaSourceFactor = 16,   // 4: D3DRS_SRCBLENDALPHA (RenderBlendFactor)
    eRS_AlphaDestFactor = 17,     // 4: D3DRS_DESTBLENDALPHA (RenderBlendFactor)
    eRS_StencilTest = 18,         // 1: D3DRS_STENCILENABLE
    eRS_StencilFail = 19,         // 3: D3DRS_STENCILFAIL (RenderStencilOp)
    eRS_StencilDepthFail = 20,    // 3: D3DRS_STENCILZFAIL (RenderStencilOp)
    eRS_StencilPass = 21,         // 3: D3DRS_STENCILPASS (RenderStencilOp)
    eRS_StencilCompare = 22,      // 3: D3DRS_STENCILFUNC (RenderCompare); starts word 2
    eRS_StencilReference = 23,    // 8: D3DRS_STENCILREF
    eRS_StencilReadMask = 24,     // 8: D3DRS_STENCILMASK
    eRS_StencilWriteMask = 25,    // 8: D3DRS_STENCILWRITEMASK
    eRS_FillMode = 26,            // 2: D3DRS_FILLMODE (RenderFill), with D3DRS_DEPTHBIAS
    eRS_DepthBounds = 27,         // 1: D3DRS_ADAPTIVETESS_X "NVDB" (only with the depth-bounds capability)
};
inline constexpr int32_t kRenderStateFieldCount = 28;
inline constexpr int32_t kRenderStateWords = 3;
inline constexpr uint32_t kRenderStateWidths[kRenderStateFieldCount] = {
    1, 1, 1, 3, 2, 1, 1, 3, 8, 1, 3, 4, 4, 4, 1, 3, 4, 4, 1, 3, 3, 3, 3, 8, 8, 8, 2, 1,
};

// Engine values of the fields; the graphics layer's value is the engine value + 1 unless noted.
enum RenderCompare : uint32_t {
    eCompare_Never = 0,
    eCompare_Less = 1,
    eCompare_Equal = 2,
    eCompare_LessEqual = 3,
    eCompare_Greater = 4,
    eCompare_NotEqual = 5,
    eCompare_GreaterEqual = 6,
    eCompare_Always = 7,
};
enum RenderCull : uint32_t { eCull_None = 0, eCull_CW = 1, eCull_CCW = 2 };
enum RenderBlendOp : uint32_t {
    eBlendOp_Add = 0,
    eBlendOp_Subtract = 1,
    eBlendOp_RevSubtract = 2,
    eBlendOp_Min = 3,
    eBlendOp_Max = 4,
};
// 10 is the graphics layer's D3DBLEND_BLENDFACTOR (14).
enum RenderBlendFactor : uint32_t {
    eBlend_Zero = 0,
    eBlend_One = 1,
    eBlend_SrcColor = 2,
    eBlend_InvSrcColor = 3,
    eBlend_SrcAlpha = 4,
    eBlend_InvSrcAlpha = 5,
    eBlend_DestAlpha = 6,
    eBlend_InvDestAlpha = 7,
    eBlend_DestColor = 8,
    eBlend_InvDestColor = 9,
    eBlend_BlendFactor = 10,
};
enum RenderStencilOp : uint32_t {
    eStencilOp_Keep = 0,
    eStencilOp_Zero = 1,
    eStencilOp_Replace = 2,
    eStencilOp_IncrSat = 3,
    eStencilOp_DecrSat = 4,
    eStencilOp_Invert = 5,
    eStencilOp_Incr = 6,
    eStencilOp_Decr = 7,
};
// The graphics layer's values are 3, 2, 1 (D3DFILL_SOLID, WIREFRAME, POINT).
enum RenderFill : uint32_t { eFill_Solid = 0, eFill_Wireframe = 1, eFill_Point = 2 };
inline constexpr uint32_t kColorWriteAll = 0xF;

// Blending and alpha-test presets (SetPreset). Any other kind switches both off.
enum RenderStatePreset : int32_t {
    eRSPreset_Opaque = 0,
    eRSPreset_AlphaBlend = 1,           // SRCALPHA, INVSRCALPHA
    eRSPreset_AlphaBlendTest = 2,       // the same, alpha test GREATER 127
    eRSPreset_AlphaTest = 3,            // alpha test GREATER 127, no blending
    eRSPreset_AlphaTestInverse = 4,     // alpha test LESS 128, no blending
    eRSPreset_Additive = 5,             // ONE, ONE
    eRSPreset_Multiply = 6,             // DESTCOLOR, ZERO
    eRSPreset_InverseMultiply = 7,      // ZERO, INVSRCCOLOR
    eRSPreset_AlphaAdditive = 8,        // SRCALPHA, ONE
    eRSPreset_AlphaReverseSubtract = 9, // REVSUBTRACT of SRCALPHA, ONE
};

struct C3RenderStateBlock {
    uint32_t mData[kRenderStateWords] = {};

    // Where a field lives: its word, its shift and its mask (the field's ones shifted into place).
    struct FieldLayout {
        uint32_t mWord;
        uint32_t mShift;
        uint32_t mMask;
    };
    static const FieldLayout& GetLayout(int32_t field);
    // Depth compare LESSEQUAL, cull CW, source ONE, destination ZERO, colour writes 15; all else 0.
    static const C3RenderStateBlock& GetDefault();
    // The pattern the render-state cache holds when it knows nothing: all bits of all words set.
    static constexpr C3RenderStateBlock Unknown() { return C3RenderStateBlock{{~0u, ~0u, ~0u}}; }
    // A block holding only the field's mask: merged as an override mask, it overrides that field.
    static C3RenderStateBlock FieldMask(int32_t field);

    // The value is masked to the field's width: an oversized value must not corrupt the next field.
    // An unknown field number changes nothing (and reads 0).
    static void SetField(C3RenderStateBlock& block, int32_t field, uint32_t value);
    static uint32_t GetField(const C3RenderStateBlock& block, int32_t field);
    // Per word: (base AND NOT mask) OR (override AND mask).
    static C3RenderStateBlock Merge(const C3RenderStateBlock& base, const C3RenderStateBlock& override,
                                    const C3RenderStateBlock& mask);
    // Sets the blending and alpha-test fields of a preset (RenderStatePreset); others keep their values.
    static void SetPreset(C3RenderStateBlock& block, int32_t kind);
    // The preset a mesh uses: below -1 stays; 5 becomes 8 when either flag is set; -1 and 0 become 1
    // when either flag is set, else 0; every other kind stays.
    static int32_t EffectivePreset(int32_t kind, bool flagA, bool flagB);
    // 0x800 when the block needs sorting as transparent (alpha test on, or blending on with a source or
    // destination factor, colour or alpha, of SRCALPHA or INVSRCALPHA), else 0. Draw lists put it into
    // their sort keys.
    static uint32_t AlphaSortBit(const C3RenderStateBlock& block);
    // Continues an FNV-1 hash over the 28 widths, each a 32-bit word fed most significant byte first.
    static uint32_t LayoutHash(uint32_t hash);

    bool operator==(const C3RenderStateBlock&) const = default;
};
