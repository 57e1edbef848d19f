// What the post effects need of scenes, cameras and the full-screen draw before those parts exist: the
// values they read, handed over by hooks that the scene library (scenes, cameras) and the full-screen
// drawing install when they land. Until then the defaults answer "no camera", all switches off, and
// draw nothing, so a frame's post effects still run their whole sequence of bindings.
#pragma once
#include <cstdint>

class C3EffectBinary;
class Camera;
class Scene;
template <class T> class Handle;

// The scene's values the decision reads.
struct AfterEffectSceneValues {
    bool mb2DShadowEnabled = false;
    bool mbFXLevelsActive = false;
    bool mbAmbientOcclusionEnabled = false; // "FX Ambient Occlusion Enabled"
    bool mbSharpShadowsEnabled = false;     // "FX Sharp Shadows Enabled"
    float mAmbientOcclusionRadius = 0.0f;   // "FX Ambient Occlusion Radius"
};

// The camera's values the decision and the post-effect parameters read.
struct AfterEffectCameraValues {
    bool mbDOFEnabled = false;
    bool mbFXLevelsActive = false;
    bool mbFXRadialBlurActive = false;
    bool mbFXMotionBlurEnabled = false; // "FX Motion Blur Enabled"
    // Far, near, far ramp, near ramp.
    float mDepthOfField[4] = {};
    // The two view angles in radians.
    float mFOVRadians[2] = {};
    float mNearClip = 0.0f;
    float mFarClip = 0.0f;
};

struct AfterEffectHooks {
    // Scene::GetActiveCamera: none by default.
    Camera* (*GetActiveCamera)(Scene* scene) = [](Scene*) -> Camera* { return nullptr; };
    // Fill the values of a scene (never null) and of a camera (never null).
    void (*GetSceneValues)(Scene* scene, AfterEffectSceneValues& out) = [](Scene*, AfterEffectSceneValues&) {
    };
    void (*GetCameraValues)(Camera* camera, AfterEffectCameraValues& out) = [](Camera*,
                                                                               AfterEffectCameraValues&) {};
    // DrawFullScreenEffect: one pass of the effect over the whole bound target with the camera (none: a
    // default camera) and no extra draw parameters.
    void (*DrawFullScreenPass)(const Handle<C3EffectBinary>& effect, Camera* camera,
                               int32_t pass) = [](const Handle<C3EffectBinary>&, Camera*, int32_t) {};
};

extern AfterEffectHooks gAfterEffectHooks;
