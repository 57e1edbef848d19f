// Feature and variant normalisation, their suffixes and effect names.
#include "render/effects/EffectFlags.h"

#include "foundation/String.h"
#include "render/effects/EffectTypeTable.h"

namespace {

// Reduces a requested feature and variant pair to a supported combination and spells bit words as
// name suffixes. NormalizeEffectFlags masks both words with what the effect type allows, runs
// rules that each see the result of the ones before, then masks again. The suffix functions walk
// constant tables, so table order decides name order, and BuildEffectName joins base name, feature
// suffixes and quality suffix. It takes the feature word as given, so a caller wanting a reduced
// combination normalises first. Nothing here keeps state between calls.
struct Suffix {
    uint32_t mBit;
    const char* mpText;
};

// Name order, not bit order; the skin suffixes come first and are handled apart ("_1SKN" replaces
// "_SKN").
constexpr Suffix kFeatureSuffixes[] = {
    {eEffectFeature_BMP, "_BMP"},   {eEffectFeature_ENV, "_ENV"},   {eEffectFeature_SCM, "_SCM"},
    {eEffectFeature_LGT, "_LGT"},   {eEffectFeature_SDW, "_SDW"},   {eEffectFeature_SSS, "_SSS"},
    {eEffectFeature_DTL, "_DTL"},   {eEffectFeature_TDTL, "_TDTL"}, {eEffectFeature_TOON, "_TOON"},
    {eEffectFeature_TENV, "_TENV"}, {eEffectFeature_DBMP, "_DBMP"}, {eEffectFeature_OUT, "_OUT"},
    {eEffectFeature_VCOL, "_VCOL"}, {eEffectFeature_SSUV, "_SSUV"}, {eEffectFeature_CC, "_CC"},
    {eEffectFeature_TONE, "_TONE"}, {eEffectFeature_SDTL, "_SDTL"},
};

// Entry order is the order in the name: 0x12 (V1L and VNSL) gives "_V1L_VNSL" although VNSL is the
// lower bit.
constexpr Suffix kVariantSuffixes[] = {
    {eEffectVariant_VNDL, "_VNDL"},   {eEffectVariant_V1L, "_V1L"},     {eEffectVariant_VNSL, "_VNSL"},
    {eEffectVariant_VNSH, "_VNSH"},   {eEffectVariant_VNSSH, "_VNSSH"}, {eEffectVariant_1SPL, "_1SPL"},
    {eEffectVariant_2SPL, "_2SPL"},   {eEffectVariant_3SPL, "_3SPL"},   {eEffectVariant_MUL, "_MUL"},
    {eEffectVariant_FOG, "_FOG"},     {eEffectVariant_HQ, "_HQ"},       {eEffectVariant_MQ, "_MQ"},
    {eEffectVariant_LQ, "_LQ"},       {eEffectVariant_A, "_A"},         {eEffectVariant_ATST, "_ATST"},
    {eEffectVariant_DPT, "_DPT"},     {eEffectVariant_CLP, "_CLP"},     {eEffectVariant_PCF, "_PCF"},
    {eEffectVariant_DEPTH, "_DEPTH"}, {eEffectVariant_SHARP, "_SHARP"}, {eEffectVariant_AO, "_AO"},
    {eEffectVariant_SHDW, "_SHDW"},
};

const char* const kHighQualitySuffix = "_QHi";
const char* const kLowQualitySuffix = "_QLo";

// The light-count variant bits that screen-space and environment-only effects switch together.
constexpr uint32_t kLightVariants =
    eEffectVariant_VNDL | eEffectVariant_VNSL | eEffectVariant_VNSH | eEffectVariant_VNSSH;

// True only when every bit of the mask is set, unlike a plain & test, which one bit satisfies.
bool Has(uint32_t word, uint32_t bits) {
    return (word & bits) == bits;
}

} // namespace

