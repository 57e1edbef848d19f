// The pose loop's journal of each agent's chain of records.
#include "anim/PoseLoopJournal.h"

#include <algorithm>

#include "anim/AnimationManager.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixerValueInfo.h"
#include "foundation/Prefetch.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// The line count fits the address's low bits below a line.
constexpr uint64_t kLineMask = kPrefetchLineBytes - 1;
// The first lines of an agent: its list links, node and property handles.
constexpr size_t kAgentBytes = 4 * kPrefetchLineBytes;
// The first lines of a node: its object-data list, flags, transforms and links.
constexpr size_t kNodeBytes = 3 * kPrefetchLineBytes;
// The first lines of the other records.
constexpr size_t kRecordBytes = 2 * kPrefetchLineBytes;

struct Writer {
    uint64_t* mpAt;
    uint64_t* mpEnd;
    void Add(const void* p, size_t bytes) {
        if (!p || bytes == 0 || mpAt == mpEnd)
            return;
        const PrefetchLineSpan span = LineSpanOf(p, bytes);
        const uint64_t lines = std::min<uint64_t>(span.mLines, kLineMask + 1);
        *mpAt++ = span.mFirst | (lines - 1);
    }
};

} // namespace

void PoseLoopJournal::BeginFrame() {
    mNext = 0;
}

void PoseLoopJournal::PrefetchAhead() const {
    const int32_t index = mNext + kRoundsAhead;
    if (index >= mEntries.GetSize())
        return;
    // The journal itself is read a round at a time: the entry that a later round reads is asked for too.
    if (index + kRoundsAhead < mEntries.GetSize())
        PrefetchBytesForRead(&mEntries[index + kRoundsAhead], sizeof(Entry));
    for (const uint64_t record : mEntries[index].mRecords) {
        if (record == 0)
            return;
        PrefetchBytesForRead(reinterpret_cast<const void*>(record & ~kLineMask),
                             ((record & kLineMask) + 1) * kPrefetchLineBytes);
    }
}

void PoseLoopJournal::Note(const Agent& agent, const SkeletonInstance* instance) {
    if (mNext >= kMostRounds)
        return;
    if (mNext == mEntries.GetSize())
        mEntries.PushBack(Entry{});
    uint64_t* const records = mEntries[mNext].mRecords;
    ++mNext;
    Writer out{records, records + kMostRecords};
    out.Add(&agent, kAgentBytes);
    if (const Node* const node = agent.GetNode()) {
        out.Add(node, kNodeBytes);
        // The round reads the animation manager's and the skeleton instance's members throughout (the
        // instance's parents, rows and mixer, the manager's mixer maps); of other objects only their start.
        MetaClassDescription* const managerType = GetMetaClassDescription<AnimationManager>();
        MetaClassDescription* const instanceType = GetMetaClassDescription<SkeletonInstance>();
        for (const ObjData* entry = node->GetFirstObjData(); entry;
             entry = LinkedList<ObjData>::GetNext(entry)) {
            out.Add(entry, sizeof(ObjData));
            out.Add(entry->mpObject, entry->mpType == managerType    ? sizeof(AnimationManager)
                                     : entry->mpType == instanceType ? sizeof(SkeletonInstance)
                                                                     : kRecordBytes);
        }
    }
    if (instance) {
        out.Add(instance->GetRootNode(), kNodeBytes);
        if (const SkeletonPoseMixer* const mixer = instance->GetPoseMixer()) {
            out.Add(mixer, kRecordBytes);
            if (const AnimationMixerValueInfo* const first = mixer->GetActiveEntries().GetHead()) {
                out.Add(first, sizeof(AnimationMixerValueInfo));
                out.Add(first->mpController.get(), kRecordBytes);
                out.Add(first->mpValue, kRecordBytes);
                if (first->mpValue && first->mpValue->GetMetaClassDescription() ==
                                          GetMetaClassDescription<SkeletonPoseCompoundValue>()) {
                    const auto& entries =
                        static_cast<const SkeletonPoseCompoundValue*>(first->mpValue)->GetBoneEntries();
                    out.Add(entries.GetData(),
                            sizeof(SkeletonPoseCompoundValue::Entry) * size_t(entries.GetSize()));
                }
            }
        }
    }
    if (out.mpAt != out.mpEnd)
        *out.mpAt = 0;
}
