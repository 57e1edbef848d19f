// The post effects per frame: the decision, the two queues, instance trees and their runs.
#include "render/frame/AfterEffects.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Deque.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDevice.h"
#include "render/RenderSceneInputs.h"
#include "render/RenderTargetSet.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/FrameSeams.h"

#include <algorithm>

namespace {

// The profiler colour of post-effect passes.
constexpr int32_t kPostEffectEventColor = 1;
// The anti-aliasing type that asks for SMAA (in high quality); every other type is FXAA.
constexpr int32_t kAntiAliasingSMAA = 0;

// Slots below mCount hold complete trees and the rest are null. Each slot owns its root instance,
// and the root owns its children.
struct InstanceArray {
    std::unique_ptr<AfterEffectInstance> mInstances[AfterEffects::kMaxInstances];
    int32_t mCount = 0;

    void Clear() {
        for (int32_t i = 0; i < mCount; ++i)
            mInstances[i].reset();
        mCount = 0;
    }
};

// Shared by all the functions here. Queues, trees and camera last one frame; the dim amount and
// the enabled switch stay until they are set again, and the flags until the next Decide or
// ClearFlags. A running type of -1 means no effect is running.
struct State {
    Deque<C3AfterEffect*> mChainQueue;
    Deque<C3AfterEffect*> mInSceneQueue;
    InstanceArray mChain;
    InstanceArray mInScene;
    int32_t mRunningType = -1;
    uint32_t mFlags = 0;
    RenderCamera* mpCamera = nullptr;
    float mDimAmount = 0.0f;
    float mAmbientOcclusionRadius = 0.0f;
    bool mbSharpShadows = false;
    bool mbEnabled = true;
};

State& GetState() {
    static State state;
    return state;
}

bool HighQuality() {
    return GetEffectQuality() == 0;
}

// Inputs the scene itself produces (or nothing does, or that read nothing) pull in no producing node.
bool NeedsProducer(int32_t id) {
    switch (id) {
    case eFixedTarget_MainColor:
    case eFixedTarget_SceneDepth:
    case eFixedTarget_GlowSource:
    case eFixedTarget_2DShadow:
    case eFixedTarget_Normal:
    case eFixedTarget_Outline:
    case eFixedTarget_Depth:
    case eFixedTarget_GBuffer0:
    case eFixedTarget_DynamicLight:
    case eFixedTarget_None:
        return false;
    // Any id not listed counts as an intermediate image. A new target that the scene fills must be
    // added to the cases above, or Build looks for a producing node and fails when there is none.
    default:
        return true;
    }
}

// The current camera's post-effect values; all off without a camera.
CameraPostEffectValues CameraValues() {
    const RenderCamera* const camera = GetState().mpCamera;
    return camera ? camera->GetPostEffectValues() : CameraPostEffectValues{};
}

// Pops the queue into the array, building each instance; false at the first that fails (or when the
// array is full), the rest left queued.
bool BuildQueue(Deque<C3AfterEffect*>& queue, InstanceArray& array,
                bool (*build)(AfterEffectInstance&, int32_t)) {
    array.Clear();
    while (!queue.empty()) {
        C3AfterEffect* const node = queue.front();
        queue.pop_front();
        // The node is off the queue before this test and the build, so a failing one is dropped
        // while those behind it stay queued.
        if (array.mCount == AfterEffects::kMaxInstances)
            return false;
        auto instance = std::make_unique<AfterEffectInstance>(node);
        if (!build(*instance, 0))
            return false;
        // Stored only once its whole tree is built, so the array never holds a partial one.
        array.mInstances[array.mCount++] = std::move(instance);
    }
    return true;
}

const AfterEffectInstance* InstanceAt(const InstanceArray& array, int32_t index) {
    return index >= 0 && index < array.mCount ? array.mInstances[index].get() : nullptr;
}

// The clear of the back buffer when the last pass goes there: the clear colour, depth 1, stencil 0.
RenderClearParams BackBufferClear() {
    RenderClearParams clear = RenderClearParams::Full();
    const Color& colour = GetRenderSurfaceMetrics().mClearColor;
    clear.mColor[0] = colour.r;
    clear.mColor[1] = colour.g;
    clear.mColor[2] = colour.b;
    clear.mColor[3] = colour.a;
    return clear;
}

// Both are set together, so turning one on cannot leave the other on from an earlier pass.
void SetBlurSwitches(bool glow, bool shadow) {
    FixedRenderTargets::SetGlowSwitch(glow);
    FixedRenderTargets::Set2DShadowSwitch(shadow);
}

} // namespace

