// Handle mixers: inside a priority group the last counted handle wins, the highest group that counted
// anything decides the result whatever its share of the largest contribution, nothing additive comes
// out, and every reference the walk takes is given back; operation 7 of a handle type makes the mixer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/mixers/HandleMixer.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/ObjCacheManager.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::FixedValue;
using animtest::MixerTest;

struct Prop {
    int mValue = 0;
};

} // namespace

template <> struct MetaTypeTable<Prop> {
    static constexpr const char* kName = "struct animtest::Prop";
    static constexpr const char* kExtension = "prop_test";
};

namespace {

using PropHandle = Handle<Prop>;
using HandleRecord = ComputedValue<PropHandle>;

// One entry: its controller's priority and contribution, the handle its value computes (empty for ""),
// whether the value is additive, and the controller's additive mix.
struct HandleEntry {
    int32_t mPriority;
    float mContribution;
    const char* mpHandle;
    bool mbAdditive = false;
    float mAdditiveMix = 1.0f;
};

class HandleMixing : public MixerTest {
public:
    using MixerTest::kFullWeight;
    using MixerTest::Playing;

protected:
    // Records without objects, by name: the mixer only moves references.
    PropHandle Named(const std::string& name) {
        if (name.empty())
            return PropHandle();
        HandleObjectInfo*& record = mRecords[name];
        if (!record)
            record = mCache.AddObject(String(name.c_str()), nullptr, GetMetaClassDescription<Prop>());
        return PropHandle(record);
    }
    std::string NameOf(const HandleBase& handle) const {
        for (const auto& [name, record] : mRecords)
            if (handle.GetHandleObjectInfo() == record)
                return name;
        return handle.IsEmpty() ? std::string() : std::string("?");
    }
    int32_t CountOf(const std::string& name) { return mRecords.at(name)->mHandleCount; }

    // A record holding "before" as its value and "spent" as its additive value, pass-through 0.25.
    HandleRecord Previous() {
        HandleRecord out;
        out.mValue = Named("before");
        out.mAdditiveValue = Named("spent");
        out.mContribution = 0.75f;
        out.mPassThrough = 0.25f;
        return out;
    }

    ObjCacheManager mCache;
    std::map<std::string, HandleObjectInfo*> mRecords;
};

// One mixer with its entries bound in the order given (among equal priorities the later-bound comes first
// in the list), the values and controllers kept alive beside it.
struct HandleRig {
    HandleRig(HandleMixing& test, const std::vector<HandleEntry>& entries,
              const std::vector<PropHandle>& handles) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const HandleEntry& e = entries[i];
            mValues.push_back(std::make_unique<FixedValue<PropHandle>>(handles[i], e.mbAdditive));
            mControllers.push_back(test.Playing(e.mPriority, e.mContribution, e.mAdditiveMix));
            EXPECT_TRUE(
                mMixer.AddEntry(mControllers.back().get(), mValues.back().get(), HandleMixing::kFullWeight));
        }
    }
    void Compute(HandleRecord& out, float incoming = 1.0f) {
        mMixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    }

    std::vector<std::unique_ptr<FixedValue<PropHandle>>> mValues;
    std::vector<Ptr<PlaybackController>> mControllers;
    AnimationMixer<PropHandle> mMixer;
};

} // namespace

