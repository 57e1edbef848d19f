// The skeleton's serial numbers, look-up by joint name and the check of its entries after reading.
#include "anim/Skeleton.h"

#include "foundation/Console.h"
#include "foundation/RunSerial.h"
#include "foundation/ScalarMath.h"
#include "object/MetaStream.h"

SArray<TRange<float>, BoneContraints::kAxisCount> BoneContraints::FullTurnRanges() {
    SArray<TRange<float>, kAxisCount> ranges;
    for (TRange<float>& range : ranges)
        range = TRange<float>{-kPi, kPi};
    return ranges;
}

namespace {
RunSerialCounter gSkeletonSerials;

uint32_t NextSkeletonSerial() {
    return gSkeletonSerials.Next();
}
} // namespace

Skeleton::Skeleton() : mSerial(NextSkeletonSerial()) {}

Skeleton::Skeleton(const Skeleton& other)
    : mEntries(other.mEntries), mbPrepared(other.mbPrepared), mSerial(NextSkeletonSerial()) {}

Skeleton& Skeleton::operator=(const Skeleton& other) {
    if (this != &other) {
        mEntries = other.mEntries;
        mbPrepared = other.mbPrepared;
        mSerial = NextSkeletonSerial();
    }
    return *this;
}

int Skeleton::FindEntryIndex(const Symbol& jointName) const {
    for (int i = 0; i < mEntries.GetSize(); ++i)
        if (mEntries[i].mJointName == jointName)
            return i;
    return -1;
}

bool Skeleton::CheckEntries(const MetaStream& stream) const {
    const int count = mEntries.GetSize();
    if (count > kMaxBones) {
        ConsoleLine(eConsoleError, "Animation")
            << "skeleton " << stream.GetFileName() << " has " << count << " bones, more than " << kMaxBones;
        return false;
    }
    // Parents come first, so a walk from the root down never meets a bone before its parent and no chain
    // of parents can loop.
    for (int i = 0; i < count; ++i) {
        const int32_t parent = mEntries[i].mParentIndex;
        if (parent < -1 || parent >= i) {
            ConsoleLine(eConsoleError, "Animation")
                << "skeleton " << stream.GetFileName() << ": bone " << i << " has the parent index " << parent
                << ", which is not an earlier bone";
            return false;
        }
    }
    return true;
}
