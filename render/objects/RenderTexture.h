// RenderTexture: what a mesh texture instance shows when its render keys ask for a scene drawn into it:
// the scene and camera agent to draw with, the size and the clear colour, and the scene it has joined.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"

class Scene;

// Where a render texture registers with the scene it draws (the scene keeps a list of them for its draw
// and its end-of-frame reset). Both hooks may be left unset: the texture then only remembers the scene.
struct RenderTextureSceneHooks {
    void (*Add)(Scene& scene, class RenderTexture& texture) = nullptr;
    void (*Remove)(Scene& scene, class RenderTexture& texture) = nullptr;
};
extern RenderTextureSceneHooks gRenderTextureSceneHooks;

// Main thread only. Owned by its texture instance; leaves its scene's list when it goes (a scene that
// ended first is simply forgotten).
class RenderTexture {
public:
    static constexpr int32_t kDefaultSize = 512;
    static constexpr Color kDefaultClearColor{0.0f, 0.0f, 0.0f, 1.0f};

    RenderTexture() = default;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    ~RenderTexture() { LeaveScene(); }

    // Another scene name sends the texture out of its scene's list: the next draw finds the scene again.
    // The same name changes nothing.
    void SetSceneName(const Symbol& name);
    void SetCameraName(const Symbol& name) { mCameraName = name; }
    // Both take effect at the next draw.
    void SetSize(int32_t size) { mSize = size; }
    void SetClearColor(const Color& color) { mClearColor = color; }

    // Joins the scene's list (leaving the one joined before); the draw calls it once it knows the scene.
    void JoinScene(Scene* scene);
    void LeaveScene();

    Scene* GetScene() const;
    const Symbol& GetSceneName() const { return mSceneName; }
    const Symbol& GetCameraName() const { return mCameraName; }
    const Color& GetClearColor() const { return mClearColor; }
    int32_t GetSize() const { return mSize; }

private:
    WeakPtr<Scene> mpScene;
    Symbol mSceneName;
    Symbol mCameraName;
    Color mClearColor = kDefaultClearColor;
    int32_t mSize = kDefaultSize;
};
