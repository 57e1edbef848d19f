// The scene library's answers to the frame driver's and the shadow passes' draw-list calls.
#include "scene/SceneDrawSeams.h"

#include "foundation/LinearHeap.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowMath.h"
#include "render/frame/ShadowLayer.h"
#include "render/frame/ShadowPasses.h"
#include "render/effects/RenderInputs.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneDrawLists.h"
#include "scene/SceneDrawTargets.h"
#include "scene/SceneLightGroup.h"

#include <new>

ShadowCasterDrawer gShadowCasterDrawer;

namespace {

// Lists made for the overlay and the shadow maps: in the global heap, since they outlive no frame
// but are released one by one by their users. Released lists are kept emptied for the next request
// (the overlay asks for two every frame, each shadow map for one), a few at most.
constexpr int32_t kSpareListsKept = 8;
SceneDrawLists* gSpareLists[kSpareListsKept] = {};
int32_t gSpareListCount = 0;

SceneDrawLists* NewLists() {
    if (gSpareListCount > 0) {
        SceneDrawLists* const lists = gSpareLists[--gSpareListCount];
        gSpareLists[gSpareListCount] = nullptr;
        return lists;
    }
    return new (std::nothrow) SceneDrawLists();
}

void ReleaseLists(SceneDrawLists* lists) {
    if (!lists)
        return;
    if (gSpareListCount == kSpareListsKept) {
        delete lists;
        return;
    }
    lists->Reset();
    gSpareLists[gSpareListCount++] = lists;
}

// The cameras shadow maps' casters are drawn with, by their lists: the items' view blocks read the camera
// when the lists are drawn, so it goes when they are released. The passes draw one map at a time; a few
// places are kept.
struct ShadowMapCamera {
    const SceneDrawLists* mpLists = nullptr;
    Camera* mpCamera = nullptr;
};
constexpr int32_t kShadowMapCameraPlaces = 4;
ShadowMapCamera gShadowMapCameras[kShadowMapCameraPlaces];

ShadowMapCamera* FindShadowMapCamera(const SceneDrawLists* lists) {
    for (ShadowMapCamera& place : gShadowMapCameras)
        if (place.mpLists == lists)
            return &place;
    return nullptr;
}

void ReleaseShadowMapCamera(const SceneDrawLists* lists) {
    if (ShadowMapCamera* const place = lists ? FindShadowMapCamera(lists) : nullptr) {
        delete place->mpCamera;
        *place = ShadowMapCamera();
    }
}

// A frame-heap array of `count` pointers; null when count is 0 or the heap has no page.
template <class T> T** FrameArray(int32_t count) {
    if (count <= 0)
        return nullptr;
    return static_cast<T**>(LinearHeap::GetFrameRenderingHeap().Alloc(uint32_t(sizeof(T*)) * uint32_t(count),
                                                                      SceneDrawLists::kFrameHeapAlignment));
}

// The registry's object at the index; null outside it.
template <class T> T* Nth(const LinkedList<T>& list, int32_t index) {
    if (index < 0)
        return nullptr;
    T* object = list.GetHead();
    for (int32_t i = 0; object && i < index; ++i)
        object = LinkedList<T>::GetNext(object);
    return object;
}

void FillShadowInputs(Scene* scene, SceneShadowInputs& out) {
    scene->EnsureShadowLayers();
    out.mpLayers = &scene->GetShadowLayers();

    const DCArray<RenderLight*>& lights = scene->GetLightInstances();
    if (const RenderLight** shadowLights =
            const_cast<const RenderLight**>(FrameArray<RenderLight>(lights.GetSize()))) {
        int32_t count = 0;
        for (const RenderLight* light : lights)
            if (light && IsTurnedOnShadowLight(*light))
                shadowLights[count++] = light;
        out.mpShadowLights = shadowLights;
        out.mShadowLightCount = count;
    }

    // The meshes of the scene's groups, each once, in group order.
    DCArray<const MeshRenderValues*> meshes;
    for (const SceneLightGroup* group = scene->GetLightGroups().GetHead(); group;
         group = LinkedList<SceneLightGroup>::GetNext(group))
        for (const MeshRenderValues* mesh : group->GetRenderObjects())
            if (mesh && meshes.Find(mesh) < 0)
                meshes.PushBack(mesh);
    if (const MeshRenderValues** array =
            const_cast<const MeshRenderValues**>(FrameArray<MeshRenderValues>(meshes.GetSize()))) {
        for (int32_t i = 0; i < meshes.GetSize(); ++i)
            array[i] = meshes[i];
        out.mpMeshes = array;
        out.mMeshCount = meshes.GetSize();
    }
}

} // namespace

