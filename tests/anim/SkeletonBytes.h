// Test helper: small skeletons to write, read and pose (used by the tests, fuzz seeds and benchmarks).
#pragma once
#include <string>
#include <vector>

#include "anim/Skeleton.h"

namespace cvtest {

// A chain of `count` bones "bone0", "bone1", ... each the child of the one before, one unit apart along
// x, every third one also in the resource group "head" with weight 0.5.
inline Skeleton MakeChainSkeleton(int count) {
    Skeleton skeleton;
    for (int i = 0; i < count; ++i) {
        Skeleton::Entry entry;
        entry.mJointName = Symbol(("bone" + std::to_string(i)).c_str());
        entry.mParentIndex = i - 1;
        if (i > 0) {
            entry.mParentName = Symbol(("bone" + std::to_string(i - 1)).c_str());
            entry.mLocalPos = Vector3(1.0f, 0.0f, 0.0f);
        }
        entry.mRestXform.mTrans = entry.mLocalPos;
        if (i % 3 == 0)
            entry.mResourceGroupMembership[String("head")] = 0.5f;
        skeleton.mEntries.PushBack(entry);
    }
    return skeleton;
}

// Bones stacked up the y axis, each the child of the one before and `rise` above it (the first at the
// origin), every bone facing +Z: a neck and a head that procedural animation turns.
inline Skeleton MakeUprightSkeleton(const std::vector<const char*>& names, float rise = 1.0f) {
    Skeleton skeleton;
    for (const char* name : names) {
        Skeleton::Entry entry;
        entry.mJointName = Symbol(name);
        entry.mParentIndex = skeleton.GetEntryCount() - 1;
        entry.mLocalPos = Vector3(0.0f, entry.mParentIndex < 0 ? 0.0f : rise, 0.0f);
        skeleton.mEntries.PushBack(entry);
    }
    return skeleton;
}

} // namespace cvtest
