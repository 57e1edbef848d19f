// The frame driver's and the shadow passes' draw-list seams, answered by the scene library: one owner
// for every draw-list call (the scene's lists, overlay lists, shadow-map lists). A shadow map's lists
// are filled by the caster drawer that the mesh drawer installs, through a camera placed and projected
// as the light's shadow camera that lives as long as the lists; until then they stay empty.
#pragma once
#include <cstdint>

class Camera;
class SceneDrawLists;
struct MeshRenderValues;
struct ShadowCamera;

struct ShadowCasterDrawer {
    // Adds the mesh's items for the light's camera to the lists, for the pass kinds of the mask.
    using Drawer = void (*)(const MeshRenderValues& mesh, Camera& camera, SceneDrawLists& lists,
                            uint32_t passMask);
    Drawer DrawCaster = [](const MeshRenderValues&, Camera&, SceneDrawLists&, uint32_t) {};
};
extern ShadowCasterDrawer gShadowCasterDrawer;

// Places and projects the camera as the shadow camera: the same view and projection, the camera put at
// the middle of the shadow's orthographic rectangle so that its own bounds are centred on it.
void PlaceAsShadowCamera(Camera& camera, const ShadowCamera& shadow);

// Fills the draw-list hooks of gFrameSeams and gShadowPassSeams and the scene list the driver walks.
void InstallSceneDrawSeams();