const AfterEffectInstance* AfterEffectInstance::GetChild(int32_t index) const {
    return index >= 0 && index < GetChildCount() ? mChildren[size_t(index)].get() : nullptr;
}

// The order of queueing becomes the order of the instances, so RunChained's index 0 is the first
// effect queued here. mbQueued is only a mark and is not tested: queueing a type twice gives two
// entries.
bool AfterEffects::Queue(int32_t effectType, bool inScene) {
    C3AfterEffect* const node = C3AfterEffect::Find(effectType);
    if (!node)
        return false;
    node->mbQueued = true;
    State& s = GetState();
    (inScene ? s.mInSceneQueue : s.mChainQueue).push_back(node);
    return true;
}

// Fills both queues for the frame, so it comes before BuildInstances, which empties them. The
// chain order is fixed by the order of the tests: dimmed selection or glow around the 2D shadow,
// then depth of field, levels, radial blur and motion blur. A null scene leaves the camera null
// and the scene values at their defaults.
void AfterEffects::Decide(Scene* scene) {
    State& s = GetState();
    SceneFrameValues sceneValues;
    // Cleared first so that a null scene cannot keep the last frame's camera. CameraValues below
    // reads this member, so it must be set before that call.
    s.mpCamera = nullptr;
    if (scene) {
        s.mpCamera = gFrameSeams.GetActiveCamera(scene);
        gFrameSeams.GetSceneValues(scene, sceneValues);
    }
    s.mAmbientOcclusionRadius = sceneValues.mAmbientOcclusionRadius;
    s.mbSharpShadows = sceneValues.mbSharpShadowsEnabled;
    // Must come before the first SetFlag: the glow test reads the dim flag back. With a dim amount
    // of 0.5 in high quality and effects enabled, the flag is set and glow is not queued; with 0
    // it stays clear and glow is queued.
    s.mFlags = 0;
    const CameraPostEffectValues camera = CameraValues();
    const bool hq = HighQuality();
    const bool on = s.mbEnabled;

    if (s.mDimAmount > 0.0f && hq && on) {
        Queue(eEffect_FX_DimSelection, false);
        SetFlag(eAfterEffect_DimSelection, true);
    }
    if (sceneValues.mb2DShadowEnabled && hq && on) {
        Queue(eEffect_FX_2DShadowFinal, false);
        SetFlag(eAfterEffect_2DShadow, true);
    }
    // Glow and the dimmed selection exclude each other.
    if (!TestFlag(eAfterEffect_DimSelection) && hq && on) {
        Queue(eEffect_FX_Glow, false);
        SetFlag(eAfterEffect_Glow, true);
    }
    if (hq && s.mpCamera && camera.mbDOFEnabled && on) {
        Queue(eEffect_FX_DepthOfField, false);
        SetFlag(eAfterEffect_DepthOfField, true);
    }
    // Levels need neither high quality nor the switch.
    const bool levels = camera.mFXLevelsActive || sceneValues.mFXLevelsActive;
    SetFlag(eAfterEffect_Unused, false);
    // The in-scene queue depends on quality but not on the enabled switch. Its order does not
    // matter, since RunInScene finds an instance by its type.
    if (hq) {
        if (sceneValues.mbAmbientOcclusionEnabled)
            Queue(eEffect_FX_OcclusionUpSample, true);
        // Queued whatever the setting: the shadow passes' mask is filtered through it.
        Queue(eEffect_FX_OcclusionFilter, true);
        if (HasRenderCapability(eRenderCap_DepthReadBack))
            Queue(eEffect_FX_CreateLinearDepth, true);
    }
    if (levels) {
        SetFlag(eAfterEffect_Levels, true);
        Queue(eEffect_FX_Levels, false);
    }
    if (hq && camera.mFXRadialBlurActive && on) {
        SetFlag(eAfterEffect_RadialBlur, true);
        Queue(eEffect_FX_RadialBlur, false);
    }
    if (hq && camera.mbFXMotionBlurEnabled && on) {
        SetFlag(eAfterEffect_MotionBlur, true);
        Queue(eEffect_FX_MotionBlur, false);
    }
}

