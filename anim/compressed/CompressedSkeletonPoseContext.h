// The decode state one playback controller keeps for one block of compressed skeleton pose keys: which
// skeleton bone each block bone drives, and the decoder of the groups that drive any.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/compressed/SkeletonPoseBlock.h"
#include "object/MetaClassGetter.h"

class ObjOwner;
class Skeleton;
class Symbol;

class CompressedSkeletonPoseContext {
public:
    // Maps every block bone to the skeleton bone of the same name when that bone's weight is above 0
    // (bones with a weight of 0 now stay unmapped for the context's life); only groups of four holding a
    // mapped bone are decoded. `boneWeights` holds one weight per skeleton bone.
    void Build(const SkeletonPoseBlock& block, const Skeleton& skeleton, const float* boneWeights);
    // Whether Build has run: a context is built once, for the first skeleton it meets.
    bool IsBuilt() const { return mbBuilt; }

    // Block lanes of the decoded groups, in order: the skeleton bone each drives, or -1.
    const std::vector<int16_t>& GetLaneBones() const { return mLaneBones; }
    // The decoded groups' first block bones (group index times four), increasing.
    const std::vector<uint16_t>& GetGroupStarts() const { return mGroupStarts; }
    int GetLaneCount() const { return int(mLaneBones.size()); }
    SkeletonPoseDecoder& GetDecoder() { return mDecoder; }

    // The context a controller keeps under `key`, made (unbuilt) and attached when it has none.
    static CompressedSkeletonPoseContext* FindOrCreate(ObjOwner& controller, const Symbol& key);

private:
    std::vector<int16_t> mLaneBones;
    std::vector<uint16_t> mGroupStarts;
    SkeletonPoseDecoder mDecoder;
    bool mbBuilt = false;
};

// "CompressedSkeletonPoseContext": no members, made, copied and ended by its own functions.
template <> MetaClassDescription* GetMetaClassDescription<CompressedSkeletonPoseContext>();
