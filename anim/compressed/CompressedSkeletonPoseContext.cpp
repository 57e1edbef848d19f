// Building a pose context's bone mapping, and keeping contexts as object data of their controllers.
#include "anim/compressed/CompressedSkeletonPoseContext.h"

#include "anim/Skeleton.h"
#include "object/MetaClassTable.h"
#include "scene/ObjOwner.h"

namespace {
// Decoded groups are kept by their first bone in 16 bits: block bones past this many drive nothing.
constexpr int kMaxMappedBlockBones = 0x10000;
} // namespace

// The mapping is laid out by decoded group, four lanes each, so that ApplyToPose can walk the
// bones and the decoder's output with one index.
void CompressedSkeletonPoseContext::Build(const SkeletonPoseBlock& block, const Skeleton& skeleton,
                                          const float* boneWeights) {
    mLaneBones.clear();
    mGroupStarts.clear();
    const int lanes = SkeletonPoseBlock::kLanes;
    // Lanes start at -1, which ApplyToPose skips; a block bone without a namesake or without
    // weight keeps it.
    std::vector<int16_t> mapping(size_t(block.GetBoneCount()), -1);
    // One flag per whole group: the bone count has to be a multiple of kLanes, since j / lanes
    // below indexes this vector.
    std::vector<bool> marked(size_t(block.GetBoneCount() / lanes), false);
    for (int j = 0; j < block.GetBoneCount() && j < kMaxMappedBlockBones; ++j) {
        const int b = skeleton.FindEntryIndex(Symbol(block.GetBoneName(j)));
        // Null weights map nothing, so ComputeValue passes all-ones weights when the pose has
        // none.
        if (b >= 0 && boneWeights && boneWeights[b] > 0.0f) {
            mapping[size_t(j)] = int16_t(b);
            marked[size_t(j / lanes)] = true;
        }
    }
    std::vector<uint16_t> groups;
    for (size_t g = 0; g < marked.size(); ++g) {
        if (!marked[g])
            continue;
        groups.push_back(uint16_t(g));
        // With groups 0 and 2 marked the starts are 0 and 8, and lane entry 5 stands for block
        // bone 9.
        mGroupStarts.push_back(uint16_t(g * lanes));
        for (int l = 0; l < lanes; ++l)
            mLaneBones.push_back(mapping[g * lanes + size_t(l)]);
    }
    mDecoder.SetGroups(std::move(groups));
    // Set even when no bone was mapped, so that an empty mapping is not built again on each
    // sample.
    mbBuilt = true;
}

CompressedSkeletonPoseContext* CompressedSkeletonPoseContext::FindOrCreate(ObjOwner& controller,
                                                                           const Symbol& key) {
    return controller.GetObjData<CompressedSkeletonPoseContext>(key, true);
}

template <> struct MetaTypeTable<CompressedSkeletonPoseContext> {
    static constexpr const char* kName = "CompressedSkeletonPoseContext";
};

template <> MetaClassDescription* GetMetaClassDescription<CompressedSkeletonPoseContext>() {
    return MetaClassDescriptionFromTable<CompressedSkeletonPoseContext>();
}
