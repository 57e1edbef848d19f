// The skinning block's palettes in the frame heap, its key and its binding to the skinned shaders.
#include "render/objects/SkinningBlock.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Prefetch.h"
#include "foundation/ScalarMath.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"

namespace {

// Squared distance from (1, 1, 1) below which a scale counts as none.
constexpr float kUnitScaleTolerance = 1e-8f;
// Palette rows are 16-byte vectors.
constexpr uint32_t kPaletteAlignment = 16;

// A palette block is never shared: each gets a key of its own (a serial, never its address, which the
// next frame's heap hands out again).
uint32_t gPaletteSerial = 0;

uint32_t NextPaletteKey() {
    ++gPaletteSerial;
    if (gPaletteSerial == 0)
        ++gPaletteSerial;
    return gPaletteSerial;
}

// 0, 1, 2, ... for every entry a palette the shaders take can have.
constexpr std::array<int32_t, kSkinningPaletteCapacity> kBoneOrder = [] {
    std::array<int32_t, kSkinningPaletteCapacity> order{};
    for (int32_t k = 0; k < kSkinningPaletteCapacity; ++k)
        order[size_t(k)] = k;
    return order;
}();

// Whether entries[k] is k for every k < n: the palette is the bones in their own order. Every skinned set
// asks each frame: one comparison of the whole palette against the bone order where it fits.
bool IsBoneOrder(const int32_t* entries, int32_t n) {
    if (n <= kSkinningPaletteCapacity)
        return n <= 0 || std::memcmp(entries, kBoneOrder.data(), size_t(n) * sizeof(int32_t)) == 0;
    for (int32_t k = 0; k < n; ++k)
        if (entries[k] != k)
            return false;
    return true;
}

Matrix4 ScalingOf(const Vector3& s) {
    Matrix4 out;
    return Matrix4::Scaling(out, s.x, s.y, s.z);
}

void SkinningGroupHandler(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                          const void* previous) {
    if (!effect)
        return;
    EffectSink sink(*effect);
    ApplySkinningParameters(sink, used, *static_cast<const SkinningBlock*>(block),
                            static_cast<const SkinningBlock*>(previous));
}

} // namespace

bool IsUnitScale(const Vector3& v) {
    return (v - Vector3(1.0f, 1.0f, 1.0f)).LengthSquared() < kUnitScaleTolerance;
}

SkinningBlock* SkinningBlock::New() {
    return LinearHeap::GetFrameRenderingHeap().New<SkinningBlock>();
}

void SkinningBlock::Clear() {
    *this = SkinningBlock();
}

void SkinningBlock::SetScale(const Vector3& scale) {
    mScale = scale;
    // Every drawn object asks each frame, nearly always with the scale the one before had: the key of
    // the last bits seen is kept (a key depends on the bits alone).
    thread_local uint32_t lastBits[3] = {};
    thread_local uint32_t lastKey = 0;
    thread_local bool known = false;
    uint32_t bits[3];
    std::memcpy(bits, &scale.x, sizeof(float));
    std::memcpy(bits + 1, &scale.y, sizeof(float));
    std::memcpy(bits + 2, &scale.z, sizeof(float));
    if (known && bits[0] == lastBits[0] && bits[1] == lastBits[1] && bits[2] == lastBits[2]) {
        mKey = lastKey;
        return;
    }
    Fnv1Begin(mKey);
    Fnv1AddFloat(mKey, scale.x);
    Fnv1AddFloat(mKey, scale.y);
    Fnv1AddFloat(mKey, scale.z);
    std::copy(bits, bits + 3, lastBits);
    lastKey = mKey;
    known = true;
}

bool SkinningBlock::AllocatePalette(int32_t n, float (*&rows)[4]) {
    rows = nullptr;
    mpPalette = nullptr;
    mPaletteCount = 0;
    if (n <= 0)
        return true;
    const uint32_t bytes = uint32_t(n) * kSkinningRowsPerMatrix * 4 * sizeof(float);
    void* const memory = LinearHeap::GetFrameRenderingHeap().Alloc(bytes, kPaletteAlignment);
    if (!memory)
        return false;
    rows = static_cast<float(*)[4]>(memory);
    mpPalette = rows;
    mPaletteCount = n;
    return true;
}

