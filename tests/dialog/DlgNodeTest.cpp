// Dlg nodes, children and child sets: chain-context types from the class flags, child searches, the
// downstream ids of a container, forgetting state, copies that never share children, and the child set's
// stored form with its damaged inputs.
#include "dialog/DlgNode.h"

#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgtest::AddChild;
using dlgtest::ChoicesNode;
using dlgtest::ChoreNode;
using dlgtest::JumpNode;
using dlgtest::TestChoice;
using dlgtest::TextNode;

struct DlgNodeWorld : cvtest::LangWorld {
    DlgNodeWorld() {
        RegisterDlgDescriptions();
        GetMetaClassDescription<TestChoice>();
    }
};

// OnCreated takes the type from the class flags: action first, then data; a jump keeps unspecified.
TEST(DlgNodeBasics, ChainContextFromClassFlags) {
    ChoicesNode choices;
    ChoreNode chore;
    TextNode text;
    JumpNode jump;
    struct Case {
        DlgNode* node;
        int32_t type;
    };
    const Case cases[] = {{&choices, 2}, {&chore, 2}, {&text, 3}, {&jump, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->mChainContextTypeID, 1);
        c.node->OnCreated();
        EXPECT_EQ(c.node->mChainContextTypeID, c.type) << c.node->GetTypeID();
        EXPECT_EQ(c.node->mPrev.mRequiredCCType, c.type);
        EXPECT_EQ(c.node->mNext.mRequiredCCType, c.type);
    }
    EXPECT_FALSE(chore.TrySetChainContextType(3));
    EXPECT_EQ(chore.mChainContextTypeID, 2);
    EXPECT_TRUE(chore.TrySetChainContextType(2));
    EXPECT_TRUE(jump.TrySetChainContextType(3));
    EXPECT_EQ(jump.mChainContextTypeID, 3);
    EXPECT_EQ(jump.mNext.mRequiredCCType, 3);

    // A kind's flags are one value per kind: cleared by a caller, the next ask restores them.
    ChoreNode other;
    EXPECT_EQ(&chore.GetClassFlags(), &other.GetClassFlags());
    chore.GetClassFlags() = 0;
    EXPECT_EQ(other.GetClassFlags(), 0x01u);
}

// Empty pre and post sets, a second choice with an empty chain and a successor: two ids, children first.
TEST(DlgNodeBasics, DownstreamIDsAndChildSearches) {
    ChoicesNode node;
    node.mDlgObjID = DlgObjID("choices");
    TestChoice* const first = AddChild<TestChoice>(node.mChoices, "ch1");
    AddChild<TestChoice>(node.mChoices, "ch2");
    first->mLink.SetTarget(DlgObjID("line1"));
    node.mNext.SetTarget(DlgObjID("exit"));
    DCArray<DlgObjID> ids;
    EXPECT_EQ(node.GetDownstreamIDs(ids), 2);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], DlgObjID("line1"));
    EXPECT_EQ(ids[1], DlgObjID("exit"));

    Symbol key("x");
    int index = 7;
    EXPECT_EQ(node.FindChild(DlgObjID("ch2"), &key, &index), node.mChoices.GetChild(1));
    EXPECT_EQ(key, Symbol("choices"));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(node.FindChild(DlgObjID("nobody"), &key, &index), nullptr);
    EXPECT_EQ(key, Symbol());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(node.FindChildByName(Symbol("CH1")), first);
    EXPECT_EQ(node.FindChildByName(Symbol("none")), nullptr);

    DCArray<DlgObjID> childIDs;
    EXPECT_EQ(node.CollectChildIDs(childIDs, true), 3);
    EXPECT_EQ(childIDs[0], DlgObjID("choices"));
    EXPECT_EQ(childIDs[2], DlgObjID("ch2"));
    Set<Ptr<DlgChildSet>> sets;
    EXPECT_EQ(node.GatherChildSets(sets), 3);
    Set<Ptr<DlgChild>> children;
    EXPECT_TRUE(node.CollectChildren(children));
    EXPECT_EQ(children.size(), 2u);
    EXPECT_EQ(node.GetChildSet(Symbol("post-choices")), &node.mPostChoices);
    EXPECT_EQ(node.FindChildSetByChildClass(GetMetaClassDescription<TestChoice>()), &node.mPostChoices);
    node.SetChildSetParents();
    EXPECT_EQ(node.mChoices.mParent.GetTarget(), DlgObjID("choices"));
    node.RemoveChildSet(Symbol("choices"));
    EXPECT_EQ(node.GetChildSet(Symbol("choices")), nullptr);
    EXPECT_EQ(node.GetPrevChainHeadID(), DlgObjID::Null());
    node.mPrev.SetTarget(DlgObjID("head"));
    node.mFlags.mFlags = kDlgNodeFlag_ChainStart;
    EXPECT_EQ(node.GetPrevChainHeadID(), DlgObjID("head"));

    ChoreNode leaf;
    EXPECT_FALSE(leaf.CollectChildren(children));
    EXPECT_EQ(leaf.GetPrimaryChildSet(), nullptr);
}

