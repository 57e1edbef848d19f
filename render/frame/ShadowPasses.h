// The shadow passes of a scene: for each turned-on shadow light, the receiving pixels are marked in the
// stencil buffer, shadow maps are drawn from the light (one per casting mesh for "Directional shadows"
// and "Point shadows", cascades over the view range for "Directional scene shadows") and applied with a
// full-screen effect into the occlusion mask that the scene's materials sample.
//
// The applies write into the occlusion mask (fixed target 23), marked valid at the end. Draw lists and
// full-screen effect draws belong to the render-object library; they reach the passes through
// gShadowPassSeams and gFrameSeams.DrawFullScreenEffect (FrameSeams.h), which their owners install. Until
// then the defaults draw nothing, so the passes' own targets, clears and states still run.
#pragma once
#include <cstdint>

class C3EffectBinary;
class C3RenderTarget;
class SceneShadowLayers;
struct MeshRenderValues;
class RenderCamera;
struct RenderLight;
struct ShadowCamera;
template <class T> class Handle;

// The pass kind shadow casters draw in (kind 6).
inline constexpr uint32_t kShadowCasterPassMask = 0x40;

struct ShadowPassSeams {
    // Draw lists of the meshes for a light camera and pass mask, sorted; the seam owns them until
    // ReleaseDrawLists. Default: none (nothing is drawn into the maps).
    void* (*BuildDrawLists)(const MeshRenderValues* const* meshes, int32_t count, const ShadowCamera& camera,
                            uint32_t passMask) = [](const MeshRenderValues* const*, int32_t,
                                                    const ShadowCamera&,
                                                    uint32_t) -> void* { return nullptr; };
    void (*DrawLists)(void* lists, uint32_t passMask) = [](void*, uint32_t) {};
    void (*ReleaseDrawLists)(void* lists) = [](void*) {};
};
extern ShadowPassSeams gShadowPassSeams;

// What the passes read of a scene.
struct SceneShadowInputs {
    const RenderLight* const* mpShadowLights = nullptr; // the scene's shadow-light list
    int32_t mShadowLightCount = 0;
    const MeshRenderValues* const* mpMeshes = nullptr; // in scene order
    int32_t mMeshCount = 0;
    const SceneShadowLayers* mpLayers = nullptr;
    // The scene's active camera; the frame driver sets it from gFrameSeams.GetActiveCamera, so the shadows
    // see the camera the post effects and the overlay see.
    RenderCamera* mpViewCamera = nullptr;
};

void RenderShadows(const SceneShadowInputs& scene);
// Marks bit 7 where a layer of the light is drawn; maxDepth > 0 limits it to pixels in front of that
// projected depth (-1: no limit).
void MarkShadowStencil(const SceneShadowInputs& scene, const RenderLight& light, float maxDepth);
// A size x size map of the kind, cleared and drawn with the lists' casters; null when no target could be
// had. The caller releases it to the pool.
C3RenderTarget* RenderShadowMap(int32_t size, void* lists, int32_t kind);
// The per-mesh apply of one map: every pass of the effect with the view camera.
void ApplyShadow(const ShadowCamera& camera, const RenderLight& light, C3RenderTarget& map,
                 const Handle<C3EffectBinary>& effect, RenderCamera* viewCamera);
