// The Dlg node kinds as the registry makes them: type ids, class flags, registered names, stream orders
// and chain-context types; the defaults of the linear kinds, their stored forms, the script node's
// blocking default, language references and the instance makers.
#include "dialog/DlgLinearNodes.h"

#include <cstring>
#include <string>

#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeInstance.h"
#include "foundation/Set.h"
#include "object/MetaMemberDescription.h"
#include "tests/dialog/DlgKindsTestSupport.h"

namespace {

using dlgkinds::KindsWorld;

// Every kind from its factory: a wrong flag would put chains in the wrong context, a wrong member order
// would misread every stored file (the base is not always first).
TEST(DlgNodeKinds, IdentityAndStreamOrder) {
    KindsWorld world;
    struct Case {
        int32_t typeID;
        const char* name;
        uint32_t flags;
        const char* className;
        int32_t chainContext; // after OnCreated
        const char* members;
    };
    // The context follows the low flag bits in each row: 0x01 gives 2, 0x04 gives 3, and 0x02 or
    // 0x08 gives 1. For example, Exchange with 0x51 has bit 0x01 and gets 2, while Text with 0x54
    // has bit 0x04 and gets 3. Chore and Exchange have members ahead of the base, and Wait has two
    // bases.
    const Case cases[] = {
        {1, "Choices", 0x61, "DlgNodeChoices", 2, "Baseclass_DlgNode mChoices mPreChoice mPostChoice"},
        {2, "Conditional", 0x62, "DlgNodeConditional", 1, "Baseclass_DlgNode mCases"},
        {3, "Chore", 0x01, "DlgNodeChore", 2, "mChore mPriority mLooping Baseclass_DlgNode"},
        {4, "Exchange", 0x51, "DlgNodeExchange", 2, "mPriority mhChore Baseclass_DlgNode mEntries"},
        {5, "Exit", 0x01, "DlgNodeExit", 2, "Baseclass_DlgNode"},
        {6, "Idle", 0x01, "DlgNodeIdle", 2,
         "Baseclass_DlgNode mhIdle mOverrideOptionTime mOverrideOptionStyle mTransitionTimeOverride "
         "mTransitionStyleOverride mIdleSlot"},
        {7, "Jump", 0x02, "DlgNodeJump", 1,
         "Baseclass_DlgNode mJumpToLink mJumpToName mJumpTargetClass mJumpBehavior mChoiceTransparency "
         "mVisibilityBehavior mhJumpToDlg"},
        {8, "Logic", 0x01, "DlgNodeLogic", 2, "Baseclass_DlgNode mRule"},
        {9, "Script", 0x01, "DlgNodeScript", 2,
         "Baseclass_DlgNode mScriptText mbBlocking mbExecuteOnInstanceRetire"},
        {10, "Sequence", 0x62, "DlgNodeSequence", 1,
         "Baseclass_DlgNode mElements mPlaybackMode mLifetimeMode mElemUseCriteria"},
        {11, "Start", 0x42, "DlgNodeStart", 1, "Baseclass_DlgNode m_outputIndex"},
        {12, "Text", 0x54, "DlgNodeText", 3, "Baseclass_DlgNode mLangResProxy"},
        {13, "Wait", 0x01, "DlgNodeWait", 2, "Baseclass_DlgNode Baseclass_DlgConditionSet"},
        {14, "Notes", 0x48, "DlgNodeNotes", 1, "Baseclass_DlgNode mNoteText"},
        {15, "Cancel Choices", 0x01, "DlgNodeCancelChoices", 2, "Baseclass_DlgNode mCancelGroup"},
        {16, "Parallel", 0x62, "DlgNodeParallel", 1, "Baseclass_DlgNode mPElements mElemUseCriteria"},
        {17, "Marker", 0x01, "DlgNodeMarker", 2, "Baseclass_DlgNode"},
    };
    for (const Case& c : cases) {
        DlgNodeClassInfo* const info = FindDlgNodeClassInfoByTypeID(c.typeID);
        // The asserts guard the pointers used further down; a missing record, factory or prototype
        // ends the test instead of crashing it.
        ASSERT_NE(info, nullptr) << c.typeID;
        EXPECT_EQ(info->mName, Symbol(c.name)) << c.typeID;
        EXPECT_EQ(info->mClassFlags, c.flags) << c.name;
        ASSERT_NE(info->mpFactory, nullptr) << c.name;
        ASSERT_NE(info->mpPrototype, nullptr) << c.name;
        EXPECT_EQ(info->mpPrototype->GetTypeID(), c.typeID) << c.name;
        // Create hands over a new node, which the unique_ptr deletes at the end of the round.
        const std::unique_ptr<DlgNode> node(info->mpFactory->Create());
        EXPECT_EQ(node->GetTypeID(), c.typeID) << c.name;
        EXPECT_EQ(node->GetClassFlags(), c.flags) << c.name;
        // The node must lead back to the very record that made it, so the pointers are compared
        // and not the contents.
        EXPECT_EQ(node->GetClassInfo(), info) << c.name;
        EXPECT_EQ(node->mChainContextTypeID, c.chainContext) << c.name;
        // Asked through a DlgNode pointer, the description must still be the one of the concrete
        // kind, since writing by class tag has to name the real class.
        MetaClassDescription* const desc = node->GetMetaClassDescription();
        EXPECT_EQ(desc->GetTypeName(), String(c.className)) << c.name;
        EXPECT_EQ(cvtest::MemberNames(desc), c.members) << c.name;
        // Until the runtime installs its makers, no kind makes an instance.
        Ptr<DlgNodeInstance> instance;
        node->CreateInstance(instance, Ptr<DlgContext>(), Handle<Dlg>());
        EXPECT_EQ(instance.get(), nullptr) << c.name;
    }
}

// The defaults a new node of each linear kind has.
TEST(DlgNodeKinds, LinearDefaults) {
    KindsWorld world;
    const DlgNodeCancelChoices cancel;
    EXPECT_EQ(cancel.mCancelGroup, 1);
    const DlgNodeChore chore;
    EXPECT_TRUE(chore.mChore.IsEmpty());
    EXPECT_EQ(chore.mPriority, 100);
    EXPECT_FALSE(chore.mLooping);
    const DlgNodeExchange exchange;
    // The exchange's priority is a float while the chore's is an integer, so the two are stored
    // with different bit patterns.
    EXPECT_EQ(exchange.mPriority, 9900.0f);
    EXPECT_TRUE(exchange.mhChore.IsEmpty());
    EXPECT_EQ(exchange.mEntries.GetSize(), 0);
    // A new exchange has neither notes nor lines and returns null for both, so callers have to
    // check before using them.
    EXPECT_EQ(exchange.GetNotes(), nullptr);
    EXPECT_EQ(exchange.GetLines(), nullptr);
    const DlgNodeIdle idle;
    EXPECT_TRUE(idle.mhIdle.IsEmpty());
    EXPECT_EQ(idle.mOverrideOptionTime, 1);
    EXPECT_EQ(idle.mOverrideOptionStyle, 1);
    EXPECT_EQ(idle.mTransitionTimeOverride, 0.25f);
    EXPECT_EQ(idle.mTransitionStyleOverride, 4);
    EXPECT_EQ(idle.mIdleSlot, 1);
    DlgNodeJump jump;
    // An unset link has a null target but already carries a required context type of 1.
    EXPECT_TRUE(jump.mJumpToLink.GetTarget().IsNull());
    EXPECT_EQ(jump.mJumpToLink.mRequiredCCType, 1);
    EXPECT_EQ(jump.mJumpToName, Symbol());
    EXPECT_EQ(jump.mJumpTargetClass, 1);
    EXPECT_EQ(jump.mJumpBehavior, 1);
    EXPECT_EQ(jump.mChoiceTransparency, 0);
    EXPECT_EQ(jump.mVisibilityBehavior, 1);
    EXPECT_TRUE(jump.mhJumpToDlg.IsEmpty());
    jump.mChoiceTransparency = 2;
    // The jump answers with its stored member, while a kind without such a member, like the chore
    // below, answers 0.
    EXPECT_EQ(jump.GetChoiceTransparency(), 2);
    EXPECT_EQ(DlgNodeChore().GetChoiceTransparency(), 0);
    const DlgNodeLogic logic;
    EXPECT_TRUE(logic.mRule.IsEmpty());
    EXPECT_EQ(DlgNodeNotes().mNoteText, String());
    const DlgNodeScript script;
    EXPECT_EQ(script.mScriptText, String());
    EXPECT_FALSE(script.mbBlocking);
    EXPECT_FALSE(script.mbExecuteOnInstanceRetire);
    EXPECT_EQ(DlgNodeStart().m_outputIndex, 10000);
    EXPECT_EQ(DlgNodeText().mLangResProxy.mID, 0u);
    EXPECT_EQ(DlgNodeWait().mConditions.GetSize(), 0);
    DlgNodeMarker marker;
    DCArray<Ptr<DlgChildSet>> sets;
    // A kind without children reports a count of 0 and a null primary set, so code that walks a
    // graph must accept both.
    EXPECT_EQ(marker.CollectChildSets(sets), 0);
    EXPECT_EQ(marker.GetPrimaryChildSet(), nullptr);
}

// The default is read when a node is made, never later; a stored value beats it.
TEST(DlgNodeKinds, ScriptBlockingDefault) {
    KindsWorld world;
    // The default is static and shared by the whole process, so this first check also notices a
    // value left over by another test.
    EXPECT_FALSE(DlgNodeScript::GetBlockingDefault());
    const DlgNodeScript before;
    DlgNodeScript::SetBlockingDefault(true);
    const DlgNodeScript after;
    EXPECT_FALSE(before.mbBlocking);
    EXPECT_TRUE(after.mbBlocking);
    DlgNodeScript stored;
    // The stored value is the opposite of the default in force during the read. The new node
    // starts out blocking, and only the value from the stream can turn that off.
    stored.mbBlocking = false;
    const std::unique_ptr<DlgNodeScript> read = dlgkinds::RoundTrip(stored);
    // The default is put back before the assert, because a failed assert leaves the test at once
    // and would leave later tests with blocking scripts.
    DlgNodeScript::SetBlockingDefault(false);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->mbBlocking);
    EXPECT_TRUE(after.mbBlocking);
}