// A node's three choices die with it; a copied set holds copies, so both sets can die.
TEST(DlgNodeBasics, SetsOwnTheirChildren) {
    DlgNodeWorld world;
    const int before = TestChoice::sLive;
    {
        ChoicesNode node;
        for (const char* id : {"a", "b", "c"})
            AddChild<TestChoice>(node.mChoices, id);
        EXPECT_EQ(TestChoice::sLive, before + 3);
        dlgtest::TestChoiceSet copy(node.mChoices);
        ASSERT_EQ(copy.GetNumChildren(), 3);
        EXPECT_NE(copy.GetChild(0), node.mChoices.GetChild(0));
        EXPECT_EQ(copy.GetChild(2)->mDlgObjID, DlgObjID("c"));
        EXPECT_EQ(TestChoice::sLive, before + 6);
        copy = node.mChoices;
        EXPECT_EQ(TestChoice::sLive, before + 6);
        EXPECT_EQ(copy.GetChild(-1), nullptr);
        EXPECT_EQ(copy.GetChild(3), nullptr);
        int index = 9;
        EXPECT_EQ(copy.FindChild(DlgObjID("zz"), &index), nullptr);
        EXPECT_EQ(index, -1);
    }
    EXPECT_EQ(TestChoice::sLive, before);
}

// Forgetting removes the object's state keys and its execution count, making the count map when missing.
TEST(DlgNodeBasics, ForgetState) {
    DlgNodeWorld world;
    using CountMap = Map<DlgObjID, int32_t, DlgObjIDLess>;
    ChoreNode node;
    node.mDlgObjID = DlgObjID("n1");
    node.RegisterStateKey(node.mDlgObjID.mID, 1, String("visits"));
    node.RegisterStateKey(node.mDlgObjID.mID, 1, String("other"));
    const Symbol key = node.GetStateKey(1);
    Symbol expected = node.mDlgObjID.mID;
    EXPECT_EQ(key, expected.Concat("visits"));
    EXPECT_EQ(node.GetStateKey(2), Symbol());

    PropertySet state;
    state.SetKeyValue(key, int32_t(4));
    state.SetKeyValue(Symbol("kept"), int32_t(1));
    node.ForgetState(state);
    EXPECT_FALSE(state.ExistKey(key, false));
    EXPECT_TRUE(state.ExistKey(Symbol("kept"), false));
    CountMap* const counts = state.GetKeyValuePtr<CountMap>(Symbol("id_execution_count_map"), false);
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->empty());
    (*counts)[DlgObjID("n1")] = 3;
    (*counts)[DlgObjID("n2")] = 5;
    node.ForgetState(state);
    EXPECT_EQ(counts->size(), 1u);
    EXPECT_EQ(counts->count(DlgObjID("n2")), 1u);
}

