// Key callbacks: changes queue the sets that see them, the drain runs each pending callback once with
// the key's value as that set sees it, and runaway chains are cut.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Callbacks.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/PropertyKeyFunction.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

using Key = Symbol;

// Records every value a key's callback sees; may change a key of its set each time it runs.
struct Watcher {
    std::vector<int32_t> mSeen;
    PropertySet* mpRewrite = nullptr;
    Key mRewriteKey;
    void OnValue(int32_t value) {
        mSeen.push_back(value);
        if (mpRewrite)
            mpRewrite->SetKeyValue(mRewriteKey, value + 1);
    }
};

FunctionBase* Watch(Watcher& w) {
    return NewCallback(&w, &Watcher::OnValue);
}

class PropertyCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        PropertySet::ProcessModifiedSets();
    }
    void TearDown() override { EXPECT_EQ(PropertySet::GetModifiedCount(), 0); }
};

} // namespace

// Two sets of a key before one drain run its callback once, with the last value.
TEST_F(PropertyCallbacks, OneRunPerDrainWithTheLastValue) {
    PropertySet set;
    Watcher w;
    ASSERT_TRUE(set.AddKeyCallback(Key("k"), Watch(w)));
    set.SetKeyValue(Key("k"), int32_t(1));
    set.SetKeyValue(Key("k"), int32_t(2));
    set.SetKeyValue(Key("other"), int32_t(3)); // no callback: queues nothing more
    EXPECT_EQ(PropertySet::GetModifiedCount(), 1);
    EXPECT_TRUE(w.mSeen.empty());
    EXPECT_EQ(PropertySet::ProcessModifiedSets(), 1);
    EXPECT_EQ(w.mSeen, (std::vector<int32_t>{2}));
    EXPECT_EQ(PropertySet::ProcessModifiedSets(), 0);
    EXPECT_EQ(w.mSeen.size(), 1u);
}

// A callback that keeps changing its own key runs ten times in one drain; the change is then dropped.
TEST_F(PropertyCallbacks, RunawayChainIsCut) {
    PropertySet set;
    Watcher w;
    w.mpRewrite = &set;
    w.mRewriteKey = Key("k");
    set.AddKeyCallback(Key("k"), Watch(w));
    set.SetKeyValue(Key("k"), int32_t(0));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(w.mSeen.size(), 10u);
    EXPECT_EQ(w.mSeen.back(), 9);
    EXPECT_EQ(set.GetModification(), 0u);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(w.mSeen.size(), 10u);
}

// Two sets that keep changing each other's keys: the drain stops after 100 runs per queued set and the
// rest waits for the next drain.
TEST_F(PropertyCallbacks, PingPongIsBoundedPerDrain) {
    PropertySet a, b;
    Watcher wa, wb;
    wa.mpRewrite = &b;
    wa.mRewriteKey = Key("b");
    wb.mpRewrite = &a;
    wb.mRewriteKey = Key("a");
    a.AddKeyCallback(Key("a"), Watch(wa));
    b.AddKeyCallback(Key("b"), Watch(wb));
    a.SetKeyValue(Key("a"), int32_t(0));
    EXPECT_EQ(PropertySet::ProcessModifiedSets(), 100);
    EXPECT_EQ(wa.mSeen.size() + wb.mSeen.size(), 100u);
    EXPECT_EQ(PropertySet::GetModifiedCount(), 1);
    a.RemoveCallbacksOf(&wa);
    b.RemoveCallbacksOf(&wb);
    PropertySet::ProcessModifiedSets();
}

// A child that overrides the key is not told; a child that inherits it is, once, with its own view.
TEST_F(PropertyCallbacks, ChangesReachTheChildrenThatInheritTheKey) {
    PropertySet parent, inheriting, overriding;
    ASSERT_TRUE(inheriting.AddParent(parent.GetHandle()));
    ASSERT_TRUE(overriding.AddParent(parent.GetHandle()));
    overriding.SetKeyValue(Key("k"), int32_t(100));
    Watcher wi, wo;
    inheriting.AddKeyCallback(Key("k"), Watch(wi));
    overriding.AddKeyCallback(Key("k"), Watch(wo));
    PropertySet::ProcessModifiedSets();
    wo.mSeen.clear();
    parent.SetKeyValue(Key("k"), int32_t(5));
    parent.SetKeyValue(Key("k"), int32_t(6));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(wi.mSeen, (std::vector<int32_t>{6}));
    EXPECT_TRUE(wo.mSeen.empty());
    // A parent added with notification runs the callbacks of the keys it makes visible.
    PropertySet other, late;
    other.SetKeyValue(Key("k"), int32_t(42));
    Watcher wl;
    late.AddKeyCallback(Key("k"), Watch(wl));
    ASSERT_TRUE(late.AddParent(other.GetHandle(), true));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(wl.mSeen, (std::vector<int32_t>{42}));
}

// Keys set through a redirect live in the target, so the target's callbacks see every change to them,
// the first (which makes the key) and the later ones.
TEST_F(PropertyCallbacks, ChangesThroughARedirectReachTheTarget) {
    PropertySet target, set;
    set.SetRedirect(target.GetHandle());
    Watcher w;
    target.AddKeyCallback(Key("k"), Watch(w));
    for (int32_t value : {1, 2}) {
        set.SetKeyValue(Key("k"), value);
        PropertySet::ProcessModifiedSets();
    }
    PropertySet source;
    source.SetKeyValue(Key("k"), int32_t(3));
    set.ImportKeys(source, false, false, HandleBase());
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(w.mSeen, (std::vector<int32_t>{1, 2, 3}));
    set.SetRedirect(Handle<PropertySet>());
}