// The handle steps of the priority walk. Each row mixes its entries into a record that held "before" and
// reads the handle, the contribution, the pass-through and which values were evaluated.
TEST_F(HandleMixing, PrioritiesContributionsAndThresholds) {
    struct Case {
        const char* mpWhat;
        std::vector<HandleEntry> mEntries;
        const char* mpHandle;
        float mContribution;
        float mPassThrough;
        std::vector<int> mCalls; // per entry, in binding order
        float mIncoming = 1.0f;
    };
    const Case cases[] = {
        // B bound first, then A: A then B in list order; the handle is B's, the contribution A's.
        {"last counted of a group", {{3, 0.2f, "b"}, {3, 0.9f, "a"}}, "b", 0.9f, 1.0f, {1, 1}},
        // No share of the largest contribution decides: the top group's handle at 0.1 still wins.
        {"weak top group", {{10, 0.1f, "top"}, {5, 1.0f, "low"}}, "top", 1.0f, 1.0f, {1, 1}},
        {"full top group hides the rest", {{10, 1.0f, "top"}, {5, 1.0f, "low"}}, "top", 1.0f, 1.0f, {1, 0}},
        // Exactly 0.99999 is not full: the walk goes on (the result's contribution is the lower group's).
        {"0.99999 does not stop", {{10, 0.99999f, "top"}, {5, 1.0f, "low"}}, "top", 1.0f, 1.0f, {1, 1}},
        // Exactly 1e-5 does not count: the group below decides.
        {"1e-5 dropped", {{10, 1e-5f, "top"}, {5, 0.5f, "low"}}, "low", 0.5f, 1.0f, {1, 1}},
        {"just above 1e-5 counts", {{10, 2e-5f, "top"}, {5, 0.5f, "low"}}, "top", 0.5f, 1.0f, {1, 1}},
        // An additive handle only writes its additive part: it never reaches the result.
        {"additive top ignored", {{10, 1.0f, "add", true}, {5, 1.0f, "low"}}, "low", 1.0f, 1.0f, {1, 1}},
        // An empty handle is a value like any other: it replaces what the record held.
        {"empty handle wins", {{10, 1.0f, ""}, {5, 1.0f, "low"}}, "", 1.0f, 1.0f, {1, 0}},
        // A top controller that lets half of the additive parts below through: both groups are walked,
        // the pass-through is the top's (1 x 0.5 - 1) x 1 + 1.
        {"pass-through walked",
         {{10, 1.0f, "top", false, 0.5f}, {5, 1.0f, "add", true}},
         "top",
         1.0f,
         0.5f,
         {1, 1}},
        // The incoming contribution scales every weight: at 0.5 the top group is no longer full.
        {"incoming contribution", {{10, 1.0f, "top"}, {5, 1.0f, "low"}}, "top", 0.5f, 1.0f, {1, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<PropHandle> handles;
        for (const HandleEntry& e : c.mEntries)
            handles.push_back(Named(e.mpHandle));
        HandleRig rig(*this, c.mEntries, handles);
        HandleRecord out = Previous();
        rig.Compute(out, c.mIncoming);
        EXPECT_EQ(NameOf(out.mValue), c.mpHandle) << c.mpWhat;
        EXPECT_FLOAT_EQ(out.mContribution, c.mContribution) << c.mpWhat;
        EXPECT_FLOAT_EQ(out.mPassThrough, c.mPassThrough) << c.mpWhat;
        EXPECT_TRUE(out.mAdditiveValue.IsEmpty()) << c.mpWhat;
        for (size_t i = 0; i < c.mCalls.size(); ++i)
            EXPECT_EQ(rig.mValues[i]->mCalls, c.mCalls[i]) << c.mpWhat << ", entry " << i;
    }
}

// Nothing active: only the contribution is written (0); the handle, the additive handle and the
// pass-through stay as they were.
TEST_F(HandleMixing, NoActiveEntryWritesOnlyTheContribution) {
    HandleRig rig(*this, {{5, 0.0f, "idle"}}, {Named("idle")});
    HandleRecord out = Previous();
    rig.Compute(out);
    EXPECT_EQ(rig.mValues[0]->mCalls, 0);
    EXPECT_EQ(out.mContribution, 0.0f);
    EXPECT_EQ(NameOf(out.mValue), "before");
    EXPECT_EQ(NameOf(out.mAdditiveValue), "spent");
    EXPECT_EQ(out.mPassThrough, 0.25f);
}

// Entries that are walked but give nothing (skipped under a held tree, or at most 1e-5): the handle
// stays, the contribution is 0 and the additive handle is emptied.
TEST_F(HandleMixing, NothingCountedKeepsTheHandle) {
    {
        HandleRig rig(*this, {{5, 1.0f, "held"}}, {Named("held")});
        rig.mMixer.mFlags |= eMixerSkipFlaggedControllers;
        const Ptr<PlaybackController> top = Playing(0);
        ASSERT_TRUE(rig.mControllers[0]->SetParent(top.get()));
        top->Pause();
        HandleRecord out = Previous();
        rig.Compute(out);
        EXPECT_EQ(rig.mValues[0]->mCalls, 0);
        EXPECT_EQ(NameOf(out.mValue), "before");
        EXPECT_EQ(out.mContribution, 0.0f);
        EXPECT_TRUE(out.mAdditiveValue.IsEmpty());
        EXPECT_EQ(out.mPassThrough, 1.0f);
    }
    {
        HandleRig rig(*this, {{5, 1e-5f, "faint"}, {5, 1e-5f, "faint"}}, {Named("faint"), Named("faint")});
        HandleRecord out = Previous();
        rig.Compute(out);
        EXPECT_EQ(rig.mValues[0]->mCalls + rig.mValues[1]->mCalls, 2);
        EXPECT_EQ(NameOf(out.mValue), "before");
        EXPECT_EQ(out.mContribution, 0.0f);
        EXPECT_TRUE(out.mAdditiveValue.IsEmpty());
    }
}

// The walk takes references as it copies handles into its records and gives every one back: afterwards
// only the result's new handle (+1), its previous handle (-1) and its previous additive handle (-1) have
// other counts than before.
TEST_F(HandleMixing, EveryReferenceTakenIsGivenBack) {
    HandleRig rig(*this, {{10, 0.6f, "a"}, {10, 0.3f, "b"}, {5, 1.0f, "c"}, {5, 1.0f, "add", true}},
                  {Named("a"), Named("b"), Named("c"), Named("add")});
    HandleRecord out = Previous();
    std::map<std::string, int32_t> before;
    for (const char* name : {"a", "b", "c", "add", "before", "spent"})
        before[name] = CountOf(name);
    rig.Compute(out);
    // b was bound last, so it comes first in the top group: a is the last counted handle.
    ASSERT_EQ(NameOf(out.mValue), "a");
    EXPECT_EQ(CountOf("a"), before["a"] + 1);
    EXPECT_EQ(CountOf("b"), before["b"]);
    EXPECT_EQ(CountOf("c"), before["c"]);
    EXPECT_EQ(CountOf("add"), before["add"]);
    EXPECT_EQ(CountOf("before"), before["before"] - 1);
    EXPECT_EQ(CountOf("spent"), before["spent"] - 1);
}

namespace {
int gForeignCalls = 0;
int ForeignMixer(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++gForeignCalls;
    return 1;
}
struct OtherProp {};
} // namespace

template <> struct MetaTypeTable<OtherProp> {
    static constexpr const char* kName = "struct animtest::OtherProp";
};

// Operation 7 of a handle type makes an empty mixer of that handle (none for a non-zero input word) and
// answers success; the mixer's description names the handle and has the value interface as its base.
// Registering twice links one record, and an operation 7 the handle already had stays.
TEST_F(HandleMixing, Operation7MakesTheHandlesMixer) {
    MetaClassDescription* const handle = RegisterHandleAnimMixerOperation<Prop>();
    EXPECT_EQ(handle, GetMetaClassDescription<PropHandle>());
    EXPECT_EQ(RegisterHandleAnimMixerOperation<Prop>(), handle);
    int records = 0;
    for (const MetaOperation* o = handle->mpFirstOperation; o; o = o->mpNext)
        records += o->id == eMetaOp_CreateAnimMixer;
    EXPECT_EQ(records, 1);

    MetaCreateAnimMixer request;
    EXPECT_EQ(RunMetaOperation(nullptr, handle, nullptr, eMetaOp_CreateAnimMixer, &request), 1);
    std::unique_ptr<AnimationValueInterfaceBase> made(request.mpResult);
    ASSERT_NE(made, nullptr);
    AnimationMixerBase* const mixer = made->AsMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetValueDescription(), handle);
    EXPECT_EQ(mixer->GetActiveEntries().GetCount() + mixer->GetInactiveEntries().GetCount(), 0);
    MetaClassDescription* const own = mixer->GetMetaClassDescription();
    EXPECT_EQ(std::string(own->GetTypeName().c_str()), "AnimationMixer<Handle<animtest::Prop>>");
    ASSERT_NE(own->mpFirstMember, nullptr);
    EXPECT_STREQ(own->mpFirstMember->mpName, "Baseclass_AnimationValueInterfaceBase");
    EXPECT_EQ(own->mpFirstMember->mFlags & 0x10u, 0x10u);
    EXPECT_EQ(own->mpFirstMember->mpNextMember, nullptr);

    MetaCreateAnimMixer refused;
    refused.mInput = 1;
    EXPECT_EQ(RunMetaOperation(nullptr, handle, nullptr, eMetaOp_CreateAnimMixer, &refused), 1);
    EXPECT_EQ(refused.mpResult, nullptr);

    MetaClassDescription* const other = GetMetaClassDescription<Handle<OtherProp>>();
    AddStaticMetaOperation(other, eMetaOp_CreateAnimMixer, ForeignMixer);
    RegisterHandleAnimMixerOperation<OtherProp>();
    MetaCreateAnimMixer kept;
    RunMetaOperation(nullptr, other, nullptr, eMetaOp_CreateAnimMixer, &kept);
    EXPECT_EQ(gForeignCalls, 1);
    EXPECT_EQ(kept.mpResult, nullptr);
}

// When the mixer pool can give nothing (every block handed out and the heap refusing to grow it),
// operation 7 still answers success, with no mixer.
TEST_F(HandleMixing, Operation7WithAnEmptyPoolAnswersSuccessAndNoMixer) {
    MetaClassDescription* const handle = RegisterHandleAnimMixerOperation<Prop>();
    // The blocks taken are chained through their own first word: while the heap refuses, nothing else
    // may allocate.
    void* taken = nullptr;
    int count = 0;
    GlobalHeap::SetRefusalThresholdForTest(1);
    while (void* const block = AnimationMixerBase::operator new(sizeof(AnimationMixer<PropHandle>))) {
        *static_cast<void**>(block) = taken;
        taken = block;
        ++count;
    }
    MetaCreateAnimMixer request;
    const int answer = RunMetaOperation(nullptr, handle, nullptr, eMetaOp_CreateAnimMixer, &request);
    GlobalHeap::SetRefusalThresholdForTest(0);
    while (taken) {
        void* const next = *static_cast<void**>(taken);
        AnimationMixerBase::operator delete(taken);
        taken = next;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(request.mpResult, nullptr);
}

// A frame whose scratch buffer cannot hold the walk's records: only the contribution is written (0), the
// handles stay, and no reference is taken or lost.
TEST_F(HandleMixing, NoScratchRoomKeepsEveryCount) {
    HandleRig rig(*this, {{10, 1.0f, "a"}, {5, 1.0f, "b"}}, {Named("a"), Named("b")});
    HandleRecord out = Previous();
    std::map<std::string, int32_t> before;
    for (const char* name : {"a", "b", "before", "spent"})
        before[name] = CountOf(name);
    FastTempBuffer::Lock();
    rig.Compute(out);
    FastTempBuffer::Unlock();
    EXPECT_EQ(out.mContribution, 0.0f);
    EXPECT_EQ(NameOf(out.mValue), "before");
    EXPECT_EQ(NameOf(out.mAdditiveValue), "spent");
    EXPECT_EQ(out.mPassThrough, 0.25f);
    for (const auto& [name, count] : before)
        EXPECT_EQ(CountOf(name), count) << name;
    rig.Compute(out);
    EXPECT_EQ(NameOf(out.mValue), "a") << "with room again the frame mixes";
}