bool SkinningBlock::SetIdentityPalette() {
    float(*rows)[4] = nullptr;
    if (!AllocatePalette(kSkinningPaletteCapacity, rows))
        return false;
    const Matrix4 identity;
    for (int32_t k = 0; k < mPaletteCount; ++k)
        SkinningMatrix::Store(rows + k * kSkinningRowsPerMatrix, identity);
    mKey = 0;
    return true;
}

bool SkinningBlock::SetBonePalette(const DCArray<SkinningMatrix>& boneMatrices, const int32_t* entries,
                                   int32_t n, const Vector3& V, const Vector3& S, const Matrix4& L,
                                   bool hasLocal) {
    const bool copy = !hasLocal && IsUnitScale(V) && IsUnitScale(S);
    // The skeleton's rows are such a palette already: it is read where they are, which spares the frame
    // a copy of every matrix (written once and read once more while drawing).
    if (copy && n > 0 && n <= boneMatrices.GetSize() && IsBoneOrder(entries, n)) {
        mpPalette = reinterpret_cast<const float(*)[4]>(boneMatrices.GetData());
        mPaletteCount = n;
        mKey = NextPaletteKey();
        return true;
    }
    float(*rows)[4] = nullptr;
    if (!AllocatePalette(n, rows))
        return false;
    Matrix4 P = ScalingOf(V);
    if (hasLocal)
        P = P * L;
    const Matrix4 after = ScalingOf(S);
    const SkinningMatrix identity;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t bone = entries[k];
        // A bone the skeleton lacks keeps its vertices where the mesh has them.
        const SkinningMatrix& B = bone >= 0 && bone < boneMatrices.GetSize() ? boneMatrices[bone] : identity;
        float(*const to)[4] = rows + k * kSkinningRowsPerMatrix;
        if (copy)
            std::memcpy(to, B.mRows, sizeof(B.mRows));
        else
            SkinningMatrix::Store(to, P * B.ToMatrix4() * after);
    }
    mKey = NextPaletteKey();
    return true;
}

bool SkinningBlock::SetLocalTransformPalette(const Matrix4* matrices, int32_t n, const Vector3& S) {
    float(*rows)[4] = nullptr;
    if (!AllocatePalette(n, rows))
        return false;
    const bool copy = IsUnitScale(S);
    const Matrix4 before = ScalingOf(S);
    for (int32_t k = 0; k < n; ++k)
        SkinningMatrix::Store(rows + k * kSkinningRowsPerMatrix, copy ? matrices[k] : before * matrices[k]);
    mKey = NextPaletteKey();
    return true;
}

void ApplySkinningParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                             const SkinningBlock& block, const SkinningBlock* previous) {
    const bool same = previous && (previous->mScale - block.mScale).LengthSquared() < kUnitScaleTolerance;
    if (block.mPaletteCount > 0 && block.mpPalette)
        SetVectorArrayIfUsed(sink, used, eParam_sSkinningMatrices,
                             block.mPaletteCount * kSkinningRowsPerMatrix, &block.mpPalette[0][0]);
    if (!same)
        SetVectorIfUsed(sink, used, eParam_sObjectScale, block.mScale.x, block.mScale.y, block.mScale.z,
                        1.0f);
}

namespace {

// The block, and the palette its handler uploads.
void PrefetchSkinningBlock(const void* block) {
    const auto* const skinning = static_cast<const SkinningBlock*>(block);
    PrefetchForRead(skinning);
    if (skinning->mpPalette && skinning->mPaletteCount > 0)
        PrefetchBytesForRead(skinning->mpPalette, size_t(skinning->mPaletteCount) * kSkinningRowsPerMatrix *
                                                      sizeof(skinning->mpPalette[0]));
}

} // namespace

void InstallSkinningBlockHandler() {
    SetParameterGroupHandler(eParamGroup_Object, &SkinningGroupHandler);
    SetParameterBlockPrefetch(eParamGroup_Object, &PrefetchSkinningBlock);
}