// Only the text node (its own id) and the exchange (its lines) refer to language resources.
TEST(DlgNodeKinds, LanguageReferences) {
    KindsWorld world;
    // The 77 shows that ids are added to what the set already holds. After the text node it
    // contains 12 and 77, and the return value of 1 counts what this node contributed.
    Set<uint32_t> ids{77u};
    DlgNodeText text;
    text.mLangResProxy.mID = 12;
    EXPECT_EQ(text.CollectLangResIDs(ids), 1);
    EXPECT_EQ(ids, (Set<uint32_t>{12u, 77u}));
    DlgNodeNotes notes;
    DlgNodeJump jump;
    EXPECT_EQ(notes.CollectLangResIDs(ids), 0);
    EXPECT_EQ(jump.CollectLangResIDs(ids), 0);
    // Kinds without language references return 0 and leave the set as it was, still at two ids.
    EXPECT_EQ(ids.size(), 2u);
}

// Every linear kind's members come back from its stored form with the values written.
TEST(DlgNodeKinds, LinearStoredForms) {
    KindsWorld world;
    // The values written here differ from the defaults, such as 3 against a default group of 1, so
    // a member that was skipped on writing or reading would show up as its default.
    DlgNodeCancelChoices cancel;
    cancel.mCancelGroup = 3;
    EXPECT_EQ(dlgkinds::RoundTrip(cancel)->mCancelGroup, 3);
    DlgNodeChore chore;
    chore.mPriority = 7;
    chore.mLooping = true;
    // The name belongs to the node base, which a chore stores after its own members, so this also
    // covers reading on past them.
    chore.mName = Symbol("wave");
    const auto readChore = dlgkinds::RoundTrip(chore);
    EXPECT_EQ(readChore->mPriority, 7);
    EXPECT_TRUE(readChore->mLooping);
    EXPECT_EQ(readChore->mName, Symbol("wave"));
    DlgNodeIdle idle;
    idle.mOverrideOptionTime = 2;
    idle.mTransitionTimeOverride = 1.5f;
    idle.mIdleSlot = 0;
    const auto readIdle = dlgkinds::RoundTrip(idle);
    EXPECT_EQ(readIdle->mOverrideOptionTime, 2);
    // This member was left at its default of 1 between two changed ones. A read that slipped by
    // one member would disturb it.
    EXPECT_EQ(readIdle->mOverrideOptionStyle, 1);
    EXPECT_EQ(readIdle->mTransitionTimeOverride, 1.5f);
    EXPECT_EQ(readIdle->mIdleSlot, 0);
    DlgNodeJump jump;
    // Both parts of the link are set, as the context type 2 differs from the 1 a new jump has and
    // must come back together with the target.
    jump.mJumpToLink = DlgNodeLink(DlgObjID("target"), 2);
    jump.mJumpToName = Symbol("there");
    jump.mJumpBehavior = 3;
    jump.mVisibilityBehavior = 2;
    const auto readJump = dlgkinds::RoundTrip(jump);
    EXPECT_EQ(readJump->mJumpToLink.GetTarget(), DlgObjID("target"));
    EXPECT_EQ(readJump->mJumpToLink.mRequiredCCType, 2);
    EXPECT_EQ(readJump->mJumpToName, Symbol("there"));
    EXPECT_EQ(readJump->mJumpBehavior, 3);
    EXPECT_EQ(readJump->mVisibilityBehavior, 2);
    DlgNodeLogic logic;
    logic.mRule.mName = "gate";
    EXPECT_EQ(dlgkinds::RoundTrip(logic)->mRule.mName, String("gate"));
    DlgNodeNotes notes;
    notes.mNoteText = "call back later";
    EXPECT_EQ(dlgkinds::RoundTrip(notes)->mNoteText, String("call back later"));
    DlgNodeScript script;
    script.mScriptText = "print(1)";
    script.mbExecuteOnInstanceRetire = true;
    const auto readScript = dlgkinds::RoundTrip(script);
    EXPECT_EQ(readScript->mScriptText, String("print(1)"));
    EXPECT_TRUE(readScript->mbExecuteOnInstanceRetire);
    DlgNodeStart start;
    // Zero is a meaningful value here, because a new start node has 10000. A reader that took 0 as
    // unset would fail.
    start.m_outputIndex = 0;
    EXPECT_EQ(dlgkinds::RoundTrip(start)->m_outputIndex, 0);
    DlgNodeText text;
    text.mLangResProxy.mID = 4242;
    EXPECT_EQ(dlgkinds::RoundTrip(text)->mLangResProxy.mID, 4242u);
    DlgNodeWait wait;
    auto* const timer = new DlgConditionTime;
    timer->mSeconds = 0.3f;
    // The timer is not deleted here; the wait node's condition set holds it from now on.
    wait.AddCondition(timer);
    const auto readWait = dlgkinds::RoundTrip(wait);
    ASSERT_EQ(readWait->mConditions.GetSize(), 1);
    // The set stores conditions by base type, so the cast checks that the concrete class came back
    // as well. Exact comparison of 0.3f is fine because the same float value is written and read
    // without arithmetic.
    auto* const readTimer = dynamic_cast<DlgConditionTime*>(readWait->mConditions[0].get());
    ASSERT_NE(readTimer, nullptr);
    EXPECT_EQ(readTimer->mSeconds, 0.3f);
    DlgNodeMarker marker;
    // Marker and Exit have no members beyond the base, so base fields, the id here and the next
    // link below, have to show that they survive.
    marker.mDlgObjID = DlgObjID("m1");
    EXPECT_EQ(dlgkinds::RoundTrip(marker)->mDlgObjID, DlgObjID("m1"));
    DlgNodeExit exit;
    exit.mNext.SetTarget(DlgObjID("after"));
    EXPECT_EQ(dlgkinds::RoundTrip(exit)->mNext.GetTarget(), DlgObjID("after"));
}