// Call after Decide, so that anti-aliasing lands at the end of the chain and works on the image
// the other effects leave.
void AfterEffects::DecideAntiAliasing() {
    if (!RenderDevice::GetFXAntiAliasing()) {
        SetFlag(eAfterEffect_AntiAliasing, false);
        return;
    }
    SetFlag(eAfterEffect_AntiAliasing, true);
    const bool smaa = HighQuality() && RenderDevice::GetFXAntiAliasingType() == kAntiAliasingSMAA;
    // Only the final SMAA node is queued; Build pulls in the others. The final node reads 20,
    // written by the blend-weight node, which reads 19, written by edge detection. FXAA is a
    // single node and also serves when quality is not high.
    Queue(smaa ? eEffect_FX_SMAA_Final : eEffect_FX_FXAA, false);
}

// Turns a node into a tree, with one child for each input another node has to produce. Glow reads
// 0 and 5: 0 is the main image and needs no child, while 5 comes from blur X4, which leads through
// 4, 3 and 2 back to X1, at depth 4. A failure anywhere fails the whole tree.
bool AfterEffects::Build(AfterEffectInstance& instance, int32_t depth) {
    // The graph is fixed and without cycles; the bound only keeps a mistaken graph from recursing
    // without end.
    if (depth > C3AfterEffect::GetCount())
        return false;
    for (int32_t id : instance.mpNode->GetInputs()) {
        if (!NeedsProducer(id))
            continue;
        C3AfterEffect* const producer = C3AfterEffect::FindProducer(id);
        if (!producer)
            return false;
        auto child = std::make_unique<AfterEffectInstance>(producer);
        if (!Build(*child, depth + 1))
            return false;
        // Inputs with a common ancestor get separate child instances. Depth of field reads 3 and
        // 2, so X1 appears both under X2 and as a direct child; Run's validity test keeps it from
        // being drawn twice.
        instance.mChildren.push_back(std::move(child));
    }
    return true;
}

bool AfterEffects::BuildInstances() {
    State& s = GetState();
    // The chain is built first, and a failure there stops before the in-scene queue is touched.
    return BuildQueue(s.mChainQueue, s.mChain, &AfterEffects::Build) &&
           BuildQueue(s.mInSceneQueue, s.mInScene, &AfterEffects::Build);
}