void PlaceAsShadowCamera(Camera& camera, const ShadowCamera& shadow) {
    // The shadow camera's world matrix holds its view axes and its eye as rows; it looks down its -z.
    const Matrix4& w = shadow.mWorldTransform;
    const Vector3 right(w.m[0][0], w.m[0][1], w.m[0][2]);
    const Vector3 up(w.m[1][0], w.m[1][1], w.m[1][2]);
    const Vector3 back(w.m[2][0], w.m[2][1], w.m[2][2]);
    const Vector3 eye(w.m[3][0], w.m[3][1], w.m[3][2]);
    const Vector3 middle((shadow.mMin.x + shadow.mMax.x) * 0.5f, (shadow.mMin.y + shadow.mMax.y) * 0.5f,
                         0.0f);
    const float halfWidth = (shadow.mMax.x - shadow.mMin.x) * 0.5f;
    const float halfHeight = (shadow.mMax.y - shadow.mMin.y) * 0.5f;
    // A camera's +z is its forward and its view x runs against its own x.
    Transform placement;
    placement.mRot = Quaternion::FromAxes(right * -1.0f, up, back * -1.0f);
    placement.mTrans = eye + right * middle.x + up * middle.y;
    camera.SetWorldTransform(placement);
    camera.SetNearClip(shadow.mNearClip);
    camera.SetFarClip(shadow.mFarClip);
    camera.SetOrthographic(-halfWidth, halfWidth, halfHeight, -halfHeight, shadow.mNearClip, shadow.mFarClip);
}

void InstallSceneDrawSeams() {
    gFrameSeams.GetSceneCount = [] { return int32_t(Scene::GetOpenScenes().GetCount()); };
    gFrameSeams.GetScene = [](int32_t index) -> Scene* {
        Scene* scene = Scene::GetOpenScenes().GetHead();
        for (int32_t i = 0; scene && i < index; ++i)
            scene = Scene::OpenSceneList::GetNext(scene);
        return index >= 0 ? scene : nullptr;
    };
    gFrameSeams.GetShadowInputs = [](Scene* scene, SceneShadowInputs& out) {
        if (scene)
            FillShadowInputs(scene, out);
    };
    gFrameSeams.PrepareDrawLists = [](Scene* scene, uint32_t passMask) {
        if (!scene)
            return;
        scene->EnsureShadowLayers();
        scene->BuildDrawLists(scene->GetActiveCamera(), passMask);
    };
    gFrameSeams.GetDrawLists = [](Scene* scene) -> void* { return scene ? &scene->GetDrawLists() : nullptr; };
    gFrameSeams.DrawListsHaveItems = [](void* lists, uint32_t passMask) {
        return lists && static_cast<SceneDrawLists*>(lists)->CountItems(passMask) > 0;
    };
    gFrameSeams.GetViewportCount = [](Scene* scene) { return scene ? scene->GetViewports().GetCount() : 0; };
    gFrameSeams.GetViewport = [](Scene* scene, int32_t index, SceneViewport& out) {
        if (ViewportInterface* const viewport = scene ? Nth(scene->GetViewports(), index) : nullptr) {
            viewport->GetFrameViewport(out);
            out.mbEnabled = viewport->IsAgentVisible();
        }
    };
    gFrameSeams.GetTextureViewCount = [](Scene* scene) {
        return scene ? scene->GetRenderTextures().GetCount() : 0;
    };
    gFrameSeams.GetTextureView = [](Scene* scene, int32_t index, SceneTextureView& out) {
        if (RenderTextureInterface* const texture = scene ? Nth(scene->GetRenderTextures(), index) : nullptr)
            texture->GetTextureView(out);
    };
    gFrameSeams.PrepareTextureView = [](Scene* scene, int32_t index) {
        if (RenderTextureInterface* const texture = scene ? Nth(scene->GetRenderTextures(), index) : nullptr)
            texture->BuildDrawLists(scene);
    };
    gFrameSeams.ClearDrawLists = [](Scene* scene) {
        if (scene)
            scene->ResetDrawLists();
    };
    gFrameSeams.CreateDrawLists = []() -> void* { return NewLists(); };
    gFrameSeams.SortDrawLists = [](void* lists) {
        if (lists)
            static_cast<SceneDrawLists*>(lists)->SortPasses(SceneDrawLists::kAllPassKinds);
    };

    gShadowPassSeams.BuildDrawLists = [](const MeshRenderValues* const* meshes, int32_t count,
                                         const ShadowCamera& camera, uint32_t passMask) -> void* {
        SceneDrawLists* const lists = NewLists();
        ShadowMapCamera* const place = FindShadowMapCamera(nullptr);
        if (!lists || !place)
            return lists;
        Camera* const view = new (std::nothrow) Camera();
        if (!view)
            return lists;
        *place = {lists, view};
        PlaceAsShadowCamera(*view, camera);
        for (int32_t i = 0; meshes && i < count; ++i)
            if (meshes[i])
                gShadowCasterDrawer.DrawCaster(*meshes[i], *view, *lists, passMask);
        lists->SortPasses(passMask);
        return lists;
    };
    gShadowPassSeams.DrawLists = [](void* lists, uint32_t passMask) {
        if (lists)
            static_cast<SceneDrawLists*>(lists)->ExecutePasses(passMask);
    };
    // Every list set the driver and the shadow passes made goes here; a shadow map's takes its camera.
    gShadowPassSeams.ReleaseDrawLists = [](void* lists) {
        ReleaseShadowMapCamera(static_cast<SceneDrawLists*>(lists));
        ReleaseLists(static_cast<SceneDrawLists*>(lists));
    };
}
