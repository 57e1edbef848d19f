// The Dlg kind registry: the records fill and list in the fixed order (again after a clear), a kind's
// factory supplies its class flags, and the scripts' kind names; node criteria over the registered kinds.
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNodeCriteria.h"
#include "tests/dialog/DlgTestKinds.h"

namespace {

using dlgtest::ChoicesNode;
using dlgtest::ChoreNode;
using dlgtest::JumpNode;
using dlgtest::TextNode;

// The node is made with new and its OnCreated runs before it is returned, so whatever that call
// sets up is already in place when registration asks the node for its flags. The caller owns the
// result.
template <class N> struct StubFactory : DlgNodeFactory {
    DlgNode* Create() override {
        N* const node = new N;
        node->OnCreated();
        return node;
    }
};

// A stand-in chore kind whose flags differ from the table's, to show registration asks the kind.
using OddChoreNode = dlgtest::TestNode<0x09, 3>;

// The registry keeps bare pointers to this fixture's members, so the fixture must outlive any use
// of the records. A destructor body runs before the members are destroyed, so the slots are
// emptied while the pointers still point at live objects.
struct RegisteredKinds {
    StubFactory<OddChoreNode> mChoreFactory;
    OddChoreNode mChorePrototype;
    JumpNode mJumpPrototype;
    dlgtest::TestChoice mChoicePrototype;

