// The shadow passes: stencil marking, shadow maps, per-mesh and cascaded lights and their applies.
#include "render/frame/ShadowPasses.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScratchBuffer.h"
#include "object/Handle.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/RenderTargetSet.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderInputs.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowCasters.h"
#include "render/frame/ShadowLayer.h"
#include "render/frame/ShadowMath.h"
#include "render/frame/ShadowParameters.h"
#include "render/frame/ShadowStencil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Runs the shadow lights of a scene one after another, each in the same order: mark receiving
// pixels in the stencil, draw a depth map from the light, then apply it full screen where the mark
// is set. Per-mesh lights repeat the last two steps for each caster, cascaded lights for each
// slice of the view range from far to near. The lights share one stencil mark, so a light's
// marking must come before its applies. A map goes back to the pool only after the draws that
// sample it.
ShadowPassSeams gShadowPassSeams;

namespace {

using RS = C3RenderStateBlock;

// Profiler colours of the passes.
constexpr int32_t kEventColorMarkStencil = 1;
constexpr int32_t kEventColorLight = 3;
constexpr int32_t kEventColorCascade = 4;
constexpr int32_t kEventColorShadowMap = 5;
constexpr int32_t kEventColorApply = 6;
// A point light this close to a mesh centre shines along the unnormalised offset.
constexpr float kMinDirectionSquared = 1e-20f;
// Cascaded lights stand this many caster diagonals behind the casters' centre.
constexpr float kCascadeLightBackOff = 0.7f;
// Keeps the fade finite for a view far clip of 0.
constexpr float kMinFarClip = 1e-6f;

// Shadow cameras and maps live for one apply: numbering them keeps equal keys for equal blocks only.
uint32_t NextShadowObjectId() {
    // The increment comes first, so numbering starts at 1 and differs from the blocks' default id
    // of 0.
    static uint32_t id = 0;
    return ++id;
}

// Brackets a pass in a profiler event: a name taken as plain text, or a name and a number.
struct RenderEvent {
    RenderEvent(int32_t color, const char* name) { BeginRenderEvent(color, "%s", name); }
    RenderEvent(int32_t color, const char* name, int32_t number) {
        BeginRenderEvent(color, "%s %d", name, number);
    }
    ~RenderEvent() { EndRenderEvent(); }
    // A copy would end the same profiler event twice, so copying is ruled out.
    RenderEvent(const RenderEvent&) = delete;
    RenderEvent& operator=(const RenderEvent&) = delete;
};

// Copies just the five stencil fields, so depth bounds or a depth test already set in the state
// survive. Assigning the whole apply state would lose them.
void SetApplyStencil(RS& state) {
    const RS apply = GetShadowApplyState();
    for (int32_t field : {eRS_StencilTest, eRS_StencilCompare, eRS_StencilReadMask, eRS_StencilReference,
                          eRS_StencilWriteMask})
        RS::SetField(state, field, RS::GetField(apply, field));
}

// Leaves the fades at 0 and the key uncomputed: the caller fills in what it needs and then calls
// ComputeKey. The block points at the camera and the map's texture, so both must outlive its use.
ShadowParameters MakeShadowParameters(const ShadowCamera& camera, const RenderLight& light,
                                      C3RenderTarget& map, RenderCamera* viewCamera) {
    ShadowParameters block;
    block.mpShadowTexture = &map.GetTexture();
    block.mShadowTextureId = NextShadowObjectId();
    block.mpViewCamera = viewCamera;
    block.mpShadowCamera = &camera;
    block.mShadowCameraId = NextShadowObjectId();
    block.mIntensity = light.mIntensity;
    block.mBias = ComputeShadowBias(camera.mNearClip, camera.mFarClip);
    return block;
}

void RenderMeshShadows(const SceneShadowInputs& scene, const RenderLight& light) {
    const RenderEvent event(kEventColorLight, light.mpAgentName ? light.mpAgentName : "");
    const Handle<C3EffectBinary> effect = GetEffectForType(eEffect_DirectionalLightShadow, 0);
    // Marked once for all casters of the light; the negative depth means no depth limit.
    MarkShadowStencil(scene, light, -1.0f);
    const MeshRenderValues** casters = CollectShadowCasters(scene.mpMeshes, scene.mMeshCount, &light);
    if (!casters)
        return;
    const bool hardware = HasRenderCapability(eRenderCap_HardwareShadowMaps);
    // The caster list ends with a null pointer.
    for (; *casters; ++casters) {
        const MeshRenderValues& mesh = **casters;
        Vector3 direction = light.mDirection;
        if (light.mLightType == eLightType_PointShadows) {
            direction = mesh.mWorldCentre - light.mPosition;
            const float squared = direction.LengthSquared();
            // An offset of (0, 3, 4) has a squared length of 25 and becomes (0, 0.6, 0.8). A mesh
            // centred on the light is divided by 1, which keeps the direction finite.
            direction = direction / (squared < kMinDirectionSquared ? 1.0f : std::sqrt(squared));
        }
        ShadowCamera camera;
        FitShadowCamera(mesh.mWorldCentre, direction, mesh.mWorldCorners, hardware, camera);
        // The current list position with a count of 1 serves as an array holding just this mesh.
        void* const lists = gShadowPassSeams.BuildDrawLists(casters, 1, camera, kShadowCasterPassMask);
        C3RenderTarget* const map = RenderShadowMap(kShadowMapSize, lists, eTargetKind_ShadowDepth16);
        // Released before the null check, so a failed map doesn't leak the lists.
        gShadowPassSeams.ReleaseDrawLists(lists);
        if (!map)
            continue;
        ApplyShadow(camera, light, *map, effect, scene.mpViewCamera);
        RenderTargetPool::Release(map);
    }
}

void RenderCascadedShadows(const SceneShadowInputs& scene, const RenderLight& light) {
    const RenderEvent event(kEventColorLight, light.mpAgentName ? light.mpAgentName : "");
    if (!scene.mpViewCamera)
        return;
    RenderCamera& view = *scene.mpViewCamera;
    const bool depthBounds = HasRenderCapability(eRenderCap_DepthBounds);
    const float maxDistance = light.mShadowMaxDistance;
    // The clamp also keeps the split arrays below large enough: they hold 11 values, and n
    // cascades need n + 1.
    const int32_t cascades = std::clamp(light.mShadowCascades, 1, kMaxShadowCascades);
    const float nearClip = view.GetNearClip();
    const float farClip = std::min(maxDistance, view.GetFarClip());
    const float viewFar = std::max(view.GetFarClip(), kMinFarClip);
    // Fades are fractions of the view's far clip. A maximum distance of 100, a falloff of 0.25 and
    // a far clip of 1000 give a start of 0.075 and an end of 0.1.
    const float fadeStart = (1.0f - light.mShadowDistanceFalloff) * maxDistance / viewFar;
    const float fadeEnd = maxDistance / viewFar;

    const MeshRenderValues** const casters = CollectShadowCasters(scene.mpMeshes, scene.mMeshCount, &light);
    int32_t casterCount = 0;
    // Starts inverted, so the first corner sets both ends. With no casters it stays inverted, and
    // the function returns before using it.
    Vector3 boxMin{FLT_MAX, FLT_MAX, FLT_MAX}, boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (; casters && casters[casterCount]; ++casterCount)
        for (const Vector3& c : casters[casterCount]->mWorldCorners) {
            boxMin = {std::min(boxMin.x, c.x), std::min(boxMin.y, c.y), std::min(boxMin.z, c.z)};
            boxMax = {std::max(boxMax.x, c.x), std::max(boxMax.y, c.y), std::max(boxMax.z, c.z)};
        }

    float nearSplits[kMaxShadowCascades + 1], farSplits[kMaxShadowCascades + 1];
    ComputeCascadeSplits(nearClip, farClip, cascades, nearSplits, farSplits);
    // Limits the mark to the shadowed distance, so receivers beyond farClip get no shadow from
    // this light.
    MarkShadowStencil(scene, light, GetCameraProjectedDepth(view, farClip));
    // Without casters the stencil is still marked, but no map is drawn.
    if (casterCount == 0)
        return;

    const Vector3 centre = (boxMin + boxMax) * 0.5f;
    const float diagonal = (boxMax - boxMin).Length();
    // Steps back against the light's direction: a diagonal of 10 puts the light 7 units behind the
    // centre.
    const Vector3 lightPosition = centre - light.mDirection * (diagonal * kCascadeLightBackOff);
    Vector3 boxCorners[8];
    // Bit 0 picks x, bit 1 y and bit 2 z, the corner order the depth clipping expects. Corner 5 is
    // (max x, min y, max z).
    for (int i = 0; i < 8; ++i)
        boxCorners[i] = {i & 1 ? boxMax.x : boxMin.x, i & 2 ? boxMax.y : boxMin.y,
                         i & 4 ? boxMax.z : boxMin.z};

    const Handle<C3EffectBinary> cascadeEffect = GetEffectForType(eEffect_CascadeLightShadow, 0);
    const Handle<C3EffectBinary> nullEffect = GetEffectForType(eEffect_FX_Null, 0);
    // Far to near matters without depth bounds: each cascade shades what lies behind its near
    // split and then unmarks it, leaving the rest to nearer ones. In the opposite order cascade 0,
    // which has no depth limit, would shade every marked pixel first.
    for (int32_t i = cascades - 1; i >= 0; --i) {
        const RenderEvent cascadeEvent(kEventColorCascade, "Cascade", i);
        const float zNear = GetCameraProjectedDepth(view, nearSplits[i]);
        const float zFar = GetCameraProjectedDepth(view, farSplits[i]);
        ShadowCamera camera;
        FitCascadeCamera(view, boxCorners, camera, lightPosition, centre, nearSplits[i], farSplits[i]);
        void* const lists =
            gShadowPassSeams.BuildDrawLists(casters, casterCount, camera, kShadowCasterPassMask);
        C3RenderTarget* const map = RenderShadowMap(kShadowMapSize, lists, eTargetKind_ShadowDepth24);
        gShadowPassSeams.ReleaseDrawLists(lists);
        if (!map)
            continue;
        ShadowParameters block = MakeShadowParameters(camera, light, *map, scene.mpViewCamera);
        // The fades belong to the key, so they are set before it is computed.
        block.mFadeStart = fadeStart;
        block.mFadeEnd = fadeEnd;
        block.ComputeKey();
        // Nearer cascades are drawn later: each may only shade what lies behind its near split.
        const bool limitByDepthTest = !depthBounds && i > 0;
        FullScreenDrawParameters draw;
        draw.mpShadow = &block;
        {
            const RenderEvent applyEvent(kEventColorApply, "Shadow Apply");
            if (depthBounds) {
                RS::SetField(draw.mStates, eRS_DepthBounds, 1);
                // The farthest cascade's upper bound is opened to 1, so rounding in the projected
                // far split can't cut off its last pixels.
                RenderDevice::SetDepthBounds(zNear, i == cascades - 1 ? 1.0f : zFar);
            } else if (limitByDepthTest) {
                RS::SetField(draw.mStates, eRS_DepthTest, 1);
                // The quad lies at the near split's depth, so the test passes where the stored
                // scene depth is equal or greater, at or behind the split.
                RS::SetField(draw.mStates, eRS_DepthCompare, eCompare_LessEqual);
                draw.mQuadDepth = zNear;
            }
            SetApplyStencil(draw.mStates);
            gFrameSeams.DrawFullScreenEffect(cascadeEffect, scene.mpViewCamera, kAllEffectPasses, &draw);
        }
        if (limitByDepthTest) {
            // Clear the mark where this cascade shaded, so nearer cascades leave those pixels alone.
            const RenderEvent maskEvent(kEventColorApply, "Shadow Cascade Mask");
            // The copy keeps the quad depth, depth test and stencil test, so it covers the same
            // pixels as the apply. It must follow the apply, which needs the mark it clears.
            FullScreenDrawParameters mask = draw;
            RS::SetField(mask.mStates, eRS_ColorWriteMask, 0);
            // The apply state writes no stencil bits; opening only the receiver bit lets the zero
            // operation clear the mark and leave the layer bits intact.
            RS::SetField(mask.mStates, eRS_StencilWriteMask, kShadowReceiverStencilBit);
            RS::SetField(mask.mStates, eRS_StencilPass, eStencilOp_Zero);
            gFrameSeams.DrawFullScreenEffect(nullEffect, scene.mpViewCamera, kAllEffectPasses, &mask);
        }
        RenderTargetPool::Release(map);
    }
}

} // namespace

