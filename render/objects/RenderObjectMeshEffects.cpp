// A drawn mesh's triangle-set effects and item geometry: the feature word and effects of each set
// instance, the effect variant of an item, and the vertex array, vertex range and primitives of an item.
#include <algorithm>

#include "foundation/ScratchBuffer.h"
#include "object/HandleObjectInfo.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/C3VertexArray.h"
#include "render/DrawItem.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/objects/MeshSetEffects.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

// The vertex arrays of a mesh instance: the mesh's own streams, and those with a constant colour
// stream standing in for zero vertex alpha, unanimated, animated and with processor lighting.
constexpr int kArrayPlain = 0;
constexpr int kArrayConstantAlpha = 1;
constexpr int kArrayAnimated = 2;
constexpr int kArrayAnimatedConstantAlpha = 3;
constexpr int kArrayVertexLit = 4;

// Local-transform entries of these camera-facing kinds face the camera; other kinds are rigid.
constexpr int32_t kCameraFacingKinds = 3;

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
    // The strips are drawn last first, then the list.
    const DCArray<uint16_t>& strips = set.mTriStrips;
    for (int32_t i = strips.GetSize() - 2; i >= 0; --i) {
        const int32_t triangles = int32_t(strips[i + 1]) - int32_t(strips[i]) - kStripVerticesBeyondTriangles;
        if (triangles > 0)
            item.mPrimitives.PushBack({platform::D3DPT_TRIANGLESTRIP, strips[i], uint32_t(triangles)});
    }
    if (set.mNumPrimitives > 0)
        item.mPrimitives.PushBack(
            {platform::D3DPT_TRIANGLELIST, uint32_t(set.mStartIndex), uint32_t(set.mNumPrimitives)});
}

Matrix4** RenderObject_Mesh::ComputeLocalTransforms(const D3DMesh& mesh, Camera* camera) const {
    const DCArray<DCArray<D3DMesh::LocalTransformEntry>>& palettes = mesh.mLocalTransformPalettes;
    if (palettes.IsEmpty())
        return nullptr;
    // The inverse of the object's world rotation (the translations cancel).
    const Quaternion& q = mWorldTransform.mRot;
    const Vector3& p = mWorldTransform.mTrans;
    const Quaternion inverse = q.Conjugate();
    Matrix4 toOrigin, back, inverseRotation;
    Matrix4::Translation(toOrigin, p);
    Matrix4::RotationTranslation(back, inverse, inverse.Rotate(p * -1.0f));
    toOrigin.Multiply(inverseRotation, back);
    // The three ways of facing the camera, for any entry that faces it.
    Matrix4 facing[kCameraFacingKinds];
    if (camera) {
        const Quaternion view = camera->GetWorldTransform().mRot;
        Matrix4::RotationYawHalfTurn(facing[0], view);
        Matrix4::RotationUpright(facing[1], view);
        Matrix4::RotationFromAxes(facing[2], view, q);
    }
    auto** const result = static_cast<Matrix4**>(
        FastTempBuffer::Alloc(int(sizeof(Matrix4*)) * palettes.GetSize(), alignof(Matrix4*)));
    if (!result)
        return nullptr;
    for (int32_t i = 0; i < palettes.GetSize(); ++i) {
        const DCArray<D3DMesh::LocalTransformEntry>& entries = palettes[i];
        Matrix4* const matrices = static_cast<Matrix4*>(
            FastTempBuffer::Alloc(int(sizeof(Matrix4)) * std::max(entries.GetSize(), 1), alignof(Matrix4)));
        if (!matrices)
            return nullptr;
        result[i] = matrices;
        for (int32_t e = 0; e < entries.GetSize(); ++e) {
            const D3DMesh::LocalTransformEntry& entry = entries[e];
            const int32_t kind = entry.mCameraFacingType;
            if (kind >= 0 && kind < kCameraFacingKinds && camera) {
                // The entry keeps its place under the object's world matrix and turns to the camera;
                // its own rotation is not used.
                Matrix4 place, turned;
                Matrix4::Translation(place, q.Rotate(entry.mTransform.mTrans));
                facing[kind].Multiply(turned, place);
                turned.Multiply(matrices[e], inverseRotation);
            } else {
                Matrix4::RotationTranslation(matrices[e], entry.mTransform.mRot, entry.mTransform.mTrans);
            }
        }
    }
    return result;
}
