// How a triangle set of a drawn mesh chooses its effects: the blend-mode classes, the feature word from
// the set's material and the object's state, and the effect type of each of the nine effect kinds.
// Pure functions over plain values; RenderObject_Mesh applies them to its triangle-set instances.
#pragma once
#include <cstdint>

#include "render/D3DMesh.h"
#include "render/effects/EffectFlags.h"

// Unnamed triangle-set flag bits beyond D3DMesh::TriangleSet's named ones: what they select here.
enum MeshSetFlagBits : uint32_t {
    eMeshSetFlag_VertexColors = 0x20000,
    eMeshSetFlag_TintedDetail = 0x80000, // a detail map that tints; also a shadow-receiver depth item
    eMeshSetFlag_FixedOutline = 0x100000,
    eMeshSetFlag_Outline = 0x200000,
    eMeshSetFlag_ShadowDetail = 0x800000,
    eMeshSetFlag_SingleBoneSkin = 0x1000000,
};

// The nine effect kinds of a triangle set and the items they draw.
enum MeshEffectKind : int32_t {
    eMeshEffect_Main = 0,        // main colour item and first glow item
    eMeshEffect_AlphaDepth = 1,  // depth of 3D alpha, and mask writes
    eMeshEffect_PrePass = 2,     // depth pre-pass
    eMeshEffect_Outline = 3,     // outline
    eMeshEffect_ShadowDepth = 4, // shadow-receiver depth item
    eMeshEffect_ShadowCaster = 5,
    eMeshEffect_Velocity = 6, // motion blur
    eMeshEffect_Glow = 7,     // second glow item
    eMeshEffect_Kind8 = 8,
};
inline constexpr int32_t kMeshEffectKindCount = 9;
// An effect kind that keeps what it held.
inline constexpr int32_t kKeepEffectType = -1;

bool IsAlphaTestBlendMode(int32_t mode);
bool IsBlendedBlendMode(int32_t mode);
bool IsAlphaBlendMode(int32_t mode);
// 1 for the alpha tests that sort with the opaque, 2 for the blends, 0 for the rest.
int32_t BlendModeSortClass(int32_t mode);

// What beside the triangle set decides its features.
struct MeshSetFeatureInputs {
    bool mbVertexLighting =
        false;                    // the object's processor lighting is valid and the instance has its colours
    bool mbDeformable = false;    // the mesh instance is deformable
    bool mbObjectFXColor = false; // the object's colour filter switch
    bool mbHasScene = false;      // the agent's scene is known
    bool mbSceneFXColor = false;  // the scene's colour filter is active
    bool mbSceneTonemap = false;  // the scene's tone mapping is on
};

uint32_t ComputeMeshSetFeatures(const D3DMesh::TriangleSet& set, const MeshSetFeatureInputs& in);

// The effect type of each kind for the set (kKeepEffectType where the kind keeps its effect).
// `movie`: the diffuse texture shows a movie frame; `shadingMode`: the object's shading mode.
void ChooseMeshSetEffectTypes(const D3DMesh::TriangleSet& set, bool movie, int32_t shadingMode,
                              int32_t types[kMeshEffectKindCount]);
