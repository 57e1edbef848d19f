// The frame driver's and the shadow passes' draw-list seams, answered by the scene library: one owner
// for every draw-list call (the scene's lists, overlay lists, shadow-map lists). A shadow map's lists
// are filled by the caster drawer that the mesh drawer installs; until then they stay empty.
#pragma once
#include <cstdint>

class SceneDrawLists;
struct MeshRenderValues;
struct ShadowCamera;

struct ShadowCasterDrawer {
    // Adds the mesh's items for the light camera to the lists, for the pass kinds of the mask.
    void (*DrawCaster)(const MeshRenderValues& mesh, const ShadowCamera& camera, SceneDrawLists& lists,
                       uint32_t passMask) = [](const MeshRenderValues&, const ShadowCamera&, SceneDrawLists&,
                                               uint32_t) {};
};
extern ShadowCasterDrawer gShadowCasterDrawer;

// Fills the draw-list hooks of gFrameSeams and gShadowPassSeams and the scene list the driver walks.
void InstallSceneDrawSeams();