// The bytes follow the member orders: a chore's own members before the base, a jump's transparency just
// before its visibility behaviour.
TEST(DlgNodeKinds, StreamPlaces) {
    KindsWorld world;
    // The markers are unusual values so that a search is unlikely to hit other data, as FindU32
    // reports the first match at any byte offset.
    constexpr uint32_t kBaseMarker = 0x5A5A0000; // the node base's mFlags
    DlgNodeChore chore;
    chore.mPriority = 0x11223344;
    chore.mFlags.mFlags = kBaseMarker;
    const std::vector<uint8_t> choreBytes = dlgkinds::WriteTagged(chore);
    const long priority = dlgkinds::FindU32(choreBytes, 0x11223344);
    // FindU32 returns -1 for a value it does not find, which would pass the less-than check below.
    // Ruling that out for the smaller side is enough: if the base marker were missing, its -1
    // would fail the comparison.
    ASSERT_GE(priority, 0);
    EXPECT_LT(priority, dlgkinds::FindU32(choreBytes, kBaseMarker));

    DlgNodeJump jump;
    jump.mChoiceTransparency = 0x0BADF00D;
    jump.mVisibilityBehavior = 0x0C0FFEE0;
    jump.mJumpBehavior = 0x0D0D0D0D;
    const std::vector<uint8_t> jumpBytes = dlgkinds::WriteTagged(jump);
    const long behavior = dlgkinds::FindU32(jumpBytes, 0x0D0D0D0D);
    const long transparency = dlgkinds::FindU32(jumpBytes, 0x0BADF00D);
    const long visibility = dlgkinds::FindU32(jumpBytes, 0x0C0FFEE0);
    // Only the first place needs this check, since each later one must be greater than the one
    // before and so cannot be -1.
    ASSERT_GE(behavior, 0);
    EXPECT_LT(behavior, transparency);
    EXPECT_LT(transparency, visibility);

    DlgNodeExchange exchange;
    exchange.mPriority = 1234.5f;
    exchange.mFlags.mFlags = kBaseMarker;
    exchange.mEntries.PushBack({0x0EE0EE0E, DlgNodeExchange::Entry::eNote});
    const std::vector<uint8_t> exchangeBytes = dlgkinds::WriteTagged(exchange);
    uint32_t priorityBits = 0;
    // The search works on integers, so the float's bits are copied unchanged: 1234.5f becomes
    // 0x449A5000. A plain conversion would give 1234 and find nothing.
    std::memcpy(&priorityBits, &exchange.mPriority, 4);
    const long exchangePriority = dlgkinds::FindU32(exchangeBytes, priorityBits);
    const long base = dlgkinds::FindU32(exchangeBytes, kBaseMarker);
    ASSERT_GE(exchangePriority, 0);
    EXPECT_LT(exchangePriority, base);
    // The exchange's base sits in the middle: the priority comes before it and the entries after
    // it.
    EXPECT_LT(base, dlgkinds::FindU32(exchangeBytes, 0x0EE0EE0E));
}

