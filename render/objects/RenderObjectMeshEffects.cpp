// A drawn mesh's triangle-set effects and item geometry: the feature word and effects of each set
// instance, the effect variant of an item, and the vertex array, vertex range and primitives of an item.
#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/C3VertexArray.h"
#include "render/DrawItem.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/objects/MeshSetEffects.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Scene.h"

namespace {

// The vertex arrays of a mesh instance: the mesh's own streams, and those with a constant colour
// stream standing in for zero vertex alpha, unanimated, animated and with processor lighting.
constexpr int kArrayPlain = 0;
constexpr int kArrayConstantAlpha = 1;
constexpr int kArrayAnimated = 2;
constexpr int kArrayAnimatedConstantAlpha = 3;
constexpr int kArrayVertexLit = 4;

// The primitive records of strips need at least two positions: the start and the end.
constexpr int32_t kStripVerticesBeyondTriangles = 2;

} // namespace

void RenderObject_Mesh::UpdateTriangleSetVertexState(MeshInstance& instance, Scene* scene,
                                                     const D3DMesh::TriangleSet& set,
                                                     TriangleSetInstance& setInstance) {
    MeshSetFeatureInputs in;
    in.mbVertexLighting = mbVertexLightingValid && instance.mpVertexColorBuffer != nullptr;
    in.mbDeformable = instance.mbDeformable;
    in.mbObjectFXColor = mbFXColorActive;
    in.mbHasScene = scene != nullptr;
    in.mbSceneFXColor = scene && scene->IsFXColorActive();
    in.mbSceneTonemap = scene && scene->GetRenderValues().mbFXTonemapEnabled;
    const uint32_t features = ComputeMeshSetFeatures(set, in);

    // Movie frames: the movie players here never have one, so the main kind always draws the mesh.
    constexpr bool kMovieFrame = false;
    int32_t types[kMeshEffectKindCount];
    ChooseMeshSetEffectTypes(set, kMovieFrame, mShadingMode, types);
    for (int32_t kind = 0; kind < kMeshEffectKindCount; ++kind)
        if (types[kind] != kKeepEffectType)
            setInstance.mhEffects[kind] = GetEffectForType(types[kind], features);
    setInstance.mEffectFeatures = features;
    setInstance.mDirty &= ~eRenderDirty_Effect;
}

void RenderObject_Mesh::UpdateInstanceVertexStates(MeshInstance& instance, const D3DMesh& mesh,
                                                   Scene* scene) {
    const int32_t count = std::min(instance.mTriangleSets.GetSize(), mesh.mTriangleSets.GetSize());
    for (int32_t i = 0; i < count; ++i)
        UpdateTriangleSetVertexState(instance, scene, mesh.mTriangleSets[i], instance.mTriangleSets[i]);
}

C3HlslEffect_D3D* RenderObject_Mesh::GetTriangleSetEffect(const TriangleSetInstance& setInstance,
                                                          int32_t kind, uint32_t variant) {
    if (kind < 0 || kind >= kMeshEffectKindCount)
        return nullptr;
    const HandleBase& handle = setInstance.mhEffects[kind];
    if (handle.IsEmpty())
        return nullptr;
    // Loads on demand and marks the cache entry used in this frame.
    auto* const binary = static_cast<C3EffectBinary*>(handle.GetObject());
    return binary ? static_cast<C3HlslEffect_D3D*>(binary->GetEffect(variant)) : nullptr;
}

void RenderObject_Mesh::SetupDrawItemGeometry(DrawItem& item, MeshInstance& instance, const D3DMesh& mesh,
                                              const D3DMesh::TriangleSet& set) const {
    const bool alternate = (mesh.mFlags.mFlags & D3DMesh::eHasZeroVertexAlpha) && mbConstantAlpha;
    int array = alternate ? kArrayConstantAlpha : kArrayPlain;
    if ((set.mFlags.mFlags & D3DMesh::TriangleSet::eFlagVertexAnimation) &&
        (instance.mbPositionsAnimated || instance.mbNormalsAnimated))
        array = alternate ? kArrayAnimatedConstantAlpha : kArrayAnimated;
    else if (mbVertexLightingValid && instance.mpVertexColorBuffer)
        array = kArrayVertexLit;
    // Arrays not built for the instance draw from its plain one.
    item.mpVertexArray =
        instance.mVertexArrays[array] ? instance.mVertexArrays[array] : instance.mVertexArrays[kArrayPlain];
    item.mMinIndex = uint32_t(std::max(set.mMinVertIndex, 0));
    item.mMaxIndex = uint32_t(std::max(set.mMaxVertIndex, 0));
    // Each record goes in front of those before it: the strips are drawn last first, then the list.
    DCArray<DrawPrimitiveRange> records;
    if (set.mNumPrimitives > 0)
        records.PushBack(
            {platform::D3DPT_TRIANGLELIST, uint32_t(set.mStartIndex), uint32_t(set.mNumPrimitives)});
    const DCArray<uint16_t>& strips = set.mTriStrips;
    for (int32_t i = 0; i + 1 < strips.GetSize(); ++i) {
        const int32_t triangles = int32_t(strips[i + 1]) - int32_t(strips[i]) - kStripVerticesBeyondTriangles;
        if (triangles > 0)
            records.PushBack({platform::D3DPT_TRIANGLESTRIP, strips[i], uint32_t(triangles)});
    }
    for (int32_t i = records.GetSize() - 1; i >= 0; --i)
        item.mPrimitives.PushBack(records[i]);
}