void NormalizeEffectFlags(int32_t effectType, int32_t quality, uint32_t& features, uint32_t& variants) {
    // An unknown type gives two zero masks, so both words end as 0 whatever the rules add in
    // between.
    const EffectTypeInfo* const type = EffectTypeTable::Get(effectType);
    const uint32_t allowedFeatures = type ? type->mAllowedFeatures : 0;
    const uint32_t allowedVariants = type ? type->mAllowedVariants : 0;
    const bool high = quality == eEffectQuality_High;
    uint32_t f = features & allowedFeatures;
    uint32_t v = variants & allowedVariants;
    // Taken from the unmasked request, because the rules below rebuild the feature word from it;
    // the closing mask removes skin bits the type does not allow.
    const uint32_t skin = features & kEffectSkinFeatures;

    // Runs before the SSUV rule and drops SSUV with the other features, so TENV wins when both are
    // requested.
    if (f & eEffectFeature_TENV) {
        f = skin | eEffectFeature_TENV;
        v |= kLightVariants;
    }
    if (f & eEffectFeature_SSUV) {
        f = skin | eEffectFeature_SSUV;
        v &= ~kLightVariants;
    }
    // VNDL excludes TOON, and this must come before the toon rules or they would still force their
    // variants.
    if (v & eEffectVariant_VNDL) {
        v &= ~eEffectVariant_V1L;
        f &= ~eEffectFeature_TOON;
    }
    if (!(f & (eEffectFeature_TOON | eEffectFeature_TENV)))
        f &= ~eEffectFeature_OUT;
    // An outline keeps nothing but skin, OUT and TOON: 0x2204 (TOON, OUT, BMP) without VNDL
    // becomes 0x2200. The variants forced here can still be cut by the quality rule that follows.
    if (f & (eEffectFeature_TOON | eEffectFeature_OUT)) {
        f &= ~(eEffectFeature_SCM | eEffectFeature_SSS);
        if (f & eEffectFeature_OUT)
            f = skin | eEffectFeature_OUT | eEffectFeature_TOON;
        v &= ~eEffectVariant_AO;
        v |= eEffectVariant_VNSL | eEffectVariant_VNSSH;
    }
    // High quality keeps VNSL and VNSH only together with VNSSH; other qualities lose VNSSH but
    // may keep those two.
    if (!high)
        v &= ~eEffectVariant_VNSSH;
    else if (!(v & eEffectVariant_VNSSH))
        v &= ~(eEffectVariant_VNSL | eEffectVariant_VNSH);
    // Depends on the previous step: at high quality 0x7 (VNDL, VNSL, VNSH) has just shrunk to 0x1,
    // and VNDL without VNSL goes here, leaving 0. Bump mapping needs VNSH as well.
    if (!(v & eEffectVariant_VNSL) || ((f & eEffectFeature_BMP) && !(v & eEffectVariant_VNSH)))
        v &= ~eEffectVariant_VNDL;
    if (Has(v, eEffectVariant_VNSL | eEffectVariant_VNSSH))
        f &= ~eEffectFeature_SCM;
    // DBMP stays only with both DTL and BMP set and SDTL clear.
    if (!(Has(f, eEffectFeature_DTL | eEffectFeature_BMP) && !(f & eEffectFeature_SDTL)))
        f &= ~eEffectFeature_DBMP;
    if (!(f & eEffectFeature_BMP))
        f &= ~eEffectFeature_SSS;
    if (high) {
        // Either bit switches on both, so a toon effect that lost AO above gets it back when SHDW
        // is set.
        if (v & (eEffectVariant_AO | eEffectVariant_SHDW))
            v |= eEffectVariant_AO | eEffectVariant_SHDW;
        if (Has(v, eEffectVariant_VNDL | eEffectVariant_VNSH) && !(v & eEffectVariant_AO))
            f &= ~eEffectFeature_SSS;
        v &= ~eEffectVariant_V1L;
    } else {
        if (Has(f, eEffectFeature_DBMP | eEffectFeature_ENV))
            f &= ~eEffectFeature_ENV;
        if (v & eEffectVariant_VNDL)
            f &= ~eEffectFeature_SSS;
        v &= ~(eEffectVariant_AO | eEffectVariant_SHDW);
    }
    // SSS has passed its own conditions by now and pushes out the features it excludes. It must
    // precede the LGT test: 0x854 (SSS, BMP, LGT, SDW) with no variants loses LGT here and SDW
    // next, ending as 0x44.
    if (f & eEffectFeature_SSS)
        f &= ~(eEffectFeature_DBMP | eEffectFeature_ENV | eEffectFeature_LGT);
    if (!(f & eEffectFeature_LGT))
        f &= ~eEffectFeature_SDW;
    // TDTL needs DTL plus a shadow source, SDW or SHDW. Below high quality SHDW is already
    // cleared, so only SDW counts.
    if (!(f & eEffectFeature_DTL) || (!(f & eEffectFeature_SDW) && !(v & eEffectVariant_SHDW)))
        f &= ~eEffectFeature_TDTL;
    if (!(f & eEffectFeature_DTL))
        f &= ~eEffectFeature_SDTL;
    if ((f & eEffectFeature_TONE) && !(f & eEffectFeature_CC))
        f &= ~eEffectFeature_TONE;
    if (!(f & eEffectFeature_SKN))
        f &= ~eEffectFeature_1SKN;
    // The second mask is needed because rules add bits, such as TOON or VNSSH, that the type may
    // not allow.
    features = f & allowedFeatures;
    variants = v & allowedVariants;
}

void AppendEffectFeatureSuffixes(String& name, uint32_t features) {
    // One skin suffix at most: with both bits set "_1SKN" stands alone.
    if (features & eEffectFeature_1SKN)
        name.Append("_1SKN");
    else if (features & eEffectFeature_SKN)
        name.Append("_SKN");
    for (const Suffix& s : kFeatureSuffixes)
        if (features & s.mBit)
            name.Append(s.mpText);
}

void AppendEffectVariantSuffixes(String& name, uint32_t variants) {
    for (const Suffix& s : kVariantSuffixes)
        if (variants & s.mBit)
            name.Append(s.mpText);
}

// Base "Mesh" with 0x84 (BMP and DTL) and quality 1 gives "Mesh_BMP_DTL_QLo".
String BuildEffectName(const String& baseName, uint32_t features, int32_t quality) {
    String name = baseName;
    AppendEffectFeatureSuffixes(name, features);
    if (quality == eEffectQuality_High)
        name.Append(kHighQualitySuffix);
    else if (quality == eEffectQuality_Low)
        name.Append(kLowQualitySuffix);
    return name;
}