// Draws the marking passes in the order they were built, since the first clears old marks and
// later ones add to them. Without layers the stencil is left untouched.
void MarkShadowStencil(const SceneShadowInputs& scene, const RenderLight& light, float maxDepth) {
    if (!scene.mpLayers)
        return;
    const RenderEvent event(kEventColorMarkStencil, "Mark Stencil Buffer");
    DCArray<C3RenderStateBlock> passes;
    BuildShadowStencilPasses(*scene.mpLayers, &light, maxDepth, passes);
    FullScreenDrawParameters draw;
    // Same condition as in the marking states: the depth test is on only for a positive depth, and
    // the quad must then lie at that depth.
    if (maxDepth > 0.0f)
        draw.mQuadDepth = maxDepth;
    const Handle<C3EffectBinary> effect = GetEffectForType(eEffect_FX_Null, 0);
    for (const C3RenderStateBlock& pass : passes) {
        draw.mStates = pass;
        // Without a camera the draw uses its default one.
        gFrameSeams.DrawFullScreenEffect(effect, nullptr, kAllEffectPasses, &draw);
    }
}

// Borrows a target, clears it and draws the casters into it with no colour target set. Null lists
// are passed on to the seam as they are.
C3RenderTarget* RenderShadowMap(int32_t size, void* lists, int32_t kind) {
    const RenderEvent event(kEventColorShadowMap, "Shadow Map");
    C3RenderTarget* const map = RenderTargetPool::Acquire(uint32_t(size), uint32_t(size), kind);
    if (!map)
        return nullptr;
    RenderTargetSet set;
    set.SetDepthTarget(map);
    RenderClearParams clear = RenderClearParams::Full();
    std::fill(clear.mColor, clear.mColor + 4, 1.0f);
    // Each push needs the pop below; the early return for a missing target comes before it, so the
    // two stay balanced.
    RenderDevice::PushRenderTargetSet(set, clear);
    gShadowPassSeams.DrawLists(lists, kShadowCasterPassMask);
    RenderDevice::PopRenderTargetSet();
    return map;
}

