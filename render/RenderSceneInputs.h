// What the renderer reads of scene objects it does not own: a camera (its view, clip planes, view angles,
// frustum and post-effect values), an agent (its node and its scene's 2D-shadow distances) and a movie
// player. The scene library's Camera, Agent and movie player derive from these interfaces and hand them
// to the renderer; until that library exists, tests and tools implement them. Each carries a stable
// identity (RenderObjectId.h) for draw keys.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "render/RenderObjectId.h"

class C3Texture;
struct Matrix4;

// A camera's motion-blur thresholds ("FX Motion Blur Movement Threshold" and "... Rotation Threshold",
// each with its "Enabled" switch; the rotation in degrees).
struct CameraMotionBlurThresholds {
    bool mbMovementEnabled = false;
    float mMovement = 0.0f;
    bool mbRotationEnabled = false;
    float mRotationDegrees = 0.0f;
};

// The camera's post-effect switches and values: the post-effect decision and parameters read them, the
// camera stillness test the motion-blur thresholds.
struct CameraPostEffectValues {
    bool mbDOFEnabled = false;
    bool mFXLevelsActive = false;
    bool mFXRadialBlurActive = false;
    bool mbFXMotionBlurEnabled = false; // "FX Motion Blur Enabled"
    // Far, near, far ramp, near ramp.
    float mDepthOfField[4] = {};
    CameraMotionBlurThresholds mMotionBlurThresholds;
    // The radial blur the camera asks for while mFXRadialBlurActive is set.
    float mRadialBlurIntensity = 0.0f;
    float mRadialBlurInnerRadius = 0.0f;
    float mRadialBlurOuterRadius = 1.0f;
    Color mRadialBlurTint = Color(0.0f, 0.0f, 0.0f, 1.0f);
    float mRadialBlurTintIntensity = 0.0f;
    float mRadialBlurScale = 0.0f;
    // The motion blur it asks for while mbFXMotionBlurEnabled is set.
    float mMotionBlurIntensity = 0.0f;
};

class RenderCamera {
public:
    static constexpr int32_t kFrustumCornerCount = 8;

    RenderCamera() = default;
    RenderCamera(const RenderCamera&) = delete;
    RenderCamera& operator=(const RenderCamera&) = delete;
    virtual ~RenderCamera() = default;

    uint32_t GetObjectId() const { return mObjectId; }

    // Cached by the camera; valid until its next change.
    virtual const Matrix4& GetViewMatrix() = 0;
    virtual const Matrix4& GetProjectionMatrix() = 0;
    // Its position is the camera position.
    virtual Transform GetWorldTransform() = 0;
    virtual float GetNearClip() const = 0;
    virtual float GetFarClip() const = 0;
    // The two view angles in radians (horizontal in x, vertical in y).
    virtual Vector2 GetFOVRadians() = 0;
    // The eight world-space corners of the view frustum, near plane first (0..3), far plane last (4..7).
    virtual void GetFrustumCorners(Vector3 corners[kFrustumCornerCount]) = 0;
    // All switches off, zero values and no threshold enabled unless the camera says otherwise.
    virtual CameraPostEffectValues GetPostEffectValues() const { return {}; }
    // Whether "FX Delay Motion Blur" was set on the camera's agent; it is then set back to false.
    virtual bool TakeDelayMotionBlur() { return false; }

private:
    const uint32_t mObjectId = NextRenderObjectId();
};

class RenderAgent {
public:
    RenderAgent() = default;
    RenderAgent(const RenderAgent&) = delete;
    RenderAgent& operator=(const RenderAgent&) = delete;
    virtual ~RenderAgent() = default;

    uint32_t GetObjectId() const { return mObjectId; }

    // The node's global orientation and position, recomputed through the parent chain when invalid.
    virtual Transform GetWorldTransform() = 0;
    // The two 2D-shadow distances of the agent's scene.
    virtual void Get2DShadowDistances(float& nearDistance, float& farDistance) = 0;

private:
    const uint32_t mObjectId = NextRenderObjectId();
};

class RenderMoviePlayer {
public:
    static constexpr int32_t kPlaneCount = 3;

    RenderMoviePlayer() = default;
    RenderMoviePlayer(const RenderMoviePlayer&) = delete;
    RenderMoviePlayer& operator=(const RenderMoviePlayer&) = delete;
    virtual ~RenderMoviePlayer() = default;

    uint32_t GetObjectId() const { return mObjectId; }
    // The texture of one plane (0..2) of the current movie frame; null when there is none.
    virtual C3Texture* GetPlaneTexture(int32_t plane) = 0;

private:
    const uint32_t mObjectId = NextRenderObjectId();
};