// Draws the children first, then this node's passes into its first output, and marks that output
// valid. Each false comes before any pass of this node, though children may already have drawn.
// Callers set mRunningType to the root's type first, and it stays the same through the recursion.
bool AfterEffects::Run(AfterEffectInstance& instance, bool toBackBuffer) {
    State& s = GetState();
    C3AfterEffect& node = *instance.mpNode;
    for (const std::unique_ptr<AfterEffectInstance>& child : instance.mChildren) {
        const std::vector<int32_t>& outputs = child->mpNode->GetOutputs();
        // Validity is shared by all the trees, so an image made for an earlier effect is reused
        // instead of drawn again.
        const bool produced = std::any_of(outputs.begin(), outputs.end(),
                                          [](int32_t id) { return FixedRenderTargets::IsValid(id); });
        if (!produced && !Run(*child, false))
            return false;
    }
    // Checked after the children, because their runs are what make the intermediate inputs valid.
    for (int32_t id : node.GetInputs())
        if (id != eFixedTarget_None && !FixedRenderTargets::IsValid(id))
            return false;
    // The blur chain's listed input is the main image, so the loop above cannot notice a missing
    // glow source. The running type is the root's, so the test also holds in the blur children and
    // stops X1 before it draws.
    if (s.mRunningType == eEffect_FX_Glow && !FixedRenderTargets::IsValid(eFixedTarget_GlowSource))
        return false;
    if (node.GetOutputs().empty())
        return false;

    const int32_t passes = node.PassCount();
    const int32_t out = node.GetOutputs().front();
    const bool pingPong = passes > 1 && node.mbPingPongAllowed && out != eFixedTarget_MainColor;
    // An output whose target cannot be had (a side of the game area halved to nothing) binds nothing:
    // drawing would land in whatever is bound, the scene's own targets in the middle of the scene.
    const bool firstPassToBackBuffer = toBackBuffer && (passes == 1 || !node.mbPingPongAllowed);
    // Stands before the ping-pong allocation, so this return has nothing to release. With two
    // ping-pong passes to the back buffer, pass 0 still needs the write target and only pass 1
    // goes to the back buffer; a single pass needs none.
    if (passes > 0 && !firstPassToBackBuffer && !FixedRenderTargets::GetWriteTarget(out))
        return false;
    // No return lies between this and the release at the end, so the two stay paired; keep it so
    // when adding an exit. The main image is left out of both, although its passes are swapped
    // below like the others.
    if (pingPong)
        FixedRenderTargets::AllocatePingPong(out, passes);
    FixedRenderTargets::SetTempTextureId(out);
    const bool isFirstBlur = node.GetEffectType() == eEffect_FX_GaussianBlurX1;
    for (int32_t pass = 0; pass < passes; ++pass) {
        // The redirection holds for the first pass of the first blur only. Later passes must read
        // what the pass before them drew, not the glow source or the shadow again.
        if (pass == 0)
            SetBlurSwitches(isFirstBlur && s.mRunningType == eEffect_FX_Glow,
                            isFirstBlur && s.mRunningType == eEffect_FX_2DShadowFinal);
        else
            SetBlurSwitches(false, false);
        const EffectTypeInfo* const info = EffectTypeTable::Get(node.GetEffectType());
        RenderDevice::BeginPerfEvent(kPostEffectEventColor, info && info->mpName ? info->mpName : "");
        const bool last = pass == passes - 1;
        // Without ping-pong the target is bound once and the later passes draw on top of it. With
        // ping-pong it is bound again for each pass, because the swap has changed the write
        // target.
        if (pass == 0 || node.mbPingPongAllowed) {
            if (toBackBuffer && (last || !node.mbPingPongAllowed)) {
                FixedRenderTargets::SetTexelSize(eFixedTarget_MainColor);
                RenderDevice::BindBackBuffer(BackBufferClear());
            } else {
                const RenderTargetSet set(FixedRenderTargets::GetWriteTarget(out));
                RenderDevice::BindColorTargets(set, RenderClearParams{});
                FixedRenderTargets::SetTexelSize(out);
                if (node.mbClearBeforeDrawing)
                    RenderDevice::ClearCurrentTargets(RenderClearParams::Full());
            }
        }
        // No draw parameters: the default render-state block.
        gFrameSeams.DrawFullScreenEffect(node.GetEffect(), s.mpCamera, pass, nullptr);
        // Lets the next pass read what this one has drawn. There is no swap after the last pass,
        // so three passes swap twice.
        if (passes > 1 && !last && node.mbPingPongAllowed)
            FixedRenderTargets::Swap(out);
        RenderDevice::EndPerfEvent();
    }
    // A one-pass blur must not leave the main image redirected for the nodes after it.
    SetBlurSwitches(false, false);
    FixedRenderTargets::MarkValid(out, true);
    if (pingPong)
        FixedRenderTargets::ReleasePingPong(out);
    return true;
}

