// SkeletonPosePrefetch: cache hints for one skeleton instance's pose memory, handed out step by step
// while another instance is posed.
#pragma once
#include <cstdint>

#include "foundation/Ptr.h"

class SkeletonInstance;
class SklNodeData;
struct SkinningMatrix;

// Asks the cache for one instance's pose memory (its skinning rows for writing, then its bone records)
// a few lines at a time while another instance is posed: the pose of one agent takes some microseconds,
// and the next one's hundred and fifty-odd lines asked for at once would overflow the processor's few
// slots for outstanding misses, so that most of them would stall or be dropped. Made just before that
// other pose from an instance found afresh: nothing between the making and the last hint can destroy
// the instance, since a pose runs no script, its listeners may not destroy nodes and its inverse
// kinematics only reads and writes bones. A hint changes nothing.
class SkeletonPosePrefetch {
public:
    // Asks for nothing.
    SkeletonPosePrefetch() = default;
    // Asks for `instance`'s memory (nothing for null).
    explicit SkeletonPosePrefetch(const SkeletonInstance* instance);

    // The start of the other pose, which takes `steps` steps: asks for the instance's bone list, its
    // bones' parents and pose mixer, and paces the records and rows over the steps.
    void Begin(int32_t steps);
    // One step of the other pose: the next share of the records and rows.
    void Step();
    // The other pose is done: whatever was not asked for yet.
    void Finish();

private:
    void AskUpTo(int32_t item);

    const Ptr<SklNodeData>* mpBones = nullptr;
    int32_t mBoneCount = 0;
    const SkinningMatrix* mpSkinning = nullptr;
    int32_t mSkinningCount = 0;
    const void* mpPoseMixer = nullptr;
    const int32_t* mpParentBones = nullptr;
    // Items are the skinning rows four bones at a time, then the bone records (a line each):
    // the rows need no read of the bone list, whose lines Begin asks for.
    int32_t mItemCount = 0;
    int32_t mNextItem = 0;
    int32_t mSteps = 0;
    int32_t mStep = 0;
};
