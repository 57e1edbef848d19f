// CameraLayer: one named layer of a scene's camera stack, its cameras top first. The scene's own layer
// is the bottom of the stack; chores that drive a camera put layers of their own above it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/List.h"
#include "foundation/String.h"
#include "foundation/WeakPointer.h"

class Camera;
class Scene;

// Main thread only. Cameras are held weakly: a destroyed camera drops out of the layer by itself.
class CameraLayer : public ListNode<CameraLayer, 0> {
public:
    // The owner of the scene's own layer.
    static constexpr uintptr_t kSceneOwner = 0;

    CameraLayer() = default;
    CameraLayer(const CameraLayer&) = delete;
    CameraLayer& operator=(const CameraLayer&) = delete;
    // From the size-class pool that fits a layer, tagged "CameraLayer".
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // The first live camera of the list; dead entries in front of it are erased. Null when none.
    Camera* GetTopCamera();
    // Nothing for null or the top camera; otherwise the camera goes on top and the scene's active camera
    // is brought up to date.
    void PushCamera(Camera* camera);
    // Erases the camera's first entry; the scene's active camera is updated when it was that camera. Nothing
    // happens when the layer does not hold the camera.
    void RemoveCamera(Camera* camera);
    // Erases every entry of the camera, then updates the scene's active camera.
    void RemoveAllOf(Camera* camera);
    // The camera becomes the only one of the layer (null empties it); nothing when it already is.
    void SetCamera(Camera* camera);
    // The Camera of the scene's agent of that name: no record empties the layer, a record whose agent
    // has no camera empties it too, a record without an agent changes nothing.
    void SetCameraAgent(const String& agentName);

    Scene* mpScene = nullptr;       // not counted: the scene deletes its layers
    String mLayerName;              // the scene's name for its own layer, the chore's name for a chore layer
    uintptr_t mOwner = kSceneOwner; // the chore agent instance that made a chore layer
    List<WeakPtr<Camera>> mCameras;
};
