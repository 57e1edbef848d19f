// The skinning block's palettes in the frame heap, its key and its binding to the skinned shaders.
#include "render/objects/SkinningBlock.h"

#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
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

// Matrix k in the row format: the first three rows of its transpose.
void StoreMatrix(float (*rows)[4], const Matrix4& M) {
    for (int r = 0; r < kSkinningRowsPerMatrix; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = M.m[c][r];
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
    Fnv1Begin(mKey);
    Fnv1AddFloat(mKey, scale.x);
    Fnv1AddFloat(mKey, scale.y);
    Fnv1AddFloat(mKey, scale.z);
}

bool SkinningBlock::AllocatePalette(int32_t n) {
    mpPalette = nullptr;
    mPaletteCount = 0;
    if (n <= 0)
        return true;
    const uint32_t bytes = uint32_t(n) * kSkinningRowsPerMatrix * 4 * sizeof(float);
    void* const memory = LinearHeap::GetFrameRenderingHeap().Alloc(bytes, kPaletteAlignment);
    if (!memory)
        return false;
    mpPalette = static_cast<float(*)[4]>(memory);
    mPaletteCount = n;
    return true;
}

bool SkinningBlock::SetIdentityPalette() {
    if (!AllocatePalette(kSkinningPaletteCapacity))
        return false;
    const Matrix4 identity;
    for (int32_t k = 0; k < mPaletteCount; ++k)
        StoreMatrix(mpPalette + k * kSkinningRowsPerMatrix, identity);
    mKey = 0;
    return true;
}

bool SkinningBlock::SetBonePalette(const DCArray<Matrix4>& boneMatrices, const int32_t* entries, int32_t n,
                                   const Vector3& V, const Vector3& S, const Matrix4& L, bool hasLocal) {
    if (!AllocatePalette(n))
        return false;
    const bool copy = !hasLocal && IsUnitScale(V) && IsUnitScale(S);
    Matrix4 P = ScalingOf(V);
    if (hasLocal)
        P = P * L;
    const Matrix4 after = ScalingOf(S);
    const Matrix4 identity;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t bone = entries[k];
        // A bone the skeleton lacks keeps its vertices where the mesh has them.
        const Matrix4& B = bone >= 0 && bone < boneMatrices.GetSize() ? boneMatrices[bone] : identity;
        StoreMatrix(mpPalette + k * kSkinningRowsPerMatrix, copy ? B : P * B * after);
    }
    mKey = NextPaletteKey();
    return true;
}

bool SkinningBlock::SetLocalTransformPalette(const Matrix4* matrices, int32_t n, const Vector3& S) {
    if (!AllocatePalette(n))
        return false;
    const bool copy = IsUnitScale(S);
    const Matrix4 before = ScalingOf(S);
    for (int32_t k = 0; k < n; ++k)
        StoreMatrix(mpPalette + k * kSkinningRowsPerMatrix, copy ? matrices[k] : before * matrices[k]);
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

void InstallSkinningBlockHandler() {
    SetParameterGroupHandler(eParamGroup_Object, &SkinningGroupHandler);
}
