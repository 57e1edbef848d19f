// What the frame driver needs of scenes before the scene and render-object libraries exist: the scene
// list, each scene's switches, active camera and shadow inputs, its draw lists, viewports and
// render-to-texture views, and empty draw lists for the overlay. Those libraries install the hooks
// when they land. Drawing a list for a pass mask and releasing lists go through gShadowPassSeams'
// DrawLists and ReleaseDrawLists, so one owner answers every draw-list call. Until then the defaults
// answer "no scene" and "no items", so a frame still binds, clears and runs its post effects.
#pragma once
#include <cstdint>

#include "foundation/Color.h"

class C3RenderTarget;
class RenderCamera;
class Scene;
struct SceneShadowInputs;

// The switches of a scene the driver reads.
struct SceneFrameValues {
    bool mbHidden = false;
    bool mbAfterEffectEnabled = false; // "After Effects Enabled"
    bool mbHasShadowLights = false;    // at least one shadow layer
    Color mGlowClearColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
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

struct FrameSeams {
    // The global scene list, in order.
    int32_t (*GetSceneCount)() = [] { return int32_t(0); };
    Scene* (*GetScene)(int32_t index) = [](int32_t) -> Scene* { return nullptr; };
    void (*GetSceneValues)(Scene* scene, SceneFrameValues& out) = [](Scene*, SceneFrameValues&) {};
    // The scene's active camera; none by default.
    RenderCamera* (*GetActiveCamera)(Scene* scene) = [](Scene*) -> RenderCamera* { return nullptr; };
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
};
extern FrameSeams gFrameSeams;