// Uses the whole apply state, as no depth limit has to be kept. The fades stay 0, so the handler
// sends a start of 0 and a scale of 1000. The block is local, so the draw must be done with it on
// return.
void ApplyShadow(const ShadowCamera& camera, const RenderLight& light, C3RenderTarget& map,
                 const Handle<C3EffectBinary>& effect, RenderCamera* viewCamera) {
    const RenderEvent event(kEventColorApply, "Shadow Apply");
    ShadowParameters block = MakeShadowParameters(camera, light, map, viewCamera);
    block.ComputeKey();
    FullScreenDrawParameters draw;
    draw.mStates = GetShadowApplyState();
    draw.mpShadow = &block;
    gFrameSeams.DrawFullScreenEffect(effect, viewCamera, kAllEffectPasses, &draw);
}

void RenderShadows(const SceneShadowInputs& scene) {
    for (int32_t i = 0; i < scene.mShadowLightCount; ++i) {
        const RenderLight* const light = scene.mpShadowLights[i];
        if (!light || !light->mbTurnedOn)
            continue;
        // Scratch memory taken while handling a light is given back after it, so the use doesn't
        // add up over the lights. Nothing allocated there may be kept past the release.
        const int mark = FastTempBuffer::GetMark();
        switch (light->mLightType) {
        case eLightType_DirectionalShadows:
        case eLightType_PointShadows:
            RenderMeshShadows(scene, *light);
            break;
        case eLightType_DirectionalSceneShadows:
            RenderCascadedShadows(scene, *light);
            break;
        default:
            break;
        }
        FastTempBuffer::Release(mark);
    }
    // Runs even when no light was on or the list was empty.
    FixedRenderTargets::MarkValid(eFixedTarget_Occlusion, true);
}
