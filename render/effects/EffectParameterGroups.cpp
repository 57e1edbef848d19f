// Group register ranges, the shadow registers, the per-group caches and versioned application.
#include "render/effects/EffectParameterGroups.h"

#include "foundation/Prefetch.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace platform;

namespace {

// Turns parameter blocks into shader constants with as few uploads as the versions allow. For each
// needed group, ApplyParameterGroups compares the block's version with the cached one; on a
// difference it calls the group's handler, whose values land in the shadow registers through
// WriteShadowRegisters and mark the stage dirty, and Commit then uploads the group's range. Shadow
// registers, caches, handlers and prefetches share one process-wide state without locking.
// Handlers must be installed and ranges computed before the first draw that relies on them.
constexpr int32_t kFloatsPerRegister = 4;

// The dirty flag covers the whole stage, not single registers or groups, so what gets uploaded
// depends on the range of the group being committed.
struct ShadowStage {
    float mRegisters[kShadowRegisterCount * kFloatsPerRegister] = {};
    bool mbDirty = false;
};

// What was applied last for a group; unknown after a reset of the cache.
struct GroupCache {
    bool mbKnown = false;
    uint32_t mVersion = 0;
    const void* mpBlock = nullptr;
};

struct GroupState {
    ShadowStage mStages[kEffectStageCount];
    GroupCache mCache[kParameterGroupCount];
    ParameterGroupHandler mHandlers[kParameterGroupCount] = {};
    ParameterBlockPrefetch mPrefetches[kParameterGroupCount] = {};
};

// Built on first use, so handlers can be installed during static initialisation of other units.
GroupState& State() {
    static GroupState state;
    return state;
}

bool IsValidStage(int32_t stage) {
    return stage >= 0 && stage < kEffectStageCount;
}

// Uploads the group's range of each dirty stage: the one device call per stage and group.
void Commit(GraphicsDevice* device, const EffectPassGroupRanges& ranges, int32_t group) {
    for (int32_t stage = 0; stage < kEffectStageCount; ++stage) {
        ShadowStage& shadow = State().mStages[stage];
        const EffectRegisterRange& range = ranges.mRanges[stage][group];
        // A dirty stage in which this group has no range keeps its flag, and a later group's
        // commit can still upload it.
        if (!shadow.mbDirty || range.mCount <= 0)
            continue;
        // Ranges come from effect binaries: one outside the shadow registers uploads nothing.
        if (range.mFirst < 0 || range.mFirst > kShadowRegisterCount - range.mCount)
            continue;
        if (device) {
            const float* const data = &shadow.mRegisters[range.mFirst * kFloatsPerRegister];
            if (stage == eEffectStage_Vertex)
                device->SetVertexShaderConstantF(uint32_t(range.mFirst), data, uint32_t(range.mCount));
            else
                device->SetPixelShaderConstantF(uint32_t(range.mFirst), data, uint32_t(range.mCount));
        }
        // Clears the flag for the whole stage although only this group's range went up. A handler
        // must therefore write only registers of its own group; others would wait until something
        // marks the stage dirty again. The flag also clears when there is no device.
        shadow.mbDirty = false;
    }
}

} // namespace

void SetParameterGroupHandler(int32_t group, ParameterGroupHandler handler) {
    if (group >= 0 && group < kParameterGroupCount)
        State().mHandlers[group] = handler;
}

void SetParameterBlockPrefetch(int32_t group, ParameterBlockPrefetch prefetch) {
    if (group >= 0 && group < kParameterGroupCount)
        State().mPrefetches[group] = prefetch;
}

void PrefetchParameterBlockHeads(const ParameterBlockRef blocks[kParameterGroupCount]) {
    const GroupState& state = State();
    // The group's prefetch serves only as a sign that the group wants prefetching; it is not
    // called, and the block is not read.
    for (int32_t group = 0; group < kParameterGroupCount; ++group)
        if (const void* const block = blocks[group].mpBlock; block && state.mPrefetches[group])
            PrefetchForRead(block);
}

void PrefetchParameterBlocks(const ParameterBlockRef blocks[kParameterGroupCount]) {
    const GroupState& state = State();
    for (int32_t group = 0; group < kParameterGroupCount; ++group) {
        const void* const block = blocks[group].mpBlock;
        if (!block)
            continue;
        if (const ParameterBlockPrefetch prefetch = state.mPrefetches[group])
            prefetch(block);
    }
}

