// Effect feature and variant words: the bits a draw asks of an effect (skinning, bump mapping, toon
// shading ...; light counts, shadow quality, fog, alpha test ...) with their name suffixes, the rules
// that reduce a requested combination to the one that is compiled (NormalizeEffectFlags), and the
// effect resource names built from them (BuildEffectName: "Mesh_SKN_BMP_QHi").
//
// The feature word names the effect file; the variant word selects a compiled effect inside it.
#pragma once
#include <cstdint>

class String;

enum EffectFeatureFlags : uint32_t {
    eEffectFeature_SKN = 0x1,      // "_SKN" skinned
    eEffectFeature_1SKN = 0x2,     // "_1SKN" one bone per vertex (only with _SKN)
    eEffectFeature_BMP = 0x4,      // "_BMP" bump map
    eEffectFeature_SCM = 0x8,      // "_SCM"
    eEffectFeature_LGT = 0x10,     // "_LGT" light map
    eEffectFeature_ENV = 0x20,     // "_ENV" environment map
    eEffectFeature_SSS = 0x40,     // "_SSS" subsurface scattering
    eEffectFeature_DTL = 0x80,     // "_DTL" detail map
    eEffectFeature_DBMP = 0x100,   // "_DBMP" detail bump map
    eEffectFeature_OUT = 0x200,    // "_OUT" toon outline
    eEffectFeature_VCOL = 0x400,   // "_VCOL" vertex colours
    eEffectFeature_SDW = 0x800,    // "_SDW" static shadow map
    eEffectFeature_TDTL = 0x1000,  // "_TDTL"
    eEffectFeature_TOON = 0x2000,  // "_TOON" toon shading
    eEffectFeature_TENV = 0x4000,  // "_TENV"
    eEffectFeature_SSUV = 0x8000,  // "_SSUV" screen-space texture coordinates
    eEffectFeature_CC = 0x10000,   // "_CC" colour correction
    eEffectFeature_TONE = 0x20000, // "_TONE" tone mapping (only with _CC)
    eEffectFeature_SDTL = 0x40000, // "_SDTL"
};
inline constexpr uint32_t kEffectSkinFeatures = eEffectFeature_SKN | eEffectFeature_1SKN;

enum EffectVariantFlags : uint32_t {
    eEffectVariant_VNDL = 0x1,
    eEffectVariant_VNSL = 0x2,
    eEffectVariant_VNSH = 0x4,
    eEffectVariant_VNSSH = 0x8,
    eEffectVariant_V1L = 0x10,
    eEffectVariant_AO = 0x20,   // ambient occlusion
    eEffectVariant_SHDW = 0x40, // dynamic shadow
    eEffectVariant_HQ = 0x80,   // shadow quality 0
    eEffectVariant_MQ = 0x100,  // shadow quality 1
    eEffectVariant_LQ = 0x200,  // shadow quality 2
    eEffectVariant_FOG = 0x400,
    eEffectVariant_A = 0x800,
    eEffectVariant_ATST = 0x1000, // alpha test
    eEffectVariant_1SPL = 0x2000, // one spot light
    eEffectVariant_2SPL = 0x4000,
    eEffectVariant_3SPL = 0x8000,
    eEffectVariant_MUL = 0x10000,
    eEffectVariant_DPT = 0x20000,
    eEffectVariant_PCF = 0x40000, // hardware shadow comparison
    eEffectVariant_DEPTH = 0x80000,
    eEffectVariant_SHARP = 0x100000,
    eEffectVariant_CLP = 0x200000, // clip plane
};

// Effect qualities and their file-name suffixes.
enum EffectQuality : int32_t { eEffectQuality_High = 0, eEffectQuality_Low = 1 };

// Reduces a requested (feature, variant) pair of an effect type to the compiled one: bits the type does
// not honour go, and the combination rules apply in their fixed order. "High" is quality 0, every
// other quality counts as low. An unknown type keeps no bit.
void NormalizeEffectFlags(int32_t effectType, int32_t quality, uint32_t& features, uint32_t& variants);
// Appends the suffix of each set bit in the fixed name order (not bit order): "_1SKN" or else "_SKN",
// "_BMP", "_ENV", "_SCM", "_LGT", "_SDW", "_SSS", "_DTL", "_TDTL", "_TOON", "_TENV", "_DBMP", "_OUT",
// "_VCOL", "_SSUV", "_CC", "_TONE", "_SDTL".
void AppendEffectFeatureSuffixes(String& name, uint32_t features);
// The same for variant words: "_VNDL", "_V1L", "_VNSL", "_VNSH", "_VNSSH", "_1SPL", "_2SPL", "_3SPL",
// "_MUL", "_FOG", "_HQ", "_MQ", "_LQ", "_A", "_ATST", "_DPT", "_CLP", "_PCF", "_DEPTH", "_SHARP", "_AO",
// "_SHDW". No file name carries them (tools and reports do).
void AppendEffectVariantSuffixes(String& name, uint32_t variants);
// baseName + the feature suffixes + "_QHi" for quality 0, "_QLo" for 1, nothing for any other quality.
String BuildEffectName(const String& baseName, uint32_t features, int32_t quality);