// wroteMain is cleared before the index test, so it is true only after a successful run of a node
// that writes the main image. The index counts built instances, not queue entries.
bool AfterEffects::RunChained(int32_t index, bool toBackBuffer, bool& wroteMain) {
    wroteMain = false;
    State& s = GetState();
    if (index < 0 || index >= s.mChain.mCount)
        return false;
    AfterEffectInstance& instance = *s.mChain.mInstances[index];
    s.mRunningType = instance.mpNode->GetEffectType();
    const bool ok = Run(instance, toBackBuffer);
    // Reset on failure too, so that later draws do not take this effect for the running one.
    s.mRunningType = -1;
    wroteMain = ok && instance.mpNode->WritesMainImage();
    return ok;
}

// Walks the tree as Run does, but draws and marks nothing. A missing input passes when a child
// will write it: before glow runs, 5 is not valid, but the X4 child lists it as its output. Run
// can still answer false after this, when a write target cannot be had.
bool AfterEffects::CanRun(const AfterEffectInstance& instance) {
    // As Run: a child whose output is valid already is not run; the others must be able to run.
    const auto producedByChild = [&instance](int32_t id) {
        for (const std::unique_ptr<AfterEffectInstance>& child : instance.mChildren) {
            const std::vector<int32_t>& outputs = child->mpNode->GetOutputs();
            if (std::find(outputs.begin(), outputs.end(), id) != outputs.end())
                return true;
        }
        return false;
    };
    for (const std::unique_ptr<AfterEffectInstance>& child : instance.mChildren) {
        const std::vector<int32_t>& outputs = child->mpNode->GetOutputs();
        const bool produced = std::any_of(outputs.begin(), outputs.end(),
                                          [](int32_t id) { return FixedRenderTargets::IsValid(id); });
        if (!produced && !CanRun(*child))
            return false;
    }
    for (int32_t id : instance.mpNode->GetInputs())
        if (id != eFixedTarget_None && !FixedRenderTargets::IsValid(id) && !producedByChild(id))
            return false;
    return !instance.mpNode->GetOutputs().empty();
}

bool AfterEffects::CanRunChained(int32_t index) {
    const AfterEffectInstance* const instance = InstanceAt(GetState().mChain, index);
    if (!instance)
        return false;
    // Tested by the node's own type, since Run's test depends on the running type, which is not
    // set here.
    if (instance->mpNode->GetEffectType() == eEffect_FX_Glow &&
        !FixedRenderTargets::IsValid(eFixedTarget_GlowSource))
        return false;
    return CanRun(*instance);
}

// Runs the first built instance of the type, always into its own target and not the back buffer.
// It also answers false when the type was not queued this frame, as for the occlusion up-sampling
// with ambient occlusion off.
bool AfterEffects::RunInScene(int32_t effectType) {
    State& s = GetState();
    for (int32_t i = 0; i < s.mInScene.mCount; ++i) {
        AfterEffectInstance& instance = *s.mInScene.mInstances[i];
        if (instance.mpNode->GetEffectType() != effectType)
            continue;
        s.mRunningType = effectType;
        const bool ok = Run(instance, false);
        s.mRunningType = -1;
        return ok;
    }
    return false;
}

// The camera is not owned, so the pointer is dropped with the frame; the camera getters below then
// answer their no-camera values until the next Decide.
void AfterEffects::EndFrame() {
    GetState().mpCamera = nullptr;
    Reset();
}

