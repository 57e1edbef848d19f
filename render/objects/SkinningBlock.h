// SkinningBlock: the object-group parameter block of a drawn item: the object's scale and, for skinned or
// locally animated triangle sets, a palette of 3x4 matrices the skinned shaders read. Blocks and palettes
// live in the renderer's frame heap for one frame.
//
//   SkinningBlock* block = SkinningBlock::New();       // cleared, null without memory
//   block->SetBonePalette(skeleton.GetSkinningMatrices(), entries, n, V, S, L, hasLocal);
//   item.mBlocks[eParamGroup_Object] = {block, block->mKey};
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/SkinningMatrix.h"
#include "foundation/Vector.h"

class EffectParameterSink;
struct C3EffectParameters;

// Matrices of the palette a block without bones gets: the renderer's palette capacity.
inline constexpr int32_t kSkinningPaletteCapacity = 64;
// Float4 rows per palette matrix: the first three rows of its transpose.
inline constexpr int32_t kSkinningRowsPerMatrix = SkinningMatrix::kRowCount;

struct SkinningBlock {
    uint32_t mKey = 0;      // identity of the contents (equal keys bind once)
    uint32_t mFeatures = 0; // effect feature bits this block adds: none
    Vector3 mScale{0.0f, 0.0f, 0.0f};
    // kSkinningRowsPerMatrix rows per matrix: the block's own rows in the frame heap, or the skeleton's
    // matrices themselves when they are the palette as they stand.
    const float (*mpPalette)[4] = nullptr;
    int32_t mPaletteCount = 0;

    // A cleared block from the frame heap; null when it has no memory.
    static SkinningBlock* New();

    void Clear();
    // The scale, keyed by the FNV-1 hash of its twelve bytes (each float most significant byte first).
    void SetScale(const Vector3& scale);
    // kSkinningPaletteCapacity identity matrices, key 0.
    bool SetIdentityPalette();
    // Matrix k: the skinning matrix of bone entries[k], scaled by V before (times L when hasLocal) and S
    // after; straight copies when there is neither a local transform nor a scale off one. An entry
    // outside the matrices (the skeleton lacks that bone) gets the identity. Straight copies of bones 0 to
    // n - 1 in that order are no copies: the palette is `boneMatrices` itself, which must stay as it is
    // until the block's draws have run (a skeleton's are posed once a frame). False, with no palette,
    // when the frame heap has no memory.
    bool SetBonePalette(const DCArray<SkinningMatrix>& boneMatrices, const int32_t* entries, int32_t n,
                        const Vector3& V, const Vector3& S, const Matrix4& L, bool hasLocal);
    // Matrix k: matrices[k], scaled by S first when S is off one.
    bool SetLocalTransformPalette(const Matrix4* matrices, int32_t n, const Vector3& S);

private:
    // Room for n matrices in the frame heap as the palette, its rows in `rows` to fill; false (no
    // palette) without memory. For n <= 0 there is no palette, and that is no failure.
    bool AllocatePalette(int32_t n, float (*&rows)[4]);
};

// Whether a vector lies within the skinning's tolerance of (1, 1, 1).
bool IsUnitScale(const Vector3& v);
// Binds a block for the current pass: the palette to the skinning matrices when the pass reads them, the
// scale when the pass reads it and `previous` (the block bound before, or null) had another scale.
void ApplySkinningParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                             const SkinningBlock& block, const SkinningBlock* previous);
// The block's handler on the effect runtime (parameter group 1).
void InstallSkinningBlockHandler();
