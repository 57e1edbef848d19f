// Parameter groups at draw time: a draw item carries one parameter block per group (view, object,
// material, textures, lights, shadow, spot lights, post effects) with a version; a group's handler turns
// its block into constants only when the item's version differs from the one applied last, and the
// constants a handler wrote reach the device as one contiguous register range per stage.
//
// The effect runtime (C3HlslEffect_D3D) owns the passes: for each stage of a pass it computes the
// register range of every group once (ComputeGroupRanges), its setters write parameter values into the
// process-wide shadow registers (WriteShadowRegisters), and each draw calls ApplyParameterGroups with
// the current pass's ranges. The draw-list loop calls ResetParameterGroupCache after every pass.
//
//   SetParameterGroupHandler(eParamGroup_View, &ApplyViewParameters);   // by the part that owns group 0
//   ApplyParameterGroups(effect, pass.mGroupRanges, item.mBlocks, pass.mUsed, pass.mNeededGroups);
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/Prefetch.h"
#include "render/effects/EffectParameters.h"

class C3HlslEffect_D3D;

enum EffectStage : int32_t { eEffectStage_Vertex = 0, eEffectStage_Pixel = 1 };
inline constexpr int32_t kEffectStageCount = 2;
// float4 constant registers each stage's shadow copy holds.
inline constexpr int32_t kShadowRegisterCount = 512;

// Registers first .. first + count - 1 of a stage; (0, 0) when the stage reads nothing of a group.
struct EffectRegisterRange {
    int32_t mFirst = 0;
    int32_t mCount = 0;
    bool operator==(const EffectRegisterRange&) const = default;
};

// A pass's ranges: per stage, per group.
struct EffectPassGroupRanges {
    EffectRegisterRange mRanges[kEffectStageCount][kParameterGroupCount];
};

// A draw item's block of one group and the block's version (a changed or rebuilt block has a new
// version). A null block applies nothing.
struct ParameterBlockRef {
    const void* mpBlock = nullptr;
    uint32_t mVersion = 0;
};

// Called as (effect, parameters the pass uses, block, block applied before in this pass or null); the
// handler sets the group's values through the effect, skipping parameters the pass does not use and
// values the previous block shares.
using ParameterGroupHandler = void (*)(C3HlslEffect_D3D* effect, const C3EffectParameters& used,
                                       const void* block, const void* previous);
// Installed by the part that owns the group; null (the default) applies nothing for the group.
void SetParameterGroupHandler(int32_t group, ParameterGroupHandler handler);

// Prefetch hints for the draws ahead of the one running, so that their blocks arrive while it works.
// A group's prefetch brings in what its handler reads of a block: the block and what it points at (a
// palette, say). Installed by the part that owns the group; a group without one (its blocks shared by
// many draws, say) is not prefetched.
using ParameterBlockPrefetch = void (*)(const void* block);
void SetParameterBlockPrefetch(int32_t group, ParameterBlockPrefetch prefetch);
// The prefetch of a group whose blocks point at nothing the handler reads: the block's own lines.
template <class Block> void PrefetchWholeBlock(const void* block) {
    PrefetchBytesForRead(block, sizeof(Block));
}
// The first line of each block of a group with a prefetch: what PrefetchParameterBlocks reads next, a draw
// later.
void PrefetchParameterBlockHeads(const ParameterBlockRef blocks[kParameterGroupCount]);
// Each block through its group's prefetch.
void PrefetchParameterBlocks(const ParameterBlockRef blocks[kParameterGroupCount]);

// For one stage of a pass: over the group's non-texture parameters that have a register in
// `registers` (kEffectParameterCount entries, -1 where the stage does not read the parameter), from the
// smallest register to the largest register + registers(parameter, platform) - 1.
void ComputeGroupRanges(const int32_t* registers, int32_t platform,
                        EffectRegisterRange ranges[kParameterGroupCount]);

// Copies `count` float4 registers into a stage's shadow registers from `first` on and marks the stage
// dirty; false, writing nothing, when they do not lie within the shadow registers.
bool WriteShadowRegisters(int32_t stage, int32_t first, const float* values, int32_t count);
// A stage's shadow register (four floats), for tests and the effect runtime's reads; null out of range.
const float* GetShadowRegister(int32_t stage, int32_t index);
bool IsShadowStageDirty(int32_t stage);

// For each group in `needed` (bit g) whose item version differs from the one applied last: caches the
// version and block and, when the block is not null, calls the group's handler and uploads each dirty
// stage's range of the group (SetVertexShaderConstantF / SetPixelShaderConstantF), clearing the stage's
// dirty flag. Returns whether any group's version differed.
bool ApplyParameterGroups(C3HlslEffect_D3D* effect, const EffectPassGroupRanges& ranges,
                          const ParameterBlockRef blocks[kParameterGroupCount],
                          const C3EffectParameters& used, uint32_t needed);
// Every group's cached version and block to none: the next application applies every needed group.
void ResetParameterGroupCache();
