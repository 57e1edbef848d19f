// How a skeleton drives a mesh render object: bone palettes bound to the skeleton's bones by name, the
// skinned box around the posed bones once a frame, and the skinning block of a skinned triangle set.
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/FrameTiming.h"
#include "render/D3DMesh.h"
#include "render/objects/MeshSetDrawFrame.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/SkinningBlock.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();

} // namespace

void RenderObject_Mesh::BindSkeleton(MeshInstance& instance, const SkeletonInstance& skeleton) {
    const HandleLock<Skeleton>& handle = skeleton.GetSkeletonHandle();
    if (instance.mhSkeleton.GetHandleObjectInfo() == handle.GetHandleObjectInfo() &&
        instance.mSkeletonSerial == skeleton.GetSkeletonSerial())
        return;
    const D3DMesh* const mesh = instance.mhD3DMesh.GetObject();
    if (!handle.GetObject() || !mesh)
        return;
    // By the instance's own bones, whose matrices the palettes read: until the instance follows a
    // skeleton read again, they are the old skeleton's, in its order.
    instance.mBoneIndices.Clear();
    for (const DCArray<D3DMesh::PaletteEntry>& palette : mesh->mBonePalettes) {
        DCArray<int32_t> indices;
        for (const D3DMesh::PaletteEntry& entry : palette)
            indices.PushBack(skeleton.FindNodeIndex(entry.mBoneName));
        instance.mBoneIndices.PushBack(indices);
    }
    instance.mBoneMap.Clear();
    for (const D3DMesh::BoneEntry& bone : mesh->mBoneData)
        instance.mBoneMap.PushBack(skeleton.FindNodeIndex(bone.mBoneName));
    instance.mhSkeleton = handle;
    instance.mSkeletonSerial = skeleton.GetSkeletonSerial();
}

int32_t RenderObject_Mesh::AccumulateBoneBounds(MeshInstance& instance, const SkeletonInstance& skeleton,
                                                BoundingBox& box) {
    const D3DMesh* const mesh = instance.mhD3DMesh.GetObject();
    if (!mesh || instance.mBoneIndices.IsEmpty())
        return 0;
    // Held in locals: nothing in the loop writes memory, but the compiler cannot see that the arrays'
    // sizes and data stay put.
    const SkinningMatrix* const matrices = skeleton.GetSkinningMatrices().GetData();
    const int32_t boneCount = skeleton.GetSkinningMatrices().GetSize();
    // The box and each sphere's centre with one axis a lane (x, y, z; the fourth unused): per axis the
    // products and sums of SkinningMatrix::TransformPoint and the comparisons of BoundingBox::Extend, in
    // their order, so the box keeps its bits.
    using Lanes = SkinningMatrix::Lanes;
    Lanes min = {box.mMin.x, box.mMin.y, box.mMin.z, 0.0f};
    Lanes max = {box.mMax.x, box.mMax.y, box.mMax.z, 0.0f};
    int32_t count = 0;
    const int32_t palettes = std::min(instance.mBoneIndices.GetSize(), mesh->mBonePalettes.GetSize());
    for (int32_t i = 0; i < palettes; ++i) {
        const int32_t* const bones = instance.mBoneIndices[i].GetData();
        const D3DMesh::PaletteEntry* const entries = mesh->mBonePalettes[i].GetData();
        const int32_t n = std::min(mesh->mBonePalettes[i].GetSize(), instance.mBoneIndices[i].GetSize());
        for (int32_t j = 0; j < n; ++j) {
            const D3DMesh::PaletteEntry& entry = entries[j];
            const int32_t bone = bones[j];
            // A bone the skeleton lacks (or not posed yet) carries no sphere.
            if (entry.mNumVerts <= 0 || bone < 0 || bone >= boneCount)
                continue;
            const auto& rows = matrices[bone].mRows;
            Lanes columns[4];
            SkinningMatrix::Transpose(SkinningMatrix::Load(rows[0]), SkinningMatrix::Load(rows[1]),
                                      SkinningMatrix::Load(rows[2]), Lanes{}, columns);
            const Vector3& c = entry.mBoundingSphere.mCenter;
            const Lanes p = c.x * columns[0] + c.y * columns[1] + c.z * columns[2] + columns[3];
            const float r = entry.mBoundingSphere.mRadius;
            const Lanes low = p - r;
            const Lanes high = p + r;
            if (r > 0.0f && r <= kLargestFloat) {
                // With a positive finite radius low is never above high, and where they are equal they
                // have the same bits: the high point cannot lower the minimum nor the low point raise the
                // maximum, so each side takes only its own point, with the same bits as taking both.
                BoundingBox::ExtendMin(min, low);
                BoundingBox::ExtendMax(max, high);
            } else {
                BoundingBox::ExtendAxis(min, max, low);
                BoundingBox::ExtendAxis(min, max, high);
            }
            ++count;
        }
    }
    box.mMin = Vector3(min[0], min[1], min[2]);
    box.mMax = Vector3(max[0], max[1], max[2]);
    return count;
}

