// AfterEffects: the per-frame side of the post effects. Once a frame the renderer decides from the main
// scene, its camera and the settings which graph nodes run (Decide, DecideAntiAliasing), queues them in
// two queues (the chain, run after the scene, each writing the main colour image until the last writes
// the back buffer; and the in-scene queue, run by type while the scene is drawn), turns each queued node
// into a tree of instances that pulls in the nodes producing its inputs (BuildInstances) and runs them
// (RunChained, RunInScene). An instance whose inputs were not produced fails and draws nothing; the
// frame goes on with the next. EndFrame forgets everything.
//
//   AfterEffects::Decide(scene); AfterEffects::DecideAntiAliasing(); AfterEffects::BuildInstances();
//   for (i ...) { bool wrote; AfterEffects::RunChained(i, i == last, wrote);
//                 FixedRenderTargets::SwapMainAndInvalidate(wrote); }
//   AfterEffects::EndFrame();
//
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class C3AfterEffect;
class RenderCamera;
class Scene;

// The after-effect flag word: what the decision queued (read by the frame driver and the parameters).
enum AfterEffectFlag : uint32_t {
    eAfterEffect_DepthOfField = 0x1,
    eAfterEffect_Glow = 0x2,
    eAfterEffect_DimSelection = 0x4,
    eAfterEffect_2DShadow = 0x8,
    eAfterEffect_Unused = 0x10, // always cleared by the decision
    eAfterEffect_Levels = 0x20,
    eAfterEffect_AntiAliasing = 0x40,
    eAfterEffect_RadialBlur = 0x80,
    eAfterEffect_MotionBlur = 0x100,
};

// One queued node with the instances of the nodes that produce its inputs (owned).
class AfterEffectInstance {
public:
    explicit AfterEffectInstance(C3AfterEffect* node) : mpNode(node) {}
    C3AfterEffect* GetNode() const { return mpNode; }
    int32_t GetChildCount() const { return int32_t(mChildren.size()); }
    const AfterEffectInstance* GetChild(int32_t index) const;

private:
    friend class AfterEffects;
    C3AfterEffect* mpNode;
    std::vector<std::unique_ptr<AfterEffectInstance>> mChildren;
};

class AfterEffects {
public:
    // Instances each queue's array holds at most.
    static constexpr int32_t kMaxInstances = 10;

    // The first node of the type marked queued and appended to the in-scene queue (inScene) or the
    // chain; false when no node has the type.
    static bool Queue(int32_t effectType, bool inScene);
    // The frame's decision for the main scene (the first visible scene with after effects enabled).
    static void Decide(Scene* scene);
    // Always, after Decide: the anti-aliasing node (SMAA in high quality with type 0, else FXAA) joins
    // the chain while the anti-aliasing switch is on.
    static void DecideAntiAliasing();
    // The chain queue's instances, then (when those all built) the in-scene queue's. A failing build
    // stops with false; what was built before stays usable, the rest stays queued until EndFrame.
    static bool BuildInstances();
    // Runs chain instance `index` at top level; wroteMain is the node's writes-main-image flag when it
    // succeeded, else false.
    static bool RunChained(int32_t index, bool toBackBuffer, bool& wroteMain);
    // Whether chain instance `index` would find its inputs when run now: each input valid already or
    // the output of a child that can run itself. An input no pass produces (the 2D shadow's source)
    // never is, so such an instance cannot run.
    static bool CanRunChained(int32_t index);
    // Runs the in-scene instance whose node has the type (not to the back buffer); false when none.
    static bool RunInScene(int32_t effectType);
    // Forgets the camera, empties both queues, destroys every instance.
    static void EndFrame();
    // Every instance destroyed and both queues emptied (the nodes are going).
    static void Reset();

    static void SetFlag(uint32_t bit, bool on);
    static bool TestFlag(uint32_t bit);
    static uint32_t GetFlags();
    static void ClearFlags();
    // The selection effect's dim amount ("RenderSetSelectDimAmountAE").
    static void SetDimAmount(float amount);
    static float GetDimAmount();
    // The global after-effects switch ("RenderAfterEffectsOnOff"); initially on.
    static void SetEnabled(bool on);
    static bool IsEnabled();

    static int32_t GetChainInstanceCount();
    static int32_t GetInSceneInstanceCount();
    static const AfterEffectInstance* GetChainInstance(int32_t index);
    static const AfterEffectInstance* GetInSceneInstance(int32_t index);
    static int32_t GetChainQueueSize();
    static int32_t GetInSceneQueueSize();
    // The type of the node run at top level now; -1 when none runs.
    static int32_t GetRunningType();

    // The post-effect parameters' reads of the current camera and main scene; zeros without a camera.
    static RenderCamera* GetCamera();
    // Far, near, far ramp, near ramp.
    static void GetDepthOfField(float out[4]);
    static void GetFOVRadians(float out[2]);
    static void GetClipPlanes(float& nearClip, float& farClip);
    static float GetAmbientOcclusionRadius();
    static bool GetSharpShadowsEnabled();

private:
    static bool Build(AfterEffectInstance& instance, int32_t depth);
    static bool Run(AfterEffectInstance& instance, bool toBackBuffer);
    static bool CanRun(const AfterEffectInstance& instance);
};

// The render device's hooks: the graph made at device creation and destroyed before re-creation and at
// shutdown (AfterEffectGraph.cpp).
void InstallAfterEffectHooks();
