// Dlg conditions and visibility data: condition sets stored by class tag (reading replaces, damaged input
// fails with one console error), deep copies, the id reset through a set, visibility data whose empty rule
// is written as none but kept, and copies and merges of visibility data.
#include "dialog/DlgCondition.h"

#include "dialog/DlgVisibilityConditions.h"
#include "game/logic/LogicMetaTypes.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

// Declared first in each test here, so the descriptions exist before a set or visibility object is
// built, written or read. The LangWorld base is constructed before this body runs, and the world
// is destroyed after the test's other locals.
struct DlgConditionWorld : cvtest::LangWorld {
    DlgConditionWorld() {
        RegisterLogicMetaClassDescriptions();
        RegisterDlgDescriptions();
    }
};

// The set takes over the new condition, so the returned pointer is only borrowed: use it while the
// set still holds the condition, and never delete it.
template <class C> C* AddCondition(DlgConditionSet& set, const char* id) {
    C* const condition = new C;
    condition->mDlgObjID = DlgObjID(id);
    set.AddCondition(condition);
    return condition;
}

// True only if the stream opens, the serialize operation succeeds and the stream carries no error
// afterwards; the first failure skips the rest. The local copy leaves the caller's bytes
// untouched, and being declared before the stream it also outlives it.
bool ReadInto(const std::vector<uint8_t>& bytes, DlgConditionSet& set) {
    std::vector<uint8_t> copy = bytes;
    MetaStream s;
    return cvtest::OpenRead(s, copy) &&
           RunMetaOperation(&set, GetMetaClassDescription<DlgConditionSet>(), nullptr, eMetaOp_Serialize,
                            &s) == eMetaOp_Succeed &&
           !s.HasError();
}

std::vector<uint8_t> WriteSet(DlgConditionSet& set) {
    return cvtest::WriteDescribedChecked(set);
}

TEST(DlgConditions, SetRoundTripReplacesAndCopies) {
    DlgConditionWorld world;
    DlgConditionSet written;
    DlgConditionTime* const time = AddCondition<DlgConditionTime>(written, "t");
    time->mDurationClass = DlgConditionTime::eIndefinitely;
    time->mSeconds = 2.5f;
    AddCondition<DlgConditionInput>(written, "i");
    DlgConditionRule* const rule = AddCondition<DlgConditionRule>(written, "r");
    rule->mRule.mName = "door open";
    const std::vector<uint8_t> bytes = WriteSet(written);

    DlgConditionSet read;
    // Makes replacing distinguishable from appending: a read that appended would leave four
    // conditions instead of three.
    AddCondition<DlgConditionInput>(read, "stale");
    ASSERT_TRUE(ReadInto(bytes, read));
    ASSERT_EQ(read.mConditions.GetSize(), 3);
    EXPECT_EQ(read.FindCondition(DlgObjID("stale")), nullptr);
    auto* const readTime = dynamic_cast<DlgConditionTime*>(read.FindCondition(DlgObjID("t")));
    ASSERT_NE(readTime, nullptr);
    // The literal 2 pins the stored number of eIndefinitely, so renumbering the enum fails here
    // even though writer and reader would still agree.
    EXPECT_EQ(readTime->mDurationClass, 2);
    EXPECT_EQ(readTime->mSeconds, 2.5f);
    // Index 1 also checks that the order of insertion survives the round trip.
    EXPECT_NE(dynamic_cast<DlgConditionInput*>(read.mConditions[1].get()), nullptr);
    auto* const readRule = dynamic_cast<DlgConditionRule*>(read.FindCondition(DlgObjID("r")));
    ASSERT_NE(readRule, nullptr);
    EXPECT_EQ(std::string(readRule->mRule.mName.c_str()), "door open");

    // A copy holds copies: each set deletes its own.
    const DlgConditionSet copy(read);
    ASSERT_EQ(copy.mConditions.GetSize(), 3);
    EXPECT_NE(copy.mConditions[0].get(), read.mConditions[0].get());
    EXPECT_EQ(dynamic_cast<DlgConditionTime*>(copy.mConditions[0].get())->mSeconds, 2.5f);

    // The id reset reaches every condition.
    DlgResetObjectIDs(&read, read.GetMetaClassDescription());
    for (const Ptr<DlgCondition>& condition : read.mConditions)
        EXPECT_EQ(condition->mDlgObjID.GetValue(), 0u);
    // The copy was taken before the reset, so it still has its ids; a shared condition would show
    // 0 here.
    EXPECT_EQ(copy.mConditions[1]->mDlgObjID, DlgObjID("i"));

    DlgConditionTime fresh;
    EXPECT_EQ(fresh.mDurationClass, 1);
    EXPECT_EQ(fresh.mSeconds, 1.0f);
}

