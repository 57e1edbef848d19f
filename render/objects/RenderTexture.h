// RenderTexture: what a mesh texture instance shows when its render keys ask for a scene drawn into it:
// the scene and camera agent to draw with, the size and the clear colour; in its scene's render-texture
// registry, its own draw lists and, for one frame at a time, a pooled render target.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "scene/SceneDrawLists.h"
#include "scene/SceneDrawTargets.h"

class C3RenderTarget;
class Camera;
class Scene;

// Main thread only. Owned by its texture instance; leaves its scene's registry when it goes (a scene that
// ended first has already let it go).
class RenderTexture : public RenderTextureInterface {
public:
    static constexpr int32_t kDefaultSize = 512;
    static constexpr Color kDefaultClearColor{0.0f, 0.0f, 0.0f, 1.0f};
    // The smallest side of the target, in pixels.
    static constexpr int32_t kMinSide = 16;

    RenderTexture() = default;
    // Gives back a target still held (a texture that goes between a draw and the frame's end).
    ~RenderTexture() override;

    // Another scene name sends the texture out of its scene's registry and forgets its camera: the next
    // update finds both again. The same name changes nothing.
    void SetSceneName(const Symbol& name);
    // Another camera name forgets the camera.
    void SetCameraName(const Symbol& name);
    // Both take effect at the next update.
    void SetSize(int32_t size) { mSize = size; }
    void SetClearColor(const Color& color) { mClearColor = color; }

    // The mesh draw's update: joins the registry of the named scene (the fallback scene when none of that
    // name is open, or no name is set), finds the camera agent in it and, once both are known, takes a
    // target for this frame (width the size, height from the camera's aspect ratio, each at least 16 and
    // at most the device's largest texture side). Nothing when there is no scene.
    void Update(Scene* fallback);
    // Joins the scene's registry (leaving the one joined before); LeaveScene also forgets the camera.
    void JoinScene(Scene* scene);
    void LeaveScene();

    // ---- RenderTextureInterface ----
    // The scene's visible render objects drawn through the camera into the lists, main pass only, nested
    // (so that they update no render texture of their own); nothing without the camera or a target.
    void BuildDrawLists(Scene* scene) override;
    // Empties the lists and gives the target back to the pool.
    void ResetDrawLists() override;
    void GetTextureView(SceneTextureView& out) override;

    Scene* GetScene() const { return GetRegistryScene(); }
    Camera* GetCamera() const;
    C3RenderTarget* GetRenderTarget() const { return mpRenderTarget; }
    const Symbol& GetSceneName() const { return mSceneName; }
    const Symbol& GetCameraName() const { return mCameraName; }
    const Color& GetClearColor() const { return mClearColor; }
    int32_t GetSize() const { return mSize; }
    const SceneDrawLists& GetDrawLists() const { return mLists; }

private:
    SceneDrawLists mLists;
    C3RenderTarget* mpRenderTarget = nullptr;
    WeakPtr<Camera> mpCamera;
    Symbol mSceneName;
    Symbol mCameraName;
    Color mClearColor = kDefaultClearColor;
    int32_t mSize = kDefaultSize;
};