    // Only these kinds: a test that ran before may have installed the engine's own kinds in every slot.
    RegisteredKinds() {
        // The slots are set before RegisterDlgClasses because the records take their factory and
        // prototype from them. Kinds set after that call would not show in the records this
        // fixture tests.
        EmptyKindSlots();
        SetDlgNodeKind(3, &mChoreFactory, &mChorePrototype);
        // The jump gets a prototype but no factory, so the test can check that a record carries
        // one without the other.
        SetDlgNodeKind(7, nullptr, &mJumpPrototype);
        SetDlgChildKind(100, &mChoicePrototype);
        ClearDlgClassRegistry();
        RegisterDlgClasses();
    }
    ~RegisteredKinds() {
        ClearDlgClassRegistry();
        EmptyKindSlots();
    }
    // Both ends of each id range are included. It runs before the fixture sets its own kinds and
    // again on teardown, so nothing carries over in either direction.
    static void EmptyKindSlots() {
        for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
            SetDlgNodeKind(id, nullptr, nullptr);
        for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
            SetDlgChildKind(id, nullptr);
    }
};

TEST(DlgKindRegistry, RecordsInRegistrationOrder) {
    // List position and type id differ: position 0 holds kind 15, position 3 kind 3, position 7
    // kind 7 and position 15 kind 12. The index-based checks below rely on these places.
    const int32_t nodeOrder[] = {15, 1, 2, 3, 4, 5, 6, 7, 8, 14, 17, 9, 10, 16, 11, 12, 13};
    // There is no 105, and 103 comes after 104, so position 4 is kind 103.
    const int32_t childOrder[] = {100, 101, 102, 104, 103, 106};
    // The fixture is destroyed at the end of each round. If clearing left entries behind, the
    // second round would list more than 17 nodes.
    for (int round = 0; round < 2; ++round) {
        RegisteredKinds kinds;
        const auto& nodes = GetDlgNodeClassInfoList();
        // An assert rather than an expect, since the loop below indexes up to 16 and must not run
        // on a shorter list.
        ASSERT_EQ(nodes.GetSize(), 17) << round;
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(nodes[i]->mTypeID, nodeOrder[i]) << i;
        const auto& children = GetDlgChildClassInfoList();
        ASSERT_EQ(children.GetSize(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(children[i]->mTypeID, childOrder[i]) << i;

        EXPECT_EQ(nodes[0]->mName, Symbol("Cancel Choices"));
        // Kinds 1 and 12 have empty slots here, so the flags 0x61 and 0x54 come without any
        // factory to ask.
        EXPECT_EQ(nodes[1]->mClassFlags, 0x61u);
        EXPECT_EQ(nodes[15]->mClassFlags, 0x54u);
        // The chore kind's factory made a node whose flags the record copied.
        EXPECT_EQ(nodes[3]->mClassFlags, 0x09u);
        // Comparing addresses shows that the record refers to the fixture's own object and not to
        // a copy of it.
        EXPECT_EQ(nodes[3]->mpPrototype, &kinds.mChorePrototype);
        EXPECT_EQ(nodes[7]->mpPrototype, &kinds.mJumpPrototype);
        EXPECT_EQ(nodes[7]->mpFactory, nullptr);
        EXPECT_EQ(children[4]->mName, Symbol("Element"));
        EXPECT_EQ(children[4]->mParentTypeID, 10);
        EXPECT_EQ(children[0]->mpPrototype, &kinds.mChoicePrototype);
        // Both lookups return the record itself, and the name lookup finds "Parallel" from a
        // lower-case spelling.
        EXPECT_EQ(FindDlgNodeClassInfoByTypeID(16), GetDlgNodeKindRecord(16));
        EXPECT_EQ(FindDlgNodeClassInfo(Symbol("parallel")), GetDlgNodeKindRecord(16));
        EXPECT_EQ(FindDlgChildClassInfoByTypeID(106)->mName, Symbol("PElement"));
        EXPECT_EQ(FindDlgChildClassInfoByTypeID(105), nullptr);
    }
    // Cleared lists find nothing; the records keep their content.
    EXPECT_EQ(GetDlgNodeClassInfoList().GetSize(), 0);
    // The fixture is gone by now, so a lookup through the list fails while direct access to the
    // record still works. Id 18 has no record at all, whereas 105 has one that was never filled
    // and keeps type id 0.
    EXPECT_EQ(FindDlgNodeClassInfoByTypeID(16), nullptr);
    EXPECT_EQ(GetDlgNodeKindRecord(16)->mName, Symbol("Parallel"));
    EXPECT_EQ(GetDlgNodeKindRecord(18), nullptr);
    EXPECT_EQ(GetDlgChildKindRecord(105)->mTypeID, 0);
}

TEST(DlgKindRegistry, TypeIDFromName) {
    struct Case {
        const char* name;
        int32_t id;
    };
    // Letter case is ignored but spacing is not: a doubled, missing or trailing space gives 19,
    // the result for an unknown name, as does an empty one. 20, 21 and 22 are results for names
    // that stand for no single node kind.
    const Case cases[] = {
        {"Cancel Choices", 15},
        {"cAnCeL cHoIcEs", 15},
        {"cancel  choices", 19},
        {"cancelchoices", 19},
        {"", 19},
        {"ALL", 20},
        {"all", 20},
        {"choices child", 21},
        {"Conditional Child", 22},
        {"parallel", 16},
        {"start", 11},
        {"notes", 14},
        {"marker", 17},
        {"choices", 1},
        {"choice", 19},
        {"text ", 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DlgTypeIDFromName(String(c.name)), c.id) << '"' << c.name << '"';
}

// A jump kind with a choice transparency of its own.
class TransparentJump : public JumpNode {
public:
    int32_t GetChoiceTransparency() const override { return mTransparency; }
    int32_t mTransparency = 1;
};

TEST(DlgNodeCriteriaTest, Cases) {
    ChoicesNode choices; // 0x61, 1
    JumpNode jump;       // 0x02, 7
    TextNode text;       // 0x54, 12
    TransparentJump transparent;
    using C = DlgNodeCriteria;
    struct Case {
        const char* what;
        int32_t test, flagsThreshold, criteriaThreshold, defaultResult;
        uint32_t classFlags;
        std::vector<int32_t> ids;
        DlgNode* node;
        bool passes;
    };
    // With flags 0x3 against 0x61 only bit 0x01 is shared, so threshold 1 (any) passes and 2 (all)
    // fails. The criteria threshold combines the flag and id tests in the same way. An unknown
    // criteria threshold of 5 falls back to the default result, even for a listed kind, but an
    // unknown test type fails although the default is to pass.
    const Case cases[] = {
        {"defaults fail", 1, 1, 1, 2, 0, {}, &choices, false},
        {"defaults fail a jump", 1, 1, 1, 2, 0, {}, &jump, false},
        {"default to pass", 1, 1, 1, 1, 0, {}, &text, true},
        {"all kinds", 1, 1, 1, 2, 0, {20}, &text, true},
        {"jumps only: a jump", 1, 1, 1, 2, 0, {7}, &jump, true},
        {"jumps only: choices", 1, 1, 1, 2, 0, {7}, &choices, false},
        {"flags 0x3 all", 1, 2, 1, 2, 0x3, {}, &choices, false},
        {"flags 0x3 any", 1, 1, 1, 2, 0x3, {}, &choices, true},
        {"both in use, one passes, any", 1, 1, 1, 2, 0x4, {1}, &choices, true},
        {"both in use, one passes, all", 1, 1, 2, 2, 0x4, {1}, &choices, false},
        {"transparent jump", 1, 1, 1, 3, 0, {7}, &transparent, false},
        {"opaque jump", 1, 1, 1, 3, 0, {7}, &jump, true},
        {"not a jump", 1, 1, 1, 3, 0, {7}, &text, false},
        {"forbidden, nothing in use", 2, 1, 1, 2, 0, {}, &text, false},
        {"forbidden, kind listed", 2, 1, 1, 2, 0, {12}, &text, false},
        {"forbidden, kind not listed", 2, 1, 1, 2, 0, {12}, &jump, true},
        {"forbidden default pass, listed", 2, 1, 1, 1, 0, {12}, &text, false},
        {"forbidden default pass, other", 2, 1, 1, 1, 0, {12}, &jump, true},
        {"forbidden unless transparent", 2, 1, 1, 3, 0, {12}, &jump, false},
        {"unknown test type", 3, 1, 1, 1, 0, {}, &jump, false},
        {"other threshold, default pass", 1, 1, 5, 1, 0, {12}, &jump, true},
        {"other threshold, default not pass", 1, 1, 5, 2, 0, {12}, &text, false},
    };
    for (const Case& c : cases) {
        C criteria;
        criteria.mTestType.mVal = c.test;
        criteria.mFlagsThreshold.mVal = c.flagsThreshold;
        criteria.mCriteriaThreshold.mVal = c.criteriaThreshold;
        criteria.mDefaultResult.mVal = c.defaultResult;
        criteria.mClassFlags.mFlags = c.classFlags;
        for (int32_t id : c.ids)
            criteria.AddClassID(id);
        EXPECT_EQ(criteria.Test(c.node), c.passes) << c.what;
    }
    C defaults;
    EXPECT_EQ(defaults.mTestType.mVal, 1);
    EXPECT_EQ(defaults.mDefaultResult.mVal, 2);
    // A null node fails whichever default is set, so the default result applies to real nodes
    // only.
    EXPECT_FALSE(defaults.Test(nullptr));
    defaults.mDefaultResult.mVal = 1;
    EXPECT_FALSE(defaults.Test(nullptr));
    defaults.AddClassID(3);
    defaults.mClassFlags.mFlags = 1;
    // Clearing drops the ids and flags but leaves the default result at the 1 set above.
    defaults.ClearClassCriteria();
    EXPECT_TRUE(defaults.mClassIDs.empty());
    EXPECT_EQ(defaults.mClassFlags.mFlags, 0u);
    EXPECT_EQ(defaults.mDefaultResult.mVal, 1);
}

// Only prototypes count: the registered chore and jump prototypes, tested by kind.
TEST(DlgNodeCriteriaTest, PassingKinds) {
    RegisteredKinds kinds;
    DlgNodeCriteria criteria;
    criteria.mClassFlags.mFlags = 0x02;
    // The 99 is there to show that the call replaces the set's content instead of adding to it.
    Set<int32_t> passing = {99};
    criteria.CollectPassingKinds(passing);
    EXPECT_EQ(passing, (Set<int32_t>{7}));
    // The chore prototype reports 0x09 and the jump 0x02, which share no bit, so the result
    // changes from kind 7 to kind 3.
    criteria.mClassFlags.mFlags = 0x09;
    criteria.CollectPassingKinds(passing);
    EXPECT_EQ(passing, (Set<int32_t>{3}));
}

} // namespace
