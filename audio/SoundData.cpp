// SoundData: its length, its back end made and released, and the list of used sound data.
#include "audio/SoundData.h"

#include "audio/SoundDataImpl.h"

namespace {

// Main thread only, like the resources that own the sound data.
LinkedList<SoundData>& UsedList() {
    static LinkedList<SoundData> sUsed;
    return sUsed;
}

} // namespace

SoundData::SoundData() = default;

SoundData::SoundData(const SoundData& other)
    : ListNode<SoundData>(), mName(other.mName), mFlags(other.mFlags), mLength(other.mLength),
      mbLengthKnown(other.mbLengthKnown), mpImpl(other.mpImpl) {}

SoundData::~SoundData() {
    if (mbUsed)
        UsedList().Remove(this);
}

float SoundData::GetLength() {
    if (!mbLengthKnown && EnsureImpl()) {
        mLength = mpImpl->GetLength();
        mbLengthKnown = true;
    }
    return mbLengthKnown ? mLength : 0.0f;
}

bool SoundData::EnsureImpl() {
    if (!mpImpl || mpImpl->IsSample() != WantsSample()) {
        Ptr<SoundDataImpl> impl = SoundDataImpl::Create(mName, WantsSample());
        if (!impl)
            return false;
        mpImpl = impl;
    }
    if (!mbUsed) {
        UsedList().PushTail(this);
        mbUsed = true;
    }
    return true;
}

void SoundData::ReleaseImpl() {
    if (!(mFlags & eSoundData_KeepImpl))
        mpImpl = nullptr;
    if (mbUsed) {
        UsedList().Remove(this);
        mbUsed = false;
    }
}

int32_t SoundData::GetUsedCount() {
    return UsedList().GetCount();
}