TEST(DlgConditions, DamagedSetFails) {
    DlgConditionWorld world;
    DlgConditionSet written;
    AddCondition<DlgConditionInput>(written, "i");
    const std::vector<uint8_t> good = WriteSet(written);
    const std::vector<uint8_t> body = cvtest::PlainBody(good);
    ASSERT_GE(body.size(), 16u);
    // The body is the tail of the stream, so the size difference is the offset where it starts. It
    // begins with a four-byte condition count, followed by the first condition's class tag at
    // offset 4.
    const size_t countAt = good.size() - body.size();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> pastEnd = good;
    // Overwrites two of the count's bytes, so the set claims far more conditions than the single
    // one whose data follows.
    pastEnd[countAt] = 0xFF;
    pastEnd[countAt + 1] = 0xFF;
    std::vector<uint8_t> unknownTag = good;
    // XOR with a nonzero value changes the byte whatever it held, so the tag is certain to differ
    // from the written one.
    unknownTag[countAt + 4] ^= 0x5A;
    // With a body of at least 16 bytes, cutting 6 leaves at least 10: the count and the start of
    // the first condition remain, and the data ends partway.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 6);
    const Case cases[] = {
        {"count past the end", pastEnd}, {"unknown tag", unknownTag}, {"truncated", truncated}};
    for (const Case& c : cases) {
        DlgConditionSet read;
        AddCondition<DlgConditionInput>(read, "stale");
        // Created anew for each case, so an error from one damaged input is not counted against
        // the next.
        const cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(ReadInto(c.bytes, read)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        // A failed read leaves neither the earlier condition nor a partly read one behind.
        EXPECT_TRUE(read.mConditions.IsEmpty()) << c.what;
    }
}

// Bit 0x1 with an empty rule writes as no rule at all, and the object keeps both afterwards.
TEST(DlgVisibility, EmptyRuleWritesAsNone) {
    DlgConditionWorld world;
    DlgVisibilityConditions none;
    none.mbDiesOff = true;
    none.mScriptVisCond = "x > 1";
    DlgVisibilityConditions empty = none;
    // GetRule creates the rule when there is none, whereas FindRule only looks. HasRule(false)
    // asks whether a rule exists, HasRule(true) whether it also holds something.
    Rule* const rule = empty.GetRule();
    EXPECT_TRUE(empty.HasRule(false));
    EXPECT_FALSE(empty.HasRule(true));
    EXPECT_EQ(rule->mFlags.mFlags & 0x6u, 0x4u);
    EXPECT_EQ(cvtest::WriteDescribedChecked(empty), cvtest::WriteDescribedChecked(none));
    // The same pointer must survive the write, since the test goes on to fill this rule through
    // it.
    EXPECT_EQ(empty.FindRule(), rule);
    EXPECT_EQ(empty.mFlags.mFlags & 0x1u, 0x1u);

    // A rule that holds a condition is written after the members and read back.
    rule->mConditions.mItems[String("A")] = logictest::MakeItem("Game Logic", {{"visited", 1}});
    DlgVisibilityConditions read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(empty), read));
    EXPECT_TRUE(read.HasRule(true));
    EXPECT_TRUE(read.mbDiesOff);
    EXPECT_EQ(std::string(read.mScriptVisCond.c_str()), "x > 1");
    // Read again from bytes without a rule: the rule goes.
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(none), read));
    // The object held a rule from the previous read, so this shows that reading removes a rule the
    // bytes do not have.
    EXPECT_FALSE(read.HasRule(false));
    EXPECT_EQ(read.FindRule(), nullptr);
}

TEST(DlgVisibility, CopyMergeAndDownstreamKinds) {
    DlgConditionWorld world;
    DlgDownstreamVisibilityConditions downstream;
    EXPECT_EQ(downstream.mNodeTypeFlags.mFlags, 0u);
    EXPECT_EQ(downstream.mMaxNumNodeEvals, -999);
    downstream.SetNodeType(4, true);
    downstream.SetNodeType(17, true);
    downstream.SetNodeType(18, true);
    downstream.SetNodeType(0, true);
    // Kind n maps to bit n - 1: 4 gives 0x8 and 17 gives 0x10000, together 0x10008. Kinds 0 and 18
    // lie outside the range and change nothing.
    EXPECT_EQ(downstream.mNodeTypeFlags.mFlags, 0x10008u);
    EXPECT_TRUE(downstream.HasNodeType(17));
    EXPECT_FALSE(downstream.HasNodeType(18));
    downstream.SetNodeType(4, false);
    EXPECT_EQ(downstream.mNodeTypeFlags.mFlags, 0x10000u);

    DlgVisibilityConditions source;
    source.GetRule()->mConditions.mItems[String("A")] = logictest::MakeItem("Game Logic", {{"seen", 1}});
    source.mDownstreamVisCond.mNodeTypeFlags.mFlags = 0x1;
    source.mDownstreamVisCond.mMaxNumNodeEvals = 5;
    DlgVisibilityConditions copy(source);
    EXPECT_TRUE(copy.HasRule(true));
    // The copy gets its own rule, so editing or dropping one leaves the other alone.
    EXPECT_NE(copy.FindRule(), source.FindRule());
    EXPECT_EQ(copy.mDownstreamVisCond.mMaxNumNodeEvals, 5);

    DlgVisibilityConditions target;
    target.mScriptVisCond = "keep";
    target.mbDiesOff = true;
    target.mDownstreamVisCond.mNodeTypeFlags.mFlags = 0x2;
    DlgVisibilityConditions other;
    other.mDownstreamVisCond.mNodeTypeFlags.mFlags = 0x4;
    // Merging from an object with default members must not clear the target's script or dies-off
    // setting, nor give it a rule.
    target.MergeFrom(other);
    EXPECT_TRUE(target.mbDiesOff);
    EXPECT_EQ(std::string(target.mScriptVisCond.c_str()), "keep");
    EXPECT_FALSE(target.HasRule(false));
    target.MergeFrom(source);
    EXPECT_TRUE(target.HasRule(true));
    // Node kinds are combined by OR over both merges: 0x2 with 0x4 gives 0x6, then 0x1 makes 0x7.
    EXPECT_EQ(target.mDownstreamVisCond.mNodeTypeFlags.mFlags, 0x7u);
    // The evaluation limit is not merged: the source has 5, yet the target keeps its default of
    // -999. Copy construction, by contrast, does carry the 5 over.
    EXPECT_EQ(target.mDownstreamVisCond.mMaxNumNodeEvals, -999);
    target.DropRule();
    EXPECT_FALSE(target.HasRule(false));
    // Dropping the rule must clear bit 0x1 as well, because that bit marks a rule as present.
    EXPECT_EQ(target.mFlags.mFlags & 0x1u, 0u);
}

} // namespace