// The instance maker the runtime installs for a kind gets the node; a child's maker gets its owner.
DlgNode* gMadeFor = nullptr;
// Makers are installed as plain function pointers, so the recorder can only report through a
// global. It leaves the instance untouched.
void RecordNodeMaker(DlgNode& node, Ptr<DlgNodeInstance>&, const Ptr<DlgContext>&, const Handle<Dlg>&) {
    gMadeFor = &node;
}
DlgNode* gChildOwner = nullptr;
DlgObjID gChildID;
// The id is copied because the caller may pass a temporary, as the test below does with "case1".
void RecordChildMaker(DlgChild&, Ptr<DlgChildInstance>&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                      DlgNode* owner, const DlgObjID& childID) {
    gChildOwner = owner;
    gChildID = childID;
}

TEST(DlgNodeKinds, InstanceMakers) {
    KindsWorld world;
    SetDlgNodeInstanceMaker(12, &RecordNodeMaker);
    SetDlgChildInstanceMaker(104, &RecordChildMaker);
    // Id 18 is no node kind, so the call is ignored without an error and the lookup below finds no
    // maker.
    SetDlgNodeInstanceMaker(18, &RecordNodeMaker);
    EXPECT_EQ(GetDlgNodeInstanceMaker(18), nullptr);
    DlgNodeText text;
    DlgNodeNotes notes;
    DlgNodeConditional conditional;
    DlgConditionalCase branch;
    Ptr<DlgNodeInstance> instance;
    Ptr<DlgChildInstance> childInstance;
    text.CreateInstance(instance, Ptr<DlgContext>(), Handle<Dlg>());
    // The notes node has no maker. It is asked after the text node so that gMadeFor would change
    // if the text maker were wrongly used for other kinds.
    notes.CreateInstance(instance, Ptr<DlgContext>(), Handle<Dlg>());
    // The owner and the child's id are passed in by the caller, and the maker must receive both as
    // given; the case itself has had neither set.
    branch.CreateInstance(childInstance, Ptr<DlgContext>(), Handle<Dlg>(), &conditional, DlgObjID("case1"));
    EXPECT_EQ(gMadeFor, &text);
    EXPECT_EQ(gChildOwner, &conditional);
    EXPECT_EQ(gChildID, DlgObjID("case1"));
    // Makers live outside KindsWorld, whose destructor does not reset them, so the test removes
    // its own. Clearing gMadeFor afterwards means the last call can only leave it null if the
    // maker is really gone.
    SetDlgNodeInstanceMaker(12, nullptr);
    SetDlgChildInstanceMaker(104, nullptr);
    gMadeFor = nullptr;
    text.CreateInstance(instance, Ptr<DlgContext>(), Handle<Dlg>());
    EXPECT_EQ(gMadeFor, nullptr);
}

} // namespace

