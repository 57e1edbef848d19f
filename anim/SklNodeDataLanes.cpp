// Four bones posed at once: pass 0's ApplyAnimatedTransform at whole weights without additive values, the
// case of nearly every bone of a playing animation, one bone a lane.
#include <cstring>

#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPose.h"
#include "foundation/QuaternionLanes.h"

namespace {

constexpr int32_t kLanes = Node::kTransformLaneCount;
typedef SkinningMatrix::Lanes Lanes;

// The four vectors as x, y and z lanes.
Vector3Lanes GatherVectorLanes(const Vector3* const (&in)[kLanes]) {
    Lanes rows[kLanes];
    for (int32_t k = 0; k < kLanes; ++k) {
        rows[k] = Lanes{};
        std::memcpy(&rows[k], in[k], sizeof(Vector3));
    }
    Lanes t[4];
    SkinningMatrix::Transpose(rows[0], rows[1], rows[2], rows[3], t);
    return {t[0], t[1], t[2]};
}

} // namespace

bool SklNodeData::ApplyWholeAnimatedTransformLanes(SklNodeData* const (&bones)[kLanes],
                                                   const SklBoneShape* shapes,
                                                   const SkeletonPoseLanes& values, const float* weights) {
    for (int32_t k = 0; k < kLanes; ++k) {
        const SklNodeData& bone = *bones[k];
        if (bone.IsGlobalTransformValid() || (bone.mBoneFlags & eDrivenByIK) || !(weights[k] > kWholeWeight))
            return false;
    }
    using R = SkeletonPoseLanes;
    const Lanes w = SkinningMatrix::Load(weights);
    const QuaternionLanes rotation{
        SkinningMatrix::Load(values.mRows[R::eRx]), SkinningMatrix::Load(values.mRows[R::eRy]),
        SkinningMatrix::Load(values.mRows[R::eRz]), SkinningMatrix::Load(values.mRows[R::eRw])};
    const Vector3Lanes value{SkinningMatrix::Load(values.mRows[R::eTx]),
                             SkinningMatrix::Load(values.mRows[R::eTy]),
                             SkinningMatrix::Load(values.mRows[R::eTz])};
    const Transform* animated[kLanes];
    const Vector3* scales[kLanes];
    for (int32_t k = 0; k < kLanes; ++k) {
        animated[k] = &bones[k]->mAnimatedXform;
        scales[k] = &shapes[k].mHomogeneousScale;
    }
    QuaternionLanes animatedRot;
    Vector3Lanes animatedTrans;
    GatherTransformLanes(animated, animatedRot, animatedTrans);
    Lanes homogeneous[4];
    SkinningMatrix::Transpose(SkinningMatrix::Load(&shapes[0].mHomogeneousRotation.x),
                              SkinningMatrix::Load(&shapes[1].mHomogeneousRotation.x),
                              SkinningMatrix::Load(&shapes[2].mHomogeneousRotation.x),
                              SkinningMatrix::Load(&shapes[3].mHomogeneousRotation.x), homogeneous);
    const QuaternionLanes homogeneousRot{homogeneous[0], homogeneous[1], homogeneous[2], homogeneous[3]};
    const Vector3Lanes scale = GatherVectorLanes(scales);
    // ApplyAnimatedTransform's steps: the position moved by the weight, the rotation taken whole, then
    // FromAnimationSpace (scaled per axis, turned by the homogeneous rotation).
    const Vector3Lanes position = animatedTrans + (value - animatedTrans) * w;
    const Vector3Lanes local =
        homogeneousRot.Rotate(Vector3Lanes{position.x * scale.x, position.y * scale.y, position.z * scale.z});
    // Every bone is stale: no listener is told, so the order of the writes is not seen.
    Transform* animatedOut[kLanes];
    for (int32_t k = 0; k < kLanes; ++k)
        animatedOut[k] = &bones[k]->mAnimatedXform;
    ScatterTransformLanes(animatedOut, kLanes, rotation, position);
    Node::SetLocalTransformLanes({bones[0], bones[1], bones[2], bones[3]}, rotation, local);
    return true;
}
