// Dlg object ids and the owner bases: the null id is not 0, ids ignore case, the unsigned order, fresh
// ids, the stored form of an id, and the id reset that keeps link targets and reaches children.
#include "dialog/DlgObjID.h"

#include "foundation/Set.h"
#include "object/MetaIntrinsics.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

struct DlgIDWorld : cvtest::LangWorld {
    DlgIDWorld() { RegisterDlgDescriptions(); }
};

// The null id is the id of "_*_**_TheEnd_**_*_", not 0: a test against 0 would take a fresh id for unset.
TEST(DlgObjIDValues, NullFreshAndCaseBlind) {
    EXPECT_EQ(DlgObjID().GetValue(), 0x988D0903F713877Bull);
    EXPECT_EQ(DlgObjID(), DlgObjID::Null());
    EXPECT_TRUE(DlgObjID().IsNull());
    EXPECT_NE(DlgObjID::Null(), DlgObjID(""));
    EXPECT_EQ(DlgObjID("").GetValue(), 0u);
    EXPECT_EQ(DlgObjID("START"), DlgObjID("start"));
    EXPECT_EQ(DlgObjID("START").GetValue(), 0xC9C8F3B699FD2DA4ull);
    EXPECT_NE(DlgObjID("start"), DlgObjID("start2"));

    DlgObjID first("node");
    DlgObjID second("other");
    DlgObjID::Generate(first);
    DlgObjID::Generate(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.GetValue(), 0u);
    EXPECT_FALSE(first.IsNull());
}

// Ordered as unsigned 64-bit values: a signed compare would put high word 0x80000000 first.
TEST(DlgObjIDValues, UnsignedOrder) {
    struct Case {
        uint32_t aLow, aHigh, bLow, bHigh;
        bool less;
    };
    const Case cases[] = {
        {0, 0x7FFFFFFF, 0, 0x80000000, true},
        {0, 0x80000000, 0, 0x7FFFFFFF, false},
        {0x7FFFFFFF, 5, 0x80000000, 5, true},
        {0xFFFFFFFF, 5, 0x00000001, 5, false},
        {3, 3, 3, 3, false},
    };
    for (const Case& c : cases) {
        const DlgObjID a(Symbol::FromHalves(c.aLow, c.aHigh));
        const DlgObjID b(Symbol::FromHalves(c.bLow, c.bHigh));
        EXPECT_EQ(DlgObjIDLess()(a, b), c.less) << std::hex << c.aHigh << ":" << c.aLow;
    }
    Set<DlgObjID, DlgObjIDLess> ids;
    ids.insert(DlgObjID(Symbol::FromHalves(0, 0x80000000)));
    ids.insert(DlgObjID(Symbol::FromHalves(0, 0x7FFFFFFF)));
    EXPECT_EQ(ids.begin()->mID.GetHigh(), 0x7FFFFFFFu);
    EXPECT_EQ(DlgObjIDHash()(DlgObjID(Symbol::FromHalves(0xDEADBEEF, 0x12345678))), 0xDEADBEEFu);
}

// An id is stored as its Symbol: 8 bytes of value and an empty 4-byte debug text; as a member it takes a
// block around that, so a link is block { block { id } } and its 4-byte type.
TEST(DlgObjIDValues, StoredForm) {
    DlgIDWorld world;
    DlgObjID id(Symbol::FromHalves(0x04030201, 0x08070605));
    const std::vector<uint8_t> body = cvtest::PlainBody(cvtest::WriteDescribedChecked(id));
    EXPECT_EQ(body, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    DlgObjID back;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(id), back));
    EXPECT_EQ(back, id);

    DlgNodeLink link(DlgObjID(Symbol::FromHalves(9, 0)), eDlgCC_Data);
    const std::vector<uint8_t> linkBody = cvtest::PlainBody(cvtest::WriteDescribedChecked(link));
    const std::vector<uint8_t> expectedLink = {20, 0, 0, 0, 16, 0, 0, 0, 9, 0, 0, 0,
                                               0,  0, 0, 0, 0,  0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(linkBody, expectedLink);
    DlgNodeLink readLink;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(link), readLink));
    EXPECT_EQ(readLink.GetTarget(), link.GetTarget());
    EXPECT_EQ(readLink.mRequiredCCType, 3);

    TaskOwner task;
    task.mTaskID = 0x01020304;
    EXPECT_EQ(cvtest::PlainBody(cvtest::WriteDescribedChecked(task)), (std::vector<uint8_t>{4, 3, 2, 1}));
}

// Operation 31 gives the node and its children fresh ids but leaves the links' targets alone.
TEST(DlgObjIDValues, ResetKeepsLinkTargets) {
    DlgIDWorld world;
    dlgtest::ChoicesNode node;
    node.mDlgObjID = DlgObjID("choices");
    node.mNext.SetTarget(DlgObjID("exit"));
    dlgtest::TestChoice* const choice = dlgtest::AddChild<dlgtest::TestChoice>(node.mChoices, "ch1");
    choice->mLink.SetTarget(DlgObjID("line1"));
    choice->mParent.SetTarget(DlgObjID("choices"));
    DlgResetObjectIDs(node.GetObject(), node.GetMetaClassDescription());
    EXPECT_EQ(node.mDlgObjID.GetValue(), 0u);
    EXPECT_EQ(choice->mDlgObjID.GetValue(), 0u);
    EXPECT_EQ(node.mNext.GetTarget(), DlgObjID("exit"));
    EXPECT_EQ(node.mPrev.GetTarget(), DlgObjID::Null());
    EXPECT_EQ(choice->mLink.GetTarget(), DlgObjID("line1"));
    EXPECT_EQ(choice->mParent.GetTarget(), DlgObjID("choices"));
}

// The owner bases and the id-and-resource pair start empty; the pair keeps both halves.
TEST(DlgObjIDValues, OwnerDefaults) {
    DlgIDWorld world;
    EXPECT_TRUE(DlgObjIDOwner().GetID().IsNull());
    EXPECT_EQ(DlgObjIDOwner(DlgObjID("x")).GetID(), DlgObjID("x"));
    EXPECT_EQ(TaskOwner().mTaskID, 0u);
    EXPECT_FALSE(TaskOwner().IsTaskInProgress());
    EXPECT_TRUE(DlgChainHead(false).GetID().IsNull());
    EXPECT_EQ(DlgChainHead(true).GetID().GetValue(), 0u);
    EXPECT_TRUE(DlgChainHead(true).mLink.GetTarget().IsNull());
    const DlgObjIDAndDlg pair;
    EXPECT_TRUE(pair.mID.IsNull());
    EXPECT_TRUE(pair.mDlg.IsEmpty());
    const DlgObjIDAndDlg named(DlgObjID("n"), Handle<Dlg>(String("a.dlog")));
    EXPECT_EQ(named.mID, DlgObjID("n"));
    EXPECT_EQ(std::string(named.mDlg.GetObjectName().c_str()), "a.dlog");
}

} // namespace