// Children come back by their class tags, in order, with their ids, names and links; the set's parent
// is not stored, so a read set's parent is the null id of type 1.
TEST(DlgChildSetStream, RoundTrip) {
    DlgNodeWorld world;
    ChoicesNode node;
    node.mDlgObjID = DlgObjID("choices");
    TestChoice* const first = AddChild<TestChoice>(node.mChoices, "ch1");
    first->mLink = DlgNodeLink(DlgObjID("line1"), 2);
    AddChild<TestChoice>(node.mChoices, "ch2");
    node.SetChildSetParents();
    ChoicesNode read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(node), read));
    ASSERT_EQ(read.mChoices.GetNumChildren(), 2);
    EXPECT_EQ(read.mPreChoices.GetNumChildren(), 0);
    EXPECT_EQ(read.mChoices.GetChild(0)->mDlgObjID, DlgObjID("ch1"));
    EXPECT_EQ(read.mChoices.GetChild(0)->mLink.GetTarget(), DlgObjID("line1"));
    EXPECT_EQ(read.mChoices.GetChild(0)->mLink.mRequiredCCType, 2);
    EXPECT_EQ(read.mChoices.GetChild(1)->mName, Symbol("ch2"));
    EXPECT_EQ(read.mDlgObjID, DlgObjID("choices"));
    EXPECT_TRUE(read.mChoices.mParent.GetTarget().IsNull());
    EXPECT_EQ(read.mChoices.mParent.mRequiredCCType, 1);
    EXPECT_EQ(dynamic_cast<TestChoice*>(read.mChoices.GetChild(1)) != nullptr, true);
}

// Bytes given straight to a set's own operation: a count, then whatever follows.
bool ReadSetFrom(DlgChildSet& set, const std::function<void(MetaStream&)>& write) {
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
        write(s);
        EXPECT_TRUE(s.Close());
    }
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenRead(s, bytes));
    return RunMetaOperation(&set, GetMetaClassDescription<DlgChildSet>(), nullptr, eMetaOp_Serialize, &s) ==
               eMetaOp_Succeed &&
           !s.HasError();
}

// A count of 0 reads an empty set; a count past the end, a tag of no registered type, a tag of a type that
// is no child and a truncated child each fail with one console error and leave the set empty.
TEST(DlgChildSetStream, DamagedInputFails) {
    DlgNodeWorld world;
    dlgtest::TestChoiceSet set;
    AddChild<TestChoice>(set, "old");
    EXPECT_TRUE(ReadSetFrom(set, [](MetaStream& s) {
        uint32_t count = 0;
        s.Serialize(count);
    }));
    EXPECT_EQ(set.GetNumChildren(), 0);

    struct Case {
        const char* what;
        std::function<void(MetaStream&)> write;
    };
    const Case cases[] = {
        {"count past the end",
         [](MetaStream& s) {
             uint32_t count = 1000;
             s.Serialize(count);
             uint64_t filler = 0;
             s.Serialize(filler);
         }},
        {"unknown tag",
         [](MetaStream& s) {
             uint32_t count = 1;
             s.Serialize(count);
             Symbol tag("NoSuchChildKind");
             s.SerializeSymbol(tag);
             uint64_t filler = 0;
             s.Serialize(filler);
         }},
        {"tag of a type that is no child",
         [](MetaStream& s) {
             uint32_t count = 1;
             s.Serialize(count);
             Symbol tag("String");
             s.SerializeSymbol(tag);
             uint64_t filler = 0;
             s.Serialize(filler);
         }},
        {"truncated child",
         [](MetaStream& s) {
             uint32_t count = 1;
             s.Serialize(count);
             Symbol tag("TestChoice");
             s.SerializeSymbol(tag);
             uint32_t partial = 40;
             s.Serialize(partial);
         }},
    };
    for (const Case& c : cases) {
        AddChild<TestChoice>(set, "old");
        const cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(ReadSetFrom(set, c.write)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_EQ(set.GetNumChildren(), 0) << c.what;
    }
}

} // namespace
