// The scene library's answers to the frame driver's and the shadow passes' draw-list calls.
#include "scene/SceneDrawSeams.h"

#include "foundation/LinearHeap.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowLayer.h"
#include "render/frame/ShadowPasses.h"
#include "render/effects/RenderInputs.h"
#include "scene/Scene.h"
#include "scene/SceneDrawLists.h"
#include "scene/SceneDrawTargets.h"
#include "scene/SceneLightGroup.h"

#include <new>

ShadowCasterDrawer gShadowCasterDrawer;

namespace {

constexpr uint32_t kFrameHeapAlignment = 16;

// Lists made for the overlay and the shadow maps: in the global heap, since they outlive no frame
// but are released one by one by their users.
SceneDrawLists* NewLists() {
    return new (std::nothrow) SceneDrawLists();
}

// A frame-heap array of `count` pointers; null when count is 0 or the heap has no page.
template <class T> T** FrameArray(int32_t count) {
    if (count <= 0)
        return nullptr;
    return static_cast<T**>(LinearHeap::GetFrameRenderingHeap().Alloc(uint32_t(sizeof(T*)) * uint32_t(count),
                                                                      kFrameHeapAlignment));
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
        if (!lists)
            return nullptr;
        for (int32_t i = 0; meshes && i < count; ++i)
            if (meshes[i])
                gShadowCasterDrawer.DrawCaster(*meshes[i], camera, *lists, passMask);
        lists->SortPasses(passMask);
        return lists;
    };
    gShadowPassSeams.DrawLists = [](void* lists, uint32_t passMask) {
        if (lists)
            static_cast<SceneDrawLists*>(lists)->ExecutePasses(passMask);
    };
    gShadowPassSeams.ReleaseDrawLists = [](void* lists) { delete static_cast<SceneDrawLists*>(lists); };
}