// Leaves the flags, dim amount and enabled switch alone; the device clears the flags separately
// when it builds the graph.
void AfterEffects::Reset() {
    State& s = GetState();
    s.mChainQueue.clear();
    s.mInSceneQueue.clear();
    // The mark is this frame's: nodes already popped into instances lose it too.
    for (C3AfterEffect* node = C3AfterEffect::GetFirst(); node; node = C3AfterEffect::GetNext(node))
        node->mbQueued = false;
    s.mChain.Clear();
    s.mInScene.Clear();
}

void AfterEffects::SetFlag(uint32_t bit, bool on) {
    uint32_t& flags = GetState().mFlags;
    flags = on ? (flags | bit) : (flags & ~bit);
}

// With several bits given, one set bit is enough.
bool AfterEffects::TestFlag(uint32_t bit) {
    return (GetState().mFlags & bit) != 0;
}

uint32_t AfterEffects::GetFlags() {
    return GetState().mFlags;
}

void AfterEffects::ClearFlags() {
    GetState().mFlags = 0;
}

// Read by the next Decide, so a change does not affect effects already queued. Any amount above 0
// asks for the dimming.
void AfterEffects::SetDimAmount(float amount) {
    GetState().mDimAmount = amount;
}

float AfterEffects::GetDimAmount() {
    return GetState().mDimAmount;
}

// Also takes effect at the next Decide. Levels, the in-scene effects and anti-aliasing do not
// depend on it.
void AfterEffects::SetEnabled(bool on) {
    GetState().mbEnabled = on;
}

bool AfterEffects::IsEnabled() {
    return GetState().mbEnabled;
}

int32_t AfterEffects::GetChainInstanceCount() {
    return GetState().mChain.mCount;
}

int32_t AfterEffects::GetInSceneInstanceCount() {
    return GetState().mInScene.mCount;
}

const AfterEffectInstance* AfterEffects::GetChainInstance(int32_t index) {
    return InstanceAt(GetState().mChain, index);
}

const AfterEffectInstance* AfterEffects::GetInSceneInstance(int32_t index) {
    return InstanceAt(GetState().mInScene, index);
}

// Zero after a successful BuildInstances; after a failed one it counts the nodes left behind the
// failing one.
int32_t AfterEffects::GetChainQueueSize() {
    return int32_t(GetState().mChainQueue.size());
}

int32_t AfterEffects::GetInSceneQueueSize() {
    return int32_t(GetState().mInSceneQueue.size());
}

// The type of the effect at the root, even while one of its children draws: during glow's blur
// passes this is glow, not the blur.
int32_t AfterEffects::GetRunningType() {
    return GetState().mRunningType;
}

RenderCamera* AfterEffects::GetCamera() {
    return GetState().mpCamera;
}

void AfterEffects::GetDepthOfField(float out[4]) {
    const CameraPostEffectValues camera = CameraValues();
    std::copy(std::begin(camera.mDepthOfField), std::end(camera.mDepthOfField), out);
}

void AfterEffects::GetFOVRadians(float out[2]) {
    RenderCamera* const camera = GetState().mpCamera;
    const Vector2 fov = camera ? camera->GetFOVRadians() : Vector2(0.0f, 0.0f);
    out[0] = fov.x;
    out[1] = fov.y;
}

void AfterEffects::GetClipPlanes(float& nearClip, float& farClip) {
    const RenderCamera* const camera = GetState().mpCamera;
    nearClip = camera ? camera->GetNearClip() : 0.0f;
    farClip = camera ? camera->GetFarClip() : 0.0f;
}

// The stored radius outlives EndFrame, so the camera test is what makes this 0 between frames.
float AfterEffects::GetAmbientOcclusionRadius() {
    return GetState().mpCamera ? GetState().mAmbientOcclusionRadius : 0.0f;
}

// Has no camera test, so the last decided value stays readable until the next Decide.
bool AfterEffects::GetSharpShadowsEnabled() {
    return GetState().mbSharpShadows;
}