namespace {

// Walks the description's linked member list and compares names by content, as equal names need
// not share an address. Only bits 0x10, 0x20 and 0x40 are kept, so the all-ones result for a
// missing member can never equal an expected value.
uint32_t MemberFlags(MetaClassDescription* desc, const char* name) {
    for (const MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember)
        if (std::string(m->mpName) == name)
            return m->mFlags & 0x70;
    return 0xFFFFFFFFu;
}

// The member flags the kinds' descriptions carry: 0x10 base parts, 0x40 named enumerations, 0x20 the
// members the type registry marks; an exchange entry starts without a type.
TEST(DlgNodeKinds, MemberFlags) {
    // The world registers the dialog descriptions, which the table below reads as it is built, so
    // it has to come first.
    KindsWorld world;
    struct Case {
        MetaClassDescription* desc;
        const char* member;
        uint32_t flags;
    };
    // A 0x0 row means that none of the three bits is set. Members of one class can differ: in the
    // idle node the time option has 0x40, the slot 0x20 and the transition time neither.
    const Case cases[] = {
        {GetMetaClassDescription<DlgNodeChore>(), "Baseclass_DlgNode", 0x10},
        {GetMetaClassDescription<DlgNodeChore>(), "mPriority", 0x0},
        {GetMetaClassDescription<DlgNodeExchange>(), "mEntries", 0x20},
        {GetMetaClassDescription<DlgNodeExchange::Entry>(), "mType", 0x40},
        {GetMetaClassDescription<DlgNodeIdle>(), "mOverrideOptionTime", 0x40},
        {GetMetaClassDescription<DlgNodeIdle>(), "mTransitionTimeOverride", 0x0},
        {GetMetaClassDescription<DlgNodeIdle>(), "mTransitionStyleOverride", 0x20},
        {GetMetaClassDescription<DlgNodeIdle>(), "mIdleSlot", 0x20},
        {GetMetaClassDescription<DlgNodeJump>(), "mJumpToLink", 0x20},
        {GetMetaClassDescription<DlgNodeJump>(), "mChoiceTransparency", 0x0},
        {GetMetaClassDescription<DlgNodeJump>(), "mVisibilityBehavior", 0x40},
        {GetMetaClassDescription<DlgNodeLogic>(), "mRule", 0x0},
        {GetMetaClassDescription<DlgNodeWait>(), "Baseclass_DlgConditionSet", 0x10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemberFlags(c.desc, c.member), c.flags) << c.desc->GetTypeName() << " " << c.member;
    const DlgNodeExchange::Entry entry;
    EXPECT_EQ(entry.mID, 0);
    EXPECT_EQ(entry.mType, 0);
}

} // namespace
