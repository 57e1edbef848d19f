// C3SamplerStateBlock: how one texture stage samples, as 5 bit fields of one 32-bit word: U and V
// addressing, filtering, border colour and sRGB reading. Textures carry one (their sampler word),
// effects impose fields on chosen textures through a block and a mask, and the effect runtime applies
// the merged word to a stage, setting only the sampler states whose fields changed.
#pragma once
#include <cstdint>

enum SamplerStateField : int32_t {
    eSS_AddressU = 0,    // shift 0, mask 0xF: SamplerAddress
    eSS_AddressV = 1,    // shift 4, mask 0xF0: SamplerAddress
    eSS_Filtered = 2,    // shift 8, mask 0x100: linear (anisotropic where allowed) or point filtering
    eSS_BorderColor = 3, // shift 9, mask 0x1E00: 0 transparent black, 1 opaque white
    eSS_SRGBRead = 4,    // shift 13, mask 0x2000: sRGB reads, only while sRGB rendering is active
};
inline constexpr int32_t kSamplerStateFieldCount = 5;

// The graphics layer's values are CLAMP, WRAP and BORDER.
enum SamplerAddress : uint32_t { eAddress_Clamp = 0, eAddress_Wrap = 1, eAddress_Border = 2 };

struct C3SamplerStateBlock {
    uint32_t mData = 0;

    struct FieldLayout {
        uint32_t mShift;
        uint32_t mMask;
    };
    static const FieldLayout& GetLayout(int32_t field);
    // U and V WRAP, filtered, border 0, sRGB off (the word 0x111).
    static C3SamplerStateBlock GetDefault();
    // A block holding only the field's mask, for use as an override mask.
    static C3SamplerStateBlock FieldMask(int32_t field);

    // The value is masked to the field's width; an unknown field changes nothing (and reads 0).
    static void SetField(C3SamplerStateBlock& block, int32_t field, uint32_t value);
    static uint32_t GetField(const C3SamplerStateBlock& block, int32_t field);
    // (base AND NOT mask) OR (override AND mask).
    static C3SamplerStateBlock Merge(const C3SamplerStateBlock& base, const C3SamplerStateBlock& override,
                                     const C3SamplerStateBlock& mask);
    // Continues an FNV-1 hash over the five field widths (4, 4, 1, 4, 1), each a 32-bit word fed most
    // significant byte first: the same rule as the render-state block's layout hash, the widths
    // determining this layout as they do that one. The effect state hash ends with it, so every effect
    // binary's stored state hash depends on it.
    static uint32_t LayoutHash(uint32_t hash);

    bool operator==(const C3SamplerStateBlock&) const = default;
};
