// RenderFrame: one frame of the renderer. Every visible scene is drawn through its draw lists; the
// first visible scene with after effects enabled (the main scene) is drawn in steps into the fixed
// render targets, with ambient occlusion and shadows after its first step and the post-effect chain
// after its last; the other scenes, render-to-texture views and the cursor overlay follow, then the
// end-of-frame housekeeping (fixed targets, post effects, dynamic buffers, draw lists, the frame
// rendering heap). Scenes and draw lists come through gFrameSeams. Main thread only.
#pragma once
#include <cstdint>

class Scene;
struct SceneTextureView;

class RenderFrame {
public:
    // Draws the frame inside the device's scene bracket; true.
    static bool Draw();
    // Binds a step's fixed colour targets (marked valid), cleared to the step's colour; the first step
    // drawn also binds the scene depth (id 1) and clears depth and stencil, the others keep the bound
    // depth.
    static void SetupStep(int32_t step, Scene* scene, bool first);
    // Draws one render-to-texture view into its target with a pooled depth target; a view without a
    // target is skipped.
    static void RenderTextureView(const SceneTextureView& view);
    // The stillness test for the bottom scene's active camera, which also keeps the countdown of frames
    // since the camera last moved.
    static bool CameraStillTest();
    static int32_t GetStillnessCountdown();
    // Forgets the remembered camera and the countdown.
    static void ResetStillness();
};
