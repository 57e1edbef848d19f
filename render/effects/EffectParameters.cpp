// The effect parameter tables: names, kinds, array counts, the group sets and their hash.
#include "render/effects/EffectParameters.h"

#include "app/platform/Platform.h"
#include "foundation/ScalarMath.h"

#include <initializer_list>

namespace {

// Generated from the one list, so entry p is the exact spelling at index p: kNames[83] is
// "sDiffuseMap".
constexpr const char* kNames[kEffectParameterCount] = {
#define CV_EFFECT_PARAMETER_NAME(name, kind) #name,
    CV_EFFECT_PARAMETERS(CV_EFFECT_PARAMETER_NAME)
#undef CV_EFFECT_PARAMETER_NAME
};

// Pastes the kind word onto eParamKind_, so a kind in the list without an enumerator fails to
// compile.
constexpr int32_t kKinds[kEffectParameterCount] = {
#define CV_EFFECT_PARAMETER_KIND(name, kind) eParamKind_##kind,
    CV_EFFECT_PARAMETERS(CV_EFFECT_PARAMETER_KIND)
#undef CV_EFFECT_PARAMETER_KIND
};

// Bytes of one element by kind (index = kind).
constexpr uint32_t kKindBytes[] = {0, 4, 16, 64, 4};
constexpr uint32_t kRegisterBytes = 16;

// The skinning palette: three vector registers per bone matrix; 64 bones, 28 on the iPhone kind.
constexpr int32_t kRegistersPerBone = 3;
constexpr int32_t kPaletteBones = 64;
constexpr int32_t kSmallPaletteBones = 28;

// Array counts of sSHParam123 .. sScreenSpaceCorners per platform kind.
constexpr int32_t ArrayCount(int32_t arrayIndex, int32_t platform) {
    // Indexed from kFirstArrayParameter, not from 0: sSkinningMatrices is 199 - 197 = 2, giving 3
    // * 64 = 192. The caller must pass 0 to 5, as no bound is checked here.
    constexpr int32_t kCounts[kArrayParameterCount] = {3, 5, kRegistersPerBone * kPaletteBones, 2, 4, 4};
    if (arrayIndex == eParam_sSkinningMatrices - kFirstArrayParameter && platform == ePlatform_iPhone)
        return kRegistersPerBone * kSmallPaletteBones;
    return kCounts[arrayIndex];
}

constexpr int32_t kAnisotropic[] = {eParam_sDiffuseMap, eParam_sSpecularMap, eParam_sNormalMap,
                                    eParam_sDetailMap, eParam_sDetailNormalMap};

// A group's members as ranges of parameter indices, both ends included.
struct Range {
    int32_t mFirst;
    int32_t mLast;
};

// Add only sets bits, so overlapping ranges merge, and a range whose last is below its first adds
// nothing. A single parameter is written as {151, 151}.
C3EffectParameters MakeSet(std::initializer_list<Range> ranges) {
    C3EffectParameters set;
    for (const Range& r : ranges)
        for (int32_t p = r.mFirst; p <= r.mLast; ++p)
            set.Add(p);
    return set;
}

// Row order is the EffectParameterGroup numbering and the ranges are plain indices, so both must
// follow a change to the enum or the list. As written, the rows take in each of the 203 parameters
// exactly once. The array is static, so the returned pointer stays valid.
const C3EffectParameters* MakeGroups() {
    static const C3EffectParameters groups[kParameterGroupCount] = {
        MakeSet({{39, 47}, {57, 60}, {66, 71}, {151, 151}, {164, 165}, {201, 201}}),
        MakeSet({{138, 138}, {199, 199}}),
        MakeSet({{34, 34}, {139, 150}, {152, 155}, {158, 158}, {163, 163}, {191, 192}}),
        MakeSet({{56, 56}, {61, 65}, {80, 94}, {96, 96}, {98, 102}, {137, 137}}),
        MakeSet({{0, 5}, {10, 31}, {156, 157}, {197, 198}}),
        MakeSet({{32, 33}, {35, 38}, {114, 114}, {200, 200}}),
        MakeSet({{6, 9}, {48, 55}, {72, 79}, {130, 134}}),
        MakeSet({{95, 95},
                 {97, 97},
                 {103, 113},
                 {115, 129},
                 {135, 136},
                 {159, 162},
                 {166, 190},
                 {193, 196},
                 {202, 202}}),
    };
    return groups;
}

} // namespace