void RenderObject_Mesh::UpdateSkinnedBounds(SkeletonInstance& skeleton) {
    const int32_t frame = GetFrameCounter();
    if (frame == mSkinnedBoundsFrame) {
        // The pose and the box are this frame's already, but a mesh changed since (its binding went with
        // its old mesh), or bones the instance took since, bind now: a palette must not wait a frame at
        // rest or on another bone.
        ForEachMeshInstance([&](MeshInstance& instance) { BindSkeleton(instance, skeleton); });
        return;
    }
    // Posed first: a skeleton read again gives the instance its new bones there, which the palettes bind.
    skeleton.UpdatePose();
    ForEachMeshInstance([&](MeshInstance& instance) { BindSkeleton(instance, skeleton); });
    BoundingBox box = BoundingBox::Empty();
    int32_t n = 0;
    ForEachMeshInstance([&](MeshInstance& instance) { n += AccumulateBoneBounds(instance, skeleton, box); });
    if (n > 0)
        mSkinnedBoundingBox = box;
    mSkinnedBoundsFrame = frame;
}

const SkinningBlock* ScaleBlockOf(const MeshSetDrawFrame& frame) {
    if (!frame.mbScaleBlockAsked) {
        frame.mbScaleBlockAsked = true;
        frame.mpScaleBlock = SkinningBlock::New();
        if (frame.mpScaleBlock)
            frame.mpScaleBlock->SetScale(frame.mScale);
    }
    return frame.mpScaleBlock;
}

SkinningBlock* RenderObject_Mesh::MakeSetSkinningBlock(const MeshSetDrawFrame& frame,
                                                       const MeshInstance& instance, const D3DMesh& mesh,
                                                       int32_t setIndex, const Vector3& V,
                                                       const Vector3& S) const {
    SkinningBlock* const block = SkinningBlock::New();
    if (!block)
        return nullptr;
    const D3DMesh::TriangleSet& set = mesh.mTriangleSets[setIndex];
    const int32_t palette = set.mBonePaletteIndex;
    const int32_t local = set.mLocalTransformPaletteIndex;
    const bool hasLocal = local >= 0 && set.mLocalTransformIndex >= 0 && frame.mpLocalTransforms &&
                          local < mesh.mLocalTransformPalettes.GetSize() &&
                          set.mLocalTransformIndex < mesh.mLocalTransformPalettes[local].GetSize();
    bool filled = false;
    // A palette the skeleton has not been bound to yet draws at rest until it is.
    if (frame.mpSkeleton && palette >= 0 && palette < instance.mBoneIndices.GetSize()) {
        const DCArray<int32_t>& entries = instance.mBoneIndices[palette];
        const Matrix4 L = hasLocal ? frame.mpLocalTransforms[local][set.mLocalTransformIndex] : Matrix4();
        filled = block->SetBonePalette(frame.mpSkeleton->GetSkinningMatrices(), entries.GetData(),
                                       entries.GetSize(), V, S, L, hasLocal);
        frame.mSetsSkinned += filled ? 1 : 0;
    } else if (local >= 0 && frame.mpLocalTransforms && local < mesh.mLocalTransformPalettes.GetSize()) {
        const Vector3 scaled(S.x * V.x, S.y * V.y, S.z * V.z);
        filled = block->SetLocalTransformPalette(frame.mpLocalTransforms[local],
                                                 mesh.mLocalTransformPalettes[local].GetSize(), scaled);
    } else {
        filled = block->SetIdentityPalette();
    }
    return filled ? block : nullptr;
}
