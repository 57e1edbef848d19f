// The fixed post-effect graph as the device builds it, in groups, and the device hooks that reach it.
#include "render/FixedRenderTargets.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/EffectTypeTable.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"

namespace {

// A row's inputs end at the first kEnd.
constexpr int32_t kEnd = -1;
constexpr int32_t kNone = eFixedTarget_None;
constexpr int32_t kMaxInputs = 4;

struct NodeRow {
    int32_t mGroup; // the order of creation only
    int32_t mType;
    int32_t mInputs[kMaxInputs];
    int32_t mOutput;
    bool mbClearBeforeDrawing;
};

// In creation order. Group 1, the blur chain: its first node reads the glow source or the 2D shadow
// instead of the main image under the switches its consumers set.
constexpr NodeRow kGraph[] = {
    {1, eEffect_FX_GaussianBlurX1, {0, kNone, kEnd}, 2, false},
    {1, eEffect_FX_GaussianBlurX2, {2, kNone, kEnd}, 3, false},
    {1, eEffect_FX_GaussianBlurX3, {3, kNone, kEnd}, 4, false},
    {1, eEffect_FX_GaussianBlurX4, {4, kNone, kEnd}, 5, false},
    {2, eEffect_FX_DepthOfField, {13, 0, 3, 2}, 0, false},
    {3, eEffect_FX_Glow, {0, 5, kEnd}, 0, false},
    {4, eEffect_FX_DimSelection, {7, 0, kEnd}, 0, false},
    {5, eEffect_FX_2DShadowDiffMask, {8, 4, kEnd}, 9, false},
    {6, eEffect_FX_2DShadowFinal, {0, 9, kEnd}, 0, false},
    {7, eEffect_FX_Color, {0, kEnd}, 0, false},
    {8, eEffect_FX_Levels, {0, kEnd}, 0, false},
    {9, eEffect_FX_Outline, {0, 12, kEnd}, 11, false},
    {10, eEffect_FX_OutlineBlur, {11, kNone, kEnd}, 11, false},
    {11, eEffect_FX_FinalOutline, {0, 11, kEnd}, 0, false},
    {12, eEffect_FX_SMAA_EdgeDetect, {0, kEnd}, 19, true},
    {12, eEffect_FX_SMAA_BlendWeight, {19, kEnd}, 20, false},
    {12, eEffect_FX_SMAA_Final, {20, 0, kEnd}, 0, false},
    {12, eEffect_FX_FXAA, {0, kEnd}, 0, false},
    {13, eEffect_FX_RadialBlur, {0, kEnd}, 0, false},
    {14, eEffect_FX_MotionBlur, {0, kEnd}, 0, false},
    {15, eEffect_FX_SSAO, {15, kNone, kEnd}, 24, false},
    {15, eEffect_FX_OcclusionUpSample, {24, 13, kEnd}, 23, false},
    {15, eEffect_FX_OcclusionFilter, {23, kEnd}, 23, false},
    {16, eEffect_FX_DownSampleDepth, {13, kEnd}, 15, false},
    {16, eEffect_FX_CreateLinearDepth, {1, kEnd}, 14, false},
};

} // namespace

bool RenderDevice::CreateAfterEffects() {
    C3AfterEffect::DestroyAll();
    for (const NodeRow& row : kGraph) {
        C3AfterEffect* const node = C3AfterEffect::Create(row.mType);
        if (!node)
            return false;
        for (int32_t id : row.mInputs) {
            if (id == kEnd)
                break;
            node->AddInput(id);
        }
        node->AddOutput(row.mOutput);
        node->mbClearBeforeDrawing = row.mbClearBeforeDrawing;
    }
    AfterEffects::Reset();
    AfterEffects::ClearFlags();
    return true;
}

void InstallAfterEffectHooks() {
    gRenderDeviceHooks.CreateAfterEffects = [] { RenderDevice::CreateAfterEffects(); };
    gRenderDeviceHooks.DestroyAfterEffects = &C3AfterEffect::DestroyAll;
}