bool IsValidEffectParameter(int32_t parameter) {
    return parameter >= 0 && parameter < kEffectParameterCount;
}

const char* GetEffectParameterName(int32_t parameter) {
    return IsValidEffectParameter(parameter) ? kNames[parameter] : "";
}

int32_t GetEffectParameterKind(int32_t parameter) {
    return IsValidEffectParameter(parameter) ? kKinds[parameter] : 0;
}

bool IsTextureParameter(int32_t parameter) {
    return parameter >= kFirstTextureParameter && parameter <= kLastTextureParameter;
}

bool IsAnisotropicParameter(int32_t parameter) {
    for (int32_t p : kAnisotropic)
        if (p == parameter)
            return true;
    return false;
}

int32_t GetEffectParameterCount(int32_t parameter, int32_t platform) {
    if (!IsValidEffectParameter(parameter) || platform < 0 || platform >= kEffectPlatformCount)
        return 0;
    return parameter >= kFirstArrayParameter ? ArrayCount(parameter - kFirstArrayParameter, platform) : 1;
}

uint32_t EffectParameterSize(int32_t parameter, int32_t platform) {
    // An index outside the list gives count 0 and kind 0, and kKindBytes[0] is 0, so the size is
    // 0. sSkinningMatrices takes 192 * 16 = 3072 bytes, or 84 * 16 = 1344 on the iPhone kind.
    return uint32_t(GetEffectParameterCount(parameter, platform)) *
           kKindBytes[GetEffectParameterKind(parameter)];
}

int32_t EffectParameterRegisters(int32_t parameter, int32_t platform) {
    // Rounds up, so a 4-byte scalar takes (4 + 15) / 16 = 1 register and a matrix (64 + 15) / 16 =
    // 4.
    return int32_t((EffectParameterSize(parameter, platform) + kRegisterBytes - 1) / kRegisterBytes);
}

bool C3EffectParameters::Contains(int32_t parameter) const {
    // The range test must come first, since a negative index would give a negative shift count.
    // Index 199 reads word 6, bit 7.
    return IsValidEffectParameter(parameter) && (mParameters[parameter / 32] >> (parameter % 32) & 1u) != 0;
}

bool C3EffectParameters::ContainsAny(std::initializer_list<int32_t> parameters) const {
    for (const int32_t parameter : parameters)
        if (Contains(parameter))
            return true;
    return false;
}

void C3EffectParameters::Add(int32_t parameter) {
    if (IsValidEffectParameter(parameter))
        mParameters[parameter / 32] |= 1u << (parameter % 32);
}

const C3EffectParameters& GetParameterGroup(int32_t group) {
    // Built on the first call and kept. The empty set is static too, so a caller may hold on to
    // either reference.
    static const C3EffectParameters* const groups = MakeGroups();
    static const C3EffectParameters none;
    return group >= 0 && group < kParameterGroupCount ? groups[group] : none;
}

uint32_t EffectTableHash(uint32_t hash) {
    for (int32_t p = 0; p < kEffectParameterCount; ++p) {
        // Going through signed char makes the value independent of whether plain char is signed on
        // the platform. The terminator is not hashed.
        for (const char* c = kNames[p]; *c; ++c)
            Fnv1AddValue(hash, uint32_t(int32_t(static_cast<signed char>(*c))));
        Fnv1AddWord(hash, uint32_t(kKinds[p]));
    }
    for (int32_t platform = 0; platform < kEffectPlatformCount; ++platform)
        for (int32_t a = 0; a < kArrayParameterCount; ++a)
            Fnv1AddWord(hash, uint32_t(ArrayCount(a, platform)));
    // Set words are hashed whole, so moving a parameter to another group changes the hash input
    // though no index moved.
    for (int32_t g = 0; g < kParameterGroupCount; ++g)
        for (uint32_t word : GetParameterGroup(g).mParameters)
            Fnv1AddWord(hash, word);
    return hash;
}
