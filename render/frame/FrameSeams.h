// What the frame code (the driver, the shadow passes and the post effects) needs of scenes, cameras and
// render objects before the scene and render-object libraries exist: the scene list, each scene's values,
// active camera and shadow inputs, its draw lists, viewports and render-to-texture views, empty draw lists
// for the overlay, and the full-screen effect draw. Those libraries install the hooks when they land. A
// camera's own values are read through RenderCamera (RenderSceneInputs.h). Drawing a list for a pass mask
// and releasing lists go through gShadowPassSeams' DrawLists and ReleaseDrawLists, so one owner answers
// every draw-list call. Until then the defaults answer "no scene", "no camera", "no items", all switches
// off, and draw nothing, so a frame still binds, clears and runs its post effects' whole sequence of
// bindings.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "render/C3RenderStateBlock.h"

class C3EffectBinary;
class C3RenderTarget;
class RenderCamera;
class Scene;
struct SceneShadowInputs;
struct ShadowParameters;
template <class T> class Handle;

// The values of a scene the driver and the post effects read. The material and light blocks read the
// scene's other values through its SceneRenderValues (RenderInputs.h).
struct SceneFrameValues {
    bool mbHidden = false;
    bool mbAfterEffectEnabled = false; // "After Effects Enabled"
    bool mbHasShadowLights = false;    // at least one shadow layer
    Color mGlowClearColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    bool mb2DShadowEnabled = false;
    bool mFXLevelsActive = false;
    bool mbAmbientOcclusionEnabled = false; // "FX Ambient Occlusion Enabled"
    bool mbSharpShadowsEnabled = false;     // "FX Sharp Shadows Enabled"
    float mAmbientOcclusionRadius = 0.0f;   // "FX Ambient Occlusion Radius"
};

// An agent that draws its scene again into a rectangle of the screen.
struct SceneViewport {
    bool mbEnabled = false;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    void* mpDrawLists = nullptr;
};

// A view that draws its scene into a texture with its own camera.
struct SceneTextureView {
    C3RenderTarget* mpTarget = nullptr; // none: the view is skipped
    RenderCamera* mpCamera = nullptr;
    float mClearColor[3] = {0.0f, 0.0f, 0.0f}; // r, g, b
    void* mpDrawLists = nullptr;
};

// What the window's cursor drawing receives: two draw-list sets, the first drawn in the letterboxed
// game area, the second over the whole target, and the bottom scene's active camera (or none).
struct FrameOverlayContext {
    void* mpGameAreaLists = nullptr;
    void* mpTargetLists = nullptr;
    RenderCamera* mpCamera = nullptr;
};

// What a full-screen draw carries besides its effect and camera: the render states, the screen quad's
// depth (the draw variant block's first value; 0 when no depth limit applies) and the shadow block of
// group 5 (or none).
struct FullScreenDrawParameters {
    C3RenderStateBlock mStates = C3RenderStateBlock::GetDefault();
    float mQuadDepth = 0.0f;
    const ShadowParameters* mpShadow = nullptr;
};

// The pass index of a full-screen draw that runs every pass of its effect.
inline constexpr int32_t kAllEffectPasses = -1;

struct FrameSeams {
    // The global scene list, in order.
    int32_t (*GetSceneCount)() = [] { return int32_t(0); };
    Scene* (*GetScene)(int32_t index) = [](int32_t) -> Scene* { return nullptr; };
    void (*GetSceneValues)(Scene* scene, SceneFrameValues& out) = [](Scene*, SceneFrameValues&) {};
    // Scene::GetActiveCamera: none by default.
    RenderCamera* (*GetActiveCamera)(Scene* scene) = [](Scene*) -> RenderCamera* { return nullptr; };
    // The scene's shadow lights, meshes and layers (the driver sets the view camera from GetActiveCamera).
    void (*GetShadowInputs)(Scene* scene, SceneShadowInputs& out) = [](Scene*, SceneShadowInputs&) {};

    // Fills the scene's draw lists and those of its viewports from its active camera for the mask.
    void (*PrepareDrawLists)(Scene* scene, uint32_t passMask) = [](Scene*, uint32_t) {};
    void* (*GetDrawLists)(Scene* scene) = [](Scene*) -> void* { return nullptr; };
    // Whether the lists hold items of a kind in the mask (null lists hold none).
    bool (*DrawListsHaveItems)(void* lists, uint32_t passMask) = [](void*, uint32_t) { return false; };
    int32_t (*GetViewportCount)(Scene* scene) = [](Scene*) { return int32_t(0); };
    void (*GetViewport)(Scene* scene, int32_t index, SceneViewport& out) = [](Scene*, int32_t,
                                                                              SceneViewport&) {};
    int32_t (*GetTextureViewCount)(Scene* scene) = [](Scene*) { return int32_t(0); };
    void (*GetTextureView)(Scene* scene, int32_t index, SceneTextureView& out) = [](Scene*, int32_t,
                                                                                    SceneTextureView&) {};
    // Fills the view's draw lists from its camera.
    void (*PrepareTextureView)(Scene* scene, int32_t index) = [](Scene*, int32_t) {};
    // Empties the draw lists of the scene, its viewports and its views (end of frame).
    void (*ClearDrawLists)(Scene* scene) = [](Scene*) {};

    // Empty lists for the overlay (released with gShadowPassSeams.ReleaseDrawLists), and their sort
    // before drawing.
    void* (*CreateDrawLists)() = []() -> void* { return nullptr; };
    void (*SortDrawLists)(void* lists) = [](void*) {};

    // DrawFullScreenEffect: the effect over the whole bound target, one pass or kAllEffectPasses, with
    // the camera (none: a default camera) and the draw parameters (none: the default render-state block
    // with culling off and no draw parameter blocks). An empty effect draws nothing.
    void (*DrawFullScreenEffect)(const Handle<C3EffectBinary>& effect, RenderCamera* camera, int32_t pass,
                                 const FullScreenDrawParameters* parameters) =
        [](const Handle<C3EffectBinary>&, RenderCamera*, int32_t, const FullScreenDrawParameters*) {};
};
extern FrameSeams gFrameSeams;