void ComputeGroupRanges(const int32_t* registers, int32_t platform,
                        EffectRegisterRange ranges[kParameterGroupCount]) {
    for (int32_t group = 0; group < kParameterGroupCount; ++group) {
        const C3EffectParameters& members = GetParameterGroup(group);
        // Registers come from effect binaries: the arithmetic must not overflow whatever they hold.
        int64_t first = INT32_MAX;
        // Stays -1 while no member has a register, which selects the empty range below.
        int64_t last = -1;
        for (int32_t p = 0; p < kEffectParameterCount; ++p) {
            if (!members.Contains(p) || IsTextureParameter(p) || registers[p] < 0)
                continue;
            // The range spans gaps: a parameter of four registers at 4 and one of a single
            // register at 10 give first 4, last 10, count 7. Registers 8 and 9 are uploaded too,
            // with whatever the shadow copy holds.
            first = std::min<int64_t>(first, registers[p]);
            last = std::max<int64_t>(last, int64_t(registers[p]) + EffectParameterRegisters(p, platform) - 1);
        }
        ranges[group] = last < 0
                            ? EffectRegisterRange{}
                            : EffectRegisterRange{int32_t(first),
                                                  int32_t(std::min<int64_t>(last - first + 1, INT32_MAX))};
    }
}

bool WriteShadowRegisters(int32_t stage, int32_t first, const float* values, int32_t count) {
    // The limit is subtracted rather than added so that large values cannot overflow: with 512
    // registers and count 2, first 510 passes and 511 fails. A count above 512 makes the limit
    // negative and always fails.
    if (!IsValidStage(stage) || first < 0 || count < 0 || first > kShadowRegisterCount - count)
        return false;
    ShadowStage& shadow = State().mStages[stage];
    std::memcpy(&shadow.mRegisters[first * kFloatsPerRegister], values,
                size_t(count) * kFloatsPerRegister * sizeof(float));
    // Set without comparing old and new values, and also for a count of 0.
    shadow.mbDirty = true;
    return true;
}

const float* GetShadowRegister(int32_t stage, int32_t index) {
    if (!IsValidStage(stage) || index < 0 || index >= kShadowRegisterCount)
        return nullptr;
    // Points into the live shadow storage, so later writes show through it.
    return &State().mStages[stage].mRegisters[index * kFloatsPerRegister];
}

bool IsShadowStageDirty(int32_t stage) {
    return IsValidStage(stage) && State().mStages[stage].mbDirty;
}

bool ApplyParameterGroups(C3HlslEffect_D3D* effect, const EffectPassGroupRanges& ranges,
                          const ParameterBlockRef blocks[kParameterGroupCount],
                          const C3EffectParameters& used, uint32_t needed) {
    GroupState& state = State();
    // Asked once per draw: a handler never changes the device.
    GraphicsDevice* const device = RenderDevice::GetDevice();
    bool anyDiffered = false;
    // Stops once no higher bit is left: needed 0x5 handles group 0, skips 1, handles 2 and ends at
    // 3.
    for (int32_t group = 0; group < kParameterGroupCount && (needed >> group) != 0; ++group) {
        if (!(needed >> group & 1u))
            continue;
        GroupCache& cache = state.mCache[group];
        const ParameterBlockRef& item = blocks[group];
        // Only the version is compared, not the pointer: a different block with the same version
        // counts as already applied. Group caches outside the needed mask stay as they are.
        if (cache.mbKnown && cache.mVersion == item.mVersion)
            continue;
        anyDiffered = true;
        const void* const previous = cache.mpBlock;
        // Stored before the null test, so a null block also becomes the known state: repeating its
        // version is skipped, and the next real block gets a null previous. The old pointer has to
        // be read first for the handler, and that block must still be alive if the handler reads
        // it.
        cache = GroupCache{true, item.mVersion, item.mpBlock};
        if (!item.mpBlock)
            continue;
        if (ParameterGroupHandler handler = state.mHandlers[group])
            handler(effect, used, item.mpBlock, previous);
        // Follows the handler directly, so its writes are uploaded before the next group's handler
        // can mark the stage again.
        Commit(device, ranges, group);
    }
    return anyDiffered;
}

void ResetParameterGroupCache() {
    // Clears only versions and block pointers; shadow values, dirty flags and handlers stay.
    // Without this between passes, a matching version would skip a group even though the next pass
    // may keep its parameters in other registers.
    for (GroupCache& cache : State().mCache)
        cache = GroupCache{};
}
