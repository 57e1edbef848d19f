// The fixed render-target table: sizes and kinds per id, borrowing from the pool, ping-pong and the
// end-of-frame and derived-image release.
#include "render/FixedRenderTargets.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/WeakPointer.h"
#include "render/C3RenderTarget.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderTargetPool.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/RenderQuality.h"

#include <algorithm>

namespace {

// One row of the table. The targets belong to the pool and are held weakly, so one destroyed
// elsewhere reads as null and Ensure borrows another. mWrite and mRead are only aliases of
// mPrimary or mSecond and are never given back themselves. mWidth and mHeight are the planned
// size, which the borrowed target may exceed.
struct Entry {
    WeakPtr<C3RenderTarget> mPrimary;
    WeakPtr<C3RenderTarget> mSecond;
    WeakPtr<C3RenderTarget> mWrite; // set only while a second exists
    WeakPtr<C3RenderTarget> mRead;
    bool mbValid = false;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

// mbSized gates the table: until UpdateSizes sets it, Find answers null and nothing can be
// borrowed. The two switches redirect reads of the main colour, and the deltas hold the result of
// the last SetTexelSize that found its entry.
struct State {
    Entry mEntries[FixedRenderTargets::kCount];
    bool mbSized = false;
    bool mbGlowSwitch = false;
    bool mb2DShadowSwitch = false;
    int32_t mTempTextureId = -1;
    float mDeltaU = 0.0f;
    float mDeltaV = 0.0f;
};

State& GetState() {
    static State state;
    return state;
}

bool InRange(int32_t id) {
    return id >= 0 && id < FixedRenderTargets::kCount;
}

// Null before UpdateSizes or out of range.
Entry* Find(int32_t id) {
    State& s = GetState();
    return s.mbSized && InRange(id) ? &s.mEntries[id] : nullptr;
}

// The blur chain's square sides: the first is S, each next half the one before.
uint32_t BlurSide(uint32_t width, uint32_t height) {
    constexpr uint32_t kLargeSide = 512;
    constexpr uint32_t kMediumSide = 256;
    constexpr uint32_t kSmallSide = 128;
    // The comparisons are strict, so a quarter equal to a step takes that step. A 1920 x 1080 view
    // gives 480 and so 512; a longer side of 1024 gives 256 and so 256; 512 or less gives 128.
    const uint32_t quarter = std::max(width, height) / 4;
    if (quarter > kMediumSide)
        return kLargeSide;
    if (quarter > kSmallSide)
        return kMediumSide;
    return kSmallSide;
}

int32_t PrimaryKind(int32_t id) {
    switch (id) {
    case eFixedTarget_SceneDepth:
        return eTargetKind_DepthStencil;
    case eFixedTarget_LinearDepth:
    case eFixedTarget_LinearDepthQuarter:
    case eFixedTarget_BlurredLinearDepth:
        return eTargetKind_FloatR32;
    case eFixedTarget_DynamicLight:
    case eFixedTarget_HalfFloatSpare:
        return eTargetKind_HalfFloat;
    case eFixedTarget_Velocity:
    case eFixedTarget_VelocityPrev:
        return eTargetKind_HalfFloatVelocity;
    default:
        return eTargetKind_ColorSRGB;
    }
}

// The blurred depth gets a second target of its primary's float kind, so depth keeps its precision
// whichever side a pass writes.
int32_t SecondKind(int32_t id) {
    return id == eFixedTarget_BlurredLinearDepth ? eTargetKind_FloatR32 : eTargetKind_ColorSRGB;
}

// The outline image is drawn at twice the size where shadows are of high or medium quality.
bool OutlineDoubled() {
    const int32_t quality = GetShadowQuality();
    return quality == 0 || quality == 1;
}

// Without a second target mWrite is empty and the primary is the side to write. The answer is null
// when nothing has been borrowed.
C3RenderTarget* WriteSide(const Entry& e) {
    return e.mSecond ? e.mWrite.get() : e.mPrimary.get();
}

// Clearing the pointer keeps the same target from being given back twice. Empty entries come
// through here as well, so the pool's Release is also called with null.
void GiveBack(WeakPtr<C3RenderTarget>& target) {
    RenderTargetPool::Release(target.get());
    target.Clear();
}

// Everything the entry holds goes back: the write side and, should a ping-pong still be running, the
// other target too (a target never given back would stay in use in the pool for good).
void ReleaseEntry(Entry& e) {
    // Only the two real targets go back to the pool; the aliases are just cleared, since releasing
    // them would return a target twice. Size and valid flag stay, so a later Ensure can borrow
    // again at the same size.
    GiveBack(e.mSecond);
    GiveBack(e.mPrimary);
    e.mWrite.Clear();
    e.mRead.Clear();
}

// The ids the scene itself produces (or that nothing produces) survive a chained post effect.
bool SurvivesChainedEffect(int32_t id) {
    switch (id) {
    case eFixedTarget_MainColor:
    case eFixedTarget_GlowSource:
    case eFixedTarget_2DShadow:
    case eFixedTarget_Normal:
    case eFixedTarget_Outline:
    case eFixedTarget_Depth:
    case eFixedTarget_GBuffer0:
    case eFixedTarget_DynamicLight:
    case eFixedTarget_HalfFloatSpare:
    case eFixedTarget_Velocity:
    case eFixedTarget_VelocityPrev:
        return true;
    default:
        return false;
    }
}

// A texel's size along a side; a side of 0 gives 0 rather than infinity.
float TexelDelta(int32_t side) {
    return side > 0 ? 1.0f / float(side) : 0.0f;
}

} // namespace

void FixedRenderTargets::UpdateSizes() {
    State& s = GetState();
    for (Entry& e : s.mEntries) {
        // The targets must go back before the entry is overwritten, or the table would forget them
        // while the pool still counts them as in use. The reset also clears the valid flag.
        ReleaseEntry(e);
        e = Entry{};
    }
    int32_t width = 0;
    int32_t height = 0;
    GetRenderViewportSize(width, height);
    const int32_t side = int32_t(BlurSide(uint32_t(width), uint32_t(height)));
    for (int32_t id = 0; id < kCount; ++id) {
        Entry& e = s.mEntries[id];
        e.mWidth = width;
        e.mHeight = height;
        if (id == eFixedTarget_LinearDepthQuarter || id == eFixedTarget_OcclusionQuarter) {
            e.mWidth = width / 2;
            e.mHeight = height / 2;
        } else if (id >= eFixedTarget_GaussX1 && id <= eFixedTarget_GaussX4) {
            // Each id shifts the side once more, so the four ids must stay consecutive and in
            // order: a side of 512 gives 512, 256, 128 and 64.
            e.mWidth = e.mHeight = side >> (id - eFixedTarget_GaussX1);
        }
    }
    s.mbSized = true;
}

bool FixedRenderTargets::Ensure(int32_t id) {
    Entry* const e = Find(id);
    if (!e)
        return false;
    // A primary already borrowed is kept, so repeated calls within a frame cost nothing and leave
    // its contents alone.
    if (e->mPrimary)
        return true;
    const int32_t kind = PrimaryKind(id);
    C3RenderTarget* target = nullptr;
    if (id == eFixedTarget_Outline && OutlineDoubled())
        target = RenderTargetPool::Acquire(uint32_t(e->mWidth) * 2, uint32_t(e->mHeight) * 2, kind);
    // This also catches a doubled outline the pool could not supply: at 1920 x 1080 it first asks
    // for 3840 x 2160, then settles for the plain size. The entry keeps the plain size either way.
    if (!target)
        target = RenderTargetPool::Acquire(uint32_t(e->mWidth), uint32_t(e->mHeight), kind);
    e->mPrimary = target;
    return target != nullptr;
}

C3RenderTarget* FixedRenderTargets::GetWriteTarget(int32_t id) {
    if (!Ensure(id))
        return nullptr;
    return WriteSide(*Find(id));
}

C3RenderTarget* FixedRenderTargets::GetReadTexture(int32_t id) {
    const State& s = GetState();
    // Only reads are redirected, and glow wins when both switches are on; GetWriteTarget still
    // answers the real main colour. Nothing is borrowed here, so the answer is null if the chosen
    // id holds no target.
    if (id == eFixedTarget_MainColor) {
        if (s.mbGlowSwitch)
            id = eFixedTarget_GlowSource;
        else if (s.mb2DShadowSwitch)
            id = eFixedTarget_2DShadow;
    }
    const Entry* const e = Find(id);
    if (!e)
        return nullptr;
    // mRead is set once a ping-pong has a finished side to read. Otherwise the reader gets the
    // write side, which is the primary when there is no second.
    if (C3RenderTarget* const read = e->mRead.get())
        return read;
    return WriteSide(*e);
}

// The flag is reached without Find, so it can be set before the sizes are known, but UpdateSizes
// then clears it.
void FixedRenderTargets::MarkValid(int32_t id, bool valid) {
    if (InRange(id))
        GetState().mEntries[id].mbValid = valid;
}

bool FixedRenderTargets::IsValid(int32_t id) {
    return InRange(id) && GetState().mEntries[id].mbValid;
}

void FixedRenderTargets::InvalidateAll() {
    for (Entry& e : GetState().mEntries)
        e.mbValid = false;
}

void FixedRenderTargets::AllocatePingPong(int32_t id, int32_t passCount) {
    if (!Ensure(id))
        return;
    Entry& e = *Find(id);
    // A second left from an earlier ping-pong goes back first, so calling this twice in a row does
    // not strand a target in the pool.
    GiveBack(e.mSecond);
    e.mWrite.Clear();
    e.mRead.Clear();
    C3RenderTarget* const second =
        RenderTargetPool::Acquire(uint32_t(e.mWidth), uint32_t(e.mHeight), SecondKind(id));
    // Without a second target the entry works as a single one: writes go to the primary and Swap
    // does nothing.
    if (!second)
        return;
    e.mSecond = second;
    // The starting side is chosen so that the last pass lands in the primary, given one Swap
    // between passes. Three passes write primary, second, primary; two write second, primary. The
    // result then outlives ReleasePingPong. With an even count the primary also starts as the side
    // to read.
    if (passCount % 2 != 0) {
        e.mWrite = e.mPrimary.get();
    } else {
        e.mWrite = second;
        e.mRead = e.mPrimary.get();
    }
}

// The side just written becomes the one to read, and the other becomes the one to write. Call it
// after a pass has finished writing, not before.
void FixedRenderTargets::Swap(int32_t id) {
    Entry* const e = Find(id);
    if (!e || !e->mSecond)
        return;
    C3RenderTarget* const written = e->mWrite.get();
    e->mRead = written;
    e->mWrite = written == e->mSecond.get() ? e->mPrimary.get() : e->mSecond.get();
}

// Reads and writes both fall back to the primary, and whatever the second target held is given up.
void FixedRenderTargets::ReleasePingPong(int32_t id) {
    Entry* const e = Find(id);
    if (!e)
        return;
    GiveBack(e->mSecond);
    e->mWrite.Clear();
    e->mRead.Clear();
}

void FixedRenderTargets::Release(int32_t id) {
    if (Entry* const e = Find(id))
        ReleaseEntry(*e);
}

void FixedRenderTargets::SwapMainAndInvalidate(bool mainWritten) {
    // The swap makes the effect's output the main image that the next effect reads. The main
    // colour survives InvalidateDerived, so its ping-pong carries on.
    if (mainWritten)
        Swap(eFixedTarget_MainColor);
    InvalidateDerived();
}

void FixedRenderTargets::InvalidateDerived() {
    State& s = GetState();
    for (int32_t id = 0; id < kCount; ++id) {
        if (SurvivesChainedEffect(id))
            continue;
        // Both the target and the flag must go: these images were made from the previous main
        // picture, and a flag left set would let a later effect take them as current.
        ReleaseEntry(s.mEntries[id]);
        s.mEntries[id].mbValid = false;
    }
}

void FixedRenderTargets::ReleaseAll() {
    for (Entry& e : GetState().mEntries)
        ReleaseEntry(e);
}

// Only the targets go back. The valid flags are left as they are, and clearing them takes a call
// to InvalidateAll.
void FixedRenderTargets::EndFrame() {
    ReleasePingPong(eFixedTarget_MainColor);
    ReleaseAll();
}

void FixedRenderTargets::Destroy() {
    // Targets are given back before the purge, so none of the table's own is still marked in use
    // when the pool empties. Afterwards Ensure fails until UpdateSizes has run again; the switches
    // and the temporary texture id keep their values.
    ReleaseAll();
    RenderTargetPool::PurgeAll();
    State& s = GetState();
    for (Entry& e : s.mEntries)
        e = Entry{};
    s.mbSized = false;
}

void FixedRenderTargets::SetTexelSize(int32_t id) {
    const Entry* const e = Find(id);
    if (!e)
        return;
    int32_t width = e->mWidth;
    int32_t height = e->mHeight;
    // The borrowed target's real size wins over the planned one, which matters for the doubled
    // outline: 3840 wide gives 1/3840, not 1/1920. With nothing borrowed, the planned size is
    // used.
    if (const C3RenderTarget* const target = WriteSide(*e)) {
        width = int32_t(target->GetWidth());
        height = int32_t(target->GetHeight());
    }
    State& s = GetState();
    s.mDeltaU = TexelDelta(width);
    // The blur chain's targets are square, so one delta serves both directions.
    const bool square = id >= eFixedTarget_GaussX1 && id <= eFixedTarget_GaussX4;
    s.mDeltaV = square ? s.mDeltaU : TexelDelta(height);
}

void FixedRenderTargets::GetTexelSize(float& deltaU, float& deltaV) {
    deltaU = GetState().mDeltaU;
    deltaV = GetState().mDeltaV;
}

void FixedRenderTargets::SetGlowSwitch(bool on) {
    GetState().mbGlowSwitch = on;
}

void FixedRenderTargets::Set2DShadowSwitch(bool on) {
    GetState().mb2DShadowSwitch = on;
}

void FixedRenderTargets::SetTempTextureId(int32_t id) {
    GetState().mTempTextureId = id;
}

int32_t FixedRenderTargets::GetTempTextureId() {
    return GetState().mTempTextureId;
}

int32_t FixedRenderTargets::GetTargetIdOfParameter(int32_t parameter) {
    struct Row {
        int32_t mParameter;
        int32_t mId;
    };
    static constexpr Row kRows[] = {
        {eParam_sRenderTargetMap, eFixedTarget_MainColor},
        {eParam_sDepthBufferMap, eFixedTarget_SceneDepth},
        {eParam_sGaussX1Map, eFixedTarget_GaussX1},
        {eParam_sGaussX2Map, eFixedTarget_GaussX2},
        {eParam_sGaussX3Map, eFixedTarget_GaussX3},
        {eParam_sGaussX4Map, eFixedTarget_GaussX4},
        {eParam_sGlowMap, eFixedTarget_GlowSource},
        {eParam_s2DShadowTexture, eFixedTarget_2DShadow},
        {eParam_s2DShadowMaskTexture, eFixedTarget_2DShadowMask},
        {eParam_sNormalTargetMap, eFixedTarget_Normal},
        {eParam_sOutlineTargetMap, eFixedTarget_Outline},
        {eParam_sDepthtTargetMap, eFixedTarget_Depth},
        {eParam_sGBuffer0Map, eFixedTarget_GBuffer0},
        {eParam_sLinearDepthMap, eFixedTarget_LinearDepth},
        {eParam_sLinearDepthQuarterMap, eFixedTarget_LinearDepthQuarter},
        {eParam_sBlurredLinearDepthMap, eFixedTarget_BlurredLinearDepth},
        {eParam_sSMAAEdges, eFixedTarget_SMAAEdges},
        {eParam_sSMAABlend, eFixedTarget_SMAABlend},
        {eParam_sDynamicLightMap, eFixedTarget_DynamicLight},
        {eParam_sOcclusionMap, eFixedTarget_Occlusion},
        {eParam_sOcclusionQuarterMap, eFixedTarget_OcclusionQuarter},
        {eParam_sVelocityMap, eFixedTarget_Velocity},
        {eParam_sVelocityMapPrev, eFixedTarget_VelocityPrev},
    };
    for (const Row& row : kRows)
        if (row.mParameter == parameter)
            return row.mId;
    // -1 is outside the id range, so passing it on to the getters gives null or a size of 0.
    return -1;
}

// This is the planned size, not that of the borrowed target, so a doubled outline still reports
// the plain one. Before UpdateSizes, or for an unknown id, both sides are 0.
void FixedRenderTargets::GetSize(int32_t id, int32_t& width, int32_t& height) {
    const Entry* const e = Find(id);
    width = e ? e->mWidth : 0;
    height = e ? e->mHeight : 0;
}

C3RenderTarget* FixedRenderTargets::GetPrimary(int32_t id) {
    const Entry* const e = Find(id);
    return e ? e->mPrimary.get() : nullptr;
}

// Null unless a ping-pong is set up for the id. Like GetPrimary, it borrows nothing.
C3RenderTarget* FixedRenderTargets::GetSecond(int32_t id) {
    const Entry* const e = Find(id);
    return e ? e->mSecond.get() : nullptr;
}

void FixedRenderTargets::InstallHooks() {
    // The release hook runs the full Destroy, so the size hook has to run before any target can be
    // borrowed again.
    gRenderDeviceHooks.ReleaseFixedRenderTargets = &FixedRenderTargets::Destroy;
    gRenderDeviceHooks.UpdateFixedRenderTargetSizes = &FixedRenderTargets::UpdateSizes;
    gRenderDeviceHooks.GetFixedReadTarget = &FixedRenderTargets::GetReadTexture;
}