// The last callback of a key takes its record with it; callbacks are found by equality and by target.
TEST_F(PropertyCallbacks, AddingAndRemovingCallbacks) {
    PropertySet set;
    Watcher w1, w2;
    set.AddKeyCallback(Key("k"), Watch(w1));
    set.AddKeyCallback(Key("k"), Watch(w2));
    std::unique_ptr<FunctionBase> like1(Watch(w1));
    EXPECT_TRUE(set.HasKeyCallback(Key("k"), like1.get()));
    EXPECT_TRUE(set.HasKeyCallback(Key("k"), nullptr));
    EXPECT_EQ(set.GetKeyCallbackCount(Key("k")), 2);
    EXPECT_TRUE(set.RemoveKeyCallback(Key("k"), like1.get()));
    EXPECT_FALSE(set.HasKeyCallback(Key("k"), like1.get()));
    EXPECT_TRUE(set.HasKeyCallback(Key("k"), nullptr));
    EXPECT_EQ(set.GetKeyCallbackCount(Key("k")), 1);
    EXPECT_TRUE(set.RemoveCallbacksOf(&w2));
    EXPECT_FALSE(set.HasKeyCallback(Key("k"), nullptr));
    EXPECT_EQ(set.GetKeyCallbackCount(Key("k")), 0);
    EXPECT_FALSE(set.RemoveKeyCallback(Key("k"), like1.get()));

    // Two key functions for the same set and key are equal, so either removes the other.
    PropertySet target;
    set.AddKeyCallback(Key("k"), set.CreateKeyFunction(Key("copy")));
    std::unique_ptr<PropertyKeyFunction> same(set.CreateKeyFunction(Key("copy")));
    std::unique_ptr<PropertyKeyFunction> other(target.CreateKeyFunction(Key("copy")));
    EXPECT_FALSE(set.HasKeyCallback(Key("k"), other.get()));
    EXPECT_TRUE(set.RemoveKeyCallback(Key("k"), same.get()));
    EXPECT_FALSE(set.HasKeyCallback(Key("k"), nullptr));
}

// A key function writes the value it is given into its set's key.
TEST_F(PropertyCallbacks, KeyFunctionsCopyValues) {
    PropertySet source, target;
    source.AddKeyCallback(Key("from"), target.CreateKeyFunction(Key("to")));
    source.SetKeyValue(Key("from"), String("carried"));
    PropertySet::ProcessModifiedSets();
    String out;
    EXPECT_TRUE(target.GetKeyValue(Key("to"), out));
    EXPECT_EQ(out, "carried");
}

// Calling every callback at once reaches only the target's, with values inherited from parents.
TEST_F(PropertyCallbacks, CallAllCallbacksForOneTarget) {
    PropertySet parent, set;
    ASSERT_TRUE(set.AddParent(parent.GetHandle()));
    parent.SetKeyValue(Key("inherited"), int32_t(3));
    set.SetKeyValue(Key("own"), int32_t(4));
    Watcher mine, theirs;
    set.AddKeyCallback(Key("inherited"), Watch(mine));
    set.AddKeyCallback(Key("own"), Watch(mine));
    set.AddKeyCallback(Key("own"), Watch(theirs));
    set.AddKeyCallback(Key("missing"), Watch(mine));
    EXPECT_EQ(set.CallAllCallbacks(&mine), 2); // one pass that called, one that called nothing
    EXPECT_EQ(mine.mSeen, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(theirs.mSeen.empty());
    Set<const void*> targets;
    targets.insert(&theirs);
    set.CallCallbacksForTargets(targets);
    EXPECT_EQ(theirs.mSeen, (std::vector<int32_t>{4}));
    set.CallAllCallbacks(nullptr);
    EXPECT_EQ(mine.mSeen.size(), 4u);
    EXPECT_EQ(theirs.mSeen.size(), 2u);
}

namespace {
// A listener that removes its own callback, or deletes the set it listens to, when it runs.
struct Quitter {
    PropertySet* mpSet = nullptr;
    bool mbDeleteSet = false;
    int mRuns = 0;
    void OnValue(int32_t) {
        ++mRuns;
        if (mbDeleteSet) {
            delete mpSet;
            mpSet = nullptr;
        } else {
            mpSet->RemoveCallbacksOf(this);
        }
    }
};
} // namespace

// A callback may remove itself, or delete its set, while the drain runs it.
TEST_F(PropertyCallbacks, CallbacksMayEndTheirRecordOrTheirSet) {
    PropertySet set;
    Quitter self{&set};
    Watcher after;
    set.AddKeyCallback(Key("a"), NewCallback(&self, &Quitter::OnValue));
    set.AddKeyCallback(Key("b"), Watch(after));
    set.SetKeyValue(Key("a"), int32_t(1));
    set.SetKeyValue(Key("b"), int32_t(2));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(self.mRuns, 1);
    EXPECT_EQ(after.mSeen, (std::vector<int32_t>{2}));
    EXPECT_FALSE(set.HasKeyCallback(Key("a"), nullptr));

    auto* doomed = new PropertySet;
    Quitter killer{doomed, true};
    doomed->AddKeyCallback(Key("a"), NewCallback(&killer, &Quitter::OnValue));
    doomed->AddKeyCallback(Key("b"), NewCallback(&killer, &Quitter::OnValue));
    doomed->SetKeyValue(Key("a"), int32_t(1));
    doomed->SetKeyValue(Key("b"), int32_t(1));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(killer.mRuns, 1);
    EXPECT_EQ(killer.mpSet, nullptr);
}
