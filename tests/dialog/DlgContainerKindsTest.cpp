// The container kinds and the choices node: defaults, sets found by their keys, the sets the walks
// collect and their order, copies that own their children, the pre- and post-choice accessors, child
// kinds, and the stored forms of the nodes and their children.
#include "dialog/DlgContainerNodes.h"

#include "dialog/DlgLine.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeInstance.h"
#include "game/logic/Note.h"
#include "object/MetaClassDescription.h"
#include "tests/dialog/DlgKindsTestSupport.h"
#include "tests/dialog/DlgTestKinds.h"

namespace {

using dlgkinds::KindsWorld;

using dlgtest::AddChild;

// New containers: sets under their keys, modes and criteria at their defaults.
TEST(DlgContainerKinds, Defaults) {
    KindsWorld world;
    DlgNodeSequence sequence;
    DlgNodeParallel parallel;
    DlgNodeConditional conditional;
    // The tests below set other values than these defaults, for example mPlaybackMode 2,
    // mLifetimeMode 1, mRepeat 8 and mPlayPosition 3, so a field lost in a copy or in the stored
    // form would fall back to a default and show up.
    EXPECT_EQ(sequence.mPlaybackMode, 1);
    EXPECT_EQ(sequence.mLifetimeMode, 3);
    EXPECT_EQ(sequence.mElemUseCriteria.mTestType.mVal, 1);
    EXPECT_EQ(sequence.mElemUseCriteria.mFlagsThreshold.mVal, 1);
    EXPECT_EQ(sequence.mElemUseCriteria.mCriteriaThreshold.mVal, 1);
    EXPECT_EQ(sequence.mElemUseCriteria.mDefaultResult.mVal, 2);
    EXPECT_EQ(parallel.mElemUseCriteria.mClassFlags.mFlags, 0u);
    EXPECT_TRUE(parallel.mElemUseCriteria.mClassIDs.empty());
    const DlgNodeSequence::Element element;
    EXPECT_EQ(element.mRepeat, 2);
    EXPECT_EQ(element.mPlayPosition, 1);

    // Addresses are compared, not contents: the lookup must lead to the set that is a member of
    // this very node, because whatever is added through the answer has to land there.
    EXPECT_EQ(sequence.GetChildSet(Symbol("elements")), &sequence.mElements);
    EXPECT_EQ(parallel.GetChildSet(Symbol("pelements")), &parallel.mPElements);
    EXPECT_EQ(conditional.GetChildSet(Symbol("cases")), &conditional.mCases);
    // A key that belongs to another container kind gives null, with no fallback to the node's own
    // set, so callers must check the answer.
    EXPECT_EQ(sequence.GetChildSet(Symbol("cases")), nullptr);
    EXPECT_EQ(sequence.GetChildSets().size(), 1u);
    EXPECT_EQ(conditional.GetPrimaryChildSet(), &conditional.mCases);
    EXPECT_EQ(parallel.GetPrimaryChildSet(), &parallel.mPElements);

    DlgNodeChoices choices;
    EXPECT_EQ(choices.GetChildSet(Symbol("choices")), &choices.mChoices);
    EXPECT_EQ(choices.GetChildSet(Symbol("pre-choices")), &choices.mPreChoice);
    EXPECT_EQ(choices.GetChildSet(Symbol("post-choices")), &choices.mPostChoice);
    EXPECT_EQ(choices.GetPrimaryChildSet(), &choices.mChoices);
    // Counts are not negative, so a sum of 0 means that each of the three sets is empty.
    EXPECT_EQ(choices.mChoices.GetNumChildren() + choices.mPreChoice.GetNumChildren() +
                  choices.mPostChoice.GetNumChildren(),
              0);
}

// A container appends its one set, the choices node its three in the order pre, choices, post; each
// answers the array's new count.
TEST(DlgContainerKinds, CollectChildSets) {
    KindsWorld world;
    DlgNodeSequence sequence;
    DlgNodeChoices choices;
    DlgNodeConditional conditional;
    // The arrays are declared after the nodes and so are destroyed before them; their pointers do
    // not outlive the sets they point to.
    DCArray<Ptr<DlgChildSet>> sets;
    // The same set goes in twice to fill the array beforehand. The sequence must then add to the
    // two entries and answer 3, the total, rather than 1, the number it added; its own set lands
    // at index 2. Repeated entries are kept.
    sets.PushBack(Ptr<DlgChildSet>(&conditional.mCases));
    sets.PushBack(Ptr<DlgChildSet>(&conditional.mCases));
    EXPECT_EQ(sequence.CollectChildSets(sets), 3);
    EXPECT_EQ(sets[2].get(), &sequence.mElements);
    DCArray<Ptr<DlgChildSet>> three;
    EXPECT_EQ(choices.CollectChildSets(three), 3);
    ASSERT_EQ(three.GetSize(), 3);
    EXPECT_EQ(three[0].get(), &choices.mPreChoice);
    EXPECT_EQ(three[1].get(), &choices.mChoices);
    EXPECT_EQ(three[2].get(), &choices.mPostChoice);
    // The array holds 3 sets by now, so three more make 6.
    EXPECT_EQ(choices.CollectChildSets(sets), 6);
}

// The first pre- or post-choice child answers, when it is of that kind.
TEST(DlgContainerKinds, PreAndPostChoice) {
    KindsWorld world;
    DlgNodeChoices choices;
    EXPECT_EQ(choices.GetPreChoice(), nullptr);
    EXPECT_EQ(choices.GetPostChoice(), nullptr);
    // Two children of the right kind go in, so that the answer shows which one counts: the one
    // added first.
    DlgChoicesChildPre* const first = AddChild<DlgChoicesChildPre>(choices.mPreChoice, "pre1");
    AddChild<DlgChoicesChildPre>(choices.mPreChoice, "pre2");
    EXPECT_EQ(choices.GetPreChoice(), first);
    // The post-choice set is no longer empty, but its first child is a DlgChoice, so the accessor
    // still answers null. A null answer therefore does not prove that the set is empty.
    AddChild<DlgChoice>(choices.mPostChoice, "wrong");
    EXPECT_EQ(choices.GetPostChoice(), nullptr);
}

// The child kinds' ids, labels and records.
TEST(DlgContainerKinds, ChildKinds) {
    KindsWorld world;
    DlgChoice choice;
    DlgChoicesChildPre pre;
    DlgChoicesChildPost post;
    DlgConditionalCase branch;
    DlgNodeSequence::Element element;
    DlgNodeParallel::PElement pelement;
    struct Case {
        // Calls go through the base pointer, so the table checks what each kind answers when the
        // caller knows it only as a DlgChild.
        DlgChild* child;
        int32_t typeID;
        // The label does not identify a kind: Element and PElement share "Element:" and differ in
        // their ids, 103 and 106, and in their names.
        const char* label;
        const char* name;
        const char* className;
    };
    const Case cases[] = {
        {&choice, 100, "Choice:", "Choice", "DlgChoice"},
        {&pre, 101, "Pre Choice:", "Pre-Choice", "DlgChoicesChildPre"},
        {&post, 102, "Post Choice:", "Post-Choice", "DlgChoicesChildPost"},
        {&branch, 104, "Case:", "Case", "DlgConditionalCase"},
        {&element, 103, "Element:", "Element", "DlgNodeSequence::Element"},
        {&pelement, 106, "Element:", "PElement", "DlgNodeParallel::PElement"},
    };
    DlgNodeChoices owner;
    for (const Case& c : cases) {
        EXPECT_EQ(c.child->GetTypeID(), c.typeID) << c.name;
        EXPECT_STREQ(c.child->GetExportLabel(), c.label) << c.name;
        // The next line dereferences the class info. A failed ASSERT leaves the whole test
        // function, so the kinds later in the table would not be checked either.
        ASSERT_NE(c.child->GetClassInfo(), nullptr) << c.name;
        EXPECT_EQ(c.child->GetClassInfo()->mName, Symbol(c.name));
        EXPECT_EQ(c.child->GetMetaClassDescription()->GetTypeName(), String(c.className));
        // A fresh pointer for each kind starts out null, and it must still be null after the call:
        // with an empty context and handle, none of these six kinds makes an instance.
        Ptr<DlgChildInstance> instance;
        c.child->CreateInstance(instance, Ptr<DlgContext>(), Handle<Dlg>(), &owner, c.child->mDlgObjID);
        EXPECT_EQ(instance.get(), nullptr) << c.name;
    }
    // The choice answers its whole object from either base.
    DlgConditionSet& conditions = choice;
    // A DlgChoice has two bases, and they cannot both start at the same address if each has data
    // or a vtable. GetObject must therefore lead back to the start of the whole choice, whichever
    // base it is called on.
    EXPECT_EQ(conditions.GetObject(), static_cast<void*>(&choice));
    EXPECT_EQ(static_cast<DlgChild&>(choice).GetObject(), static_cast<void*>(&choice));
    // The description has to match the address GetObject gives: both speak of the DlgChoice, not
    // of its condition set part. Code that pairs them would otherwise read the object under
    // another type's layout.
    EXPECT_EQ(conditions.GetMetaClassDescription(), GetMetaClassDescription<DlgChoice>());

    DlgNodeSequence sequence;
    EXPECT_EQ(sequence.mElements.GetChildMetaClassDescription(),
              GetMetaClassDescription<DlgNodeSequence::Element>());
    DlgNodeChoices choices;
    // Two descriptions are in play: the one a set gives for its children, checked here, and the
    // one for the set's own type, checked for the post-choice set below.
    EXPECT_EQ(choices.mPreChoice.GetChildMetaClassDescription(),
              GetMetaClassDescription<DlgChoicesChildPre>());
    EXPECT_EQ(choices.mPostChoice.GetMetaClassDescription()->GetTypeName(),
              String("DlgChildSetChoicesChildPost"));
}

// Copies hold copies of the children under their own sets; source and copy both die cleanly.
TEST(DlgContainerKinds, CopiesOwnTheirChildren) {
    KindsWorld world;
    // Source and copy live on the heap so that the source can be deleted halfway through, while
    // the copy is still in use.
    auto* const source = new DlgNodeChoices;
    DlgChoice* const choice = AddChild<DlgChoice>(source->mChoices, "c1");
    choice->AddCondition(new DlgConditionTime);
    AddChild<DlgChoicesChildPre>(source->mPreChoice, "pre");
    AddChild<DlgChoicesChildPost>(source->mPostChoice, "post");
    void* const cloned = DlgCloneObject(*source, GetMetaClassDescription<DlgNode>());
    // The clone comes back as void*, made under the DlgNode description, so it must be cast to
    // DlgNode* first. Only from there can dynamic_cast find the DlgNodeChoices.
    auto* const copy = dynamic_cast<DlgNodeChoices*>(static_cast<DlgNode*>(cloned));
    ASSERT_NE(copy, nullptr);
    // The copy's keys must lead to the copy's own sets. If they still led to the source's, they
    // would dangle once the source is deleted below.
    EXPECT_EQ(copy->GetChildSet(Symbol("choices")), &copy->mChoices);
    EXPECT_EQ(copy->GetChildSet(Symbol("post-choices")), &copy->mPostChoice);
    ASSERT_EQ(copy->mChoices.GetNumChildren(), 1);
    EXPECT_NE(copy->mChoices.GetChild(0), source->mChoices.GetChild(0));
    auto* const copiedChoice = dynamic_cast<DlgChoice*>(copy->mChoices.GetChild(0));
    ASSERT_NE(copiedChoice, nullptr);
    ASSERT_EQ(copiedChoice->mConditions.GetSize(), 1);
    // The copy goes one level deeper than the children: the choice's conditions are copied as
    // well, not shared between the two choices.
    EXPECT_NE(copiedChoice->mConditions[0].get(), choice->mConditions[0].get());
    EXPECT_NE(copy->GetPreChoice(), nullptr);
    EXPECT_NE(copy->GetPreChoice(), source->GetPreChoice());
    delete source;
    // Read after the source is gone, so a child shared with it would be freed memory here. The id
    // also shows that copied children keep their ids.
    EXPECT_EQ(copy->GetPostChoice()->mDlgObjID, DlgObjID("post"));
    delete copy;

    DlgNodeSequence sequence;
    AddChild<DlgNodeSequence::Element>(sequence.mElements, "e1")->mRepeat = 1;
    sequence.mPlaybackMode = 2;
    // This uses the copy constructor instead of DlgCloneObject. As locals die in reverse order,
    // the copy goes before its source here, the opposite of the heap pair above.
    const DlgNodeSequence sequenceCopy(sequence);
    EXPECT_EQ(sequenceCopy.GetChildSet(Symbol("elements")), &sequenceCopy.mElements);
    EXPECT_EQ(sequenceCopy.mPlaybackMode, 2);
    ASSERT_EQ(sequenceCopy.mElements.GetNumChildren(), 1);
    EXPECT_NE(sequenceCopy.mElements.GetChild(0), sequence.mElements.GetChild(0));
    DlgNodeParallel parallel;
    AddChild<DlgNodeParallel::PElement>(parallel.mPElements, "p1");
    DlgNodeParallel parallelCopy(parallel);
    EXPECT_EQ(parallelCopy.GetPrimaryChildSet(), &parallelCopy.mPElements);
    DlgNodeConditional conditional;
    AddChild<DlgConditionalCase>(conditional.mCases, "k1");
    const DlgNodeConditional conditionalCopy(conditional);
    EXPECT_EQ(conditionalCopy.GetChildSet(Symbol("cases")), &conditionalCopy.mCases);
    EXPECT_EQ(conditionalCopy.mCases.GetNumChildren(), 1);
}

// A choices node comes back with its sets in place and its choice's conditions after the child part;
// containers with their modes, children and criteria.
TEST(DlgContainerKinds, StoredForms) {
    KindsWorld world;
    DlgNodeChoices choices;
    DlgChoice* const choice = AddChild<DlgChoice>(choices.mChoices, "c1");
    // The link's target also serves as a landmark: its id is looked up in the stored bytes below
    // to find where the child part lies.
    choice->mLink = DlgNodeLink(DlgObjID("answer"), 2);
    auto* const timer = new DlgConditionTime;
    timer->mDurationClass = 2;
    choice->AddCondition(timer);
    // A second choice follows the one with a condition, so the reader has to stop at the right
    // byte after c1's conditions to find c2.
    AddChild<DlgChoice>(choices.mChoices, "c2");
    AddChild<DlgChoicesChildPre>(choices.mPreChoice, "pre");
    AddChild<DlgChoicesChildPost>(choices.mPostChoice, "post");
    // The class table before the body names the classes used: search the body only.
    const std::vector<uint8_t> bytes = cvtest::PlainBody(dlgkinds::WriteTagged(choices));
    const auto read = dlgkinds::RoundTrip(choices);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->mChoices.GetNumChildren(), 2);
    auto* const readChoice = dynamic_cast<DlgChoice*>(read->mChoices.GetChild(0));
    ASSERT_NE(readChoice, nullptr);
    EXPECT_EQ(readChoice->mLink.GetTarget(), DlgObjID("answer"));
    ASSERT_EQ(readChoice->mConditions.GetSize(), 1);
    EXPECT_EQ(dynamic_cast<DlgConditionTime*>(readChoice->mConditions[0].get())->mDurationClass, 2);
    ASSERT_NE(read->GetPreChoice(), nullptr);
    EXPECT_EQ(read->GetPreChoice()->mDlgObjID, DlgObjID("pre"));
    EXPECT_EQ(read->GetPostChoice()->mDlgObjID, DlgObjID("post"));
    // FindChild also reaches children outside the primary set, and answers the same object as the
    // accessor.
    EXPECT_EQ(read->FindChild(DlgObjID("post")), read->GetPostChoice());
    // The child part (its link) stands before the conditions; choices before the pre-choice child.
    const long link = dlgkinds::FindU32(bytes, DlgObjID("answer").mID.GetCRC() & 0xFFFFFFFFu);
    // The mask keeps the low 32 bits of the 64-bit value, which are stored first. A null id of
    // 0x988D0903F713877B, for instance, is stored as 7B 87 13 F7 and then the high half, so the
    // offset found is where the id starts.
    const long condition = dlgkinds::FindU32(bytes, Symbol("DlgConditionTime").GetCRC() & 0xFFFFFFFFu);
    const long pre = dlgkinds::FindU32(bytes, DlgObjID("pre").mID.GetCRC() & 0xFFFFFFFFu);
    // Checking the first offset is enough: with link at 0 or more and link < condition < pre, a
    // negative offset for either of the others would fail the comparisons.
    ASSERT_GE(link, 0);
    EXPECT_LT(link, condition);
    EXPECT_LT(condition, pre);

    DlgNodeSequence sequence;
    sequence.mLifetimeMode = 1;
    sequence.mElemUseCriteria.AddClassID(4);
    auto* const element = AddChild<DlgNodeSequence::Element>(sequence.mElements, "e1");
    element->mRepeat = 8;
    element->mPlayPosition = 3;
    const auto readSequence = dlgkinds::RoundTrip(sequence);
    ASSERT_EQ(readSequence->mElements.GetNumChildren(), 1);
    auto* const readElement = dynamic_cast<DlgNodeSequence::Element*>(readSequence->mElements.GetChild(0));
    ASSERT_NE(readElement, nullptr);
    EXPECT_EQ(readElement->mRepeat, 8);
    EXPECT_EQ(readElement->mPlayPosition, 3);
    EXPECT_EQ(readSequence->mLifetimeMode, 1);
    EXPECT_EQ(readSequence->mElemUseCriteria.mClassIDs.count(4), 1u);

    // A parallel node: its elements right after the base, then its criteria.
    DlgNodeParallel parallel;
    // Written into the node's flags, which are stored with the base, so that its offset marks the
    // base part in the bytes.
    constexpr uint32_t kBaseMarker = 0x5A5A0000;
    parallel.mFlags.mFlags = kBaseMarker;
    AddChild<DlgNodeParallel::PElement>(parallel.mPElements, "p1");
    parallel.mElemUseCriteria.mClassFlags.mFlags = 0x0BADF00D;
    const std::vector<uint8_t> parallelBytes = cvtest::PlainBody(dlgkinds::WriteTagged(parallel));
    const long base = dlgkinds::FindU32(parallelBytes, kBaseMarker);
    const long element1 = dlgkinds::FindU32(parallelBytes, DlgObjID("p1").mID.GetCRC() & 0xFFFFFFFFu);
    const long criteria = dlgkinds::FindU32(parallelBytes, 0x0BADF00D);
    ASSERT_GE(base, 0);
    EXPECT_LT(base, element1);
    // A round trip alone could still pass if writing and reading changed their order together.
    // Comparing offsets pins the stored order itself, on which data already stored depends.
    EXPECT_LT(element1, criteria);
    EXPECT_EQ(dlgkinds::RoundTrip(parallel)->mPElements.GetNumChildren(), 1);

    DlgNodeConditional conditional;
    AddChild<DlgConditionalCase>(conditional.mCases, "k1");
    AddChild<DlgConditionalCase>(conditional.mCases, "k2");
    const auto readConditional = dlgkinds::RoundTrip(conditional);
    ASSERT_EQ(readConditional->mCases.GetNumChildren(), 2);
    EXPECT_NE(dynamic_cast<DlgConditionalCase*>(readConditional->mCases.GetChild(1)), nullptr);
}

} // namespace

namespace {

// Any one byte changed in a stored choices node or exchange reads, or fails leaving nothing behind.
TEST(DlgContainerKinds, EveryChangedByteReadsOrFails) {
    KindsWorld world;
    DlgNodeChoices choices;
    AddChild<DlgChoice>(choices.mChoices, "c1")->AddCondition(new DlgConditionTime);
    AddChild<DlgChoicesChildPre>(choices.mPreChoice, "pre");
    DlgNodeExchange exchange;
    exchange.GetOrCreateNotes()->AddNote();
    DlgLine& line = exchange.GetOrCreateLines()->mLines[1];
    line.miUniqueID = 1;
    exchange.mEntries.PushBack({1, DlgNodeExchange::Entry::eLine});
    for (DlgNode* node : {static_cast<DlgNode*>(&choices), static_cast<DlgNode*>(&exchange)}) {
        // The whole stream is used, not just the body, so the changes also strike the class table
        // ahead of it.
        const std::vector<uint8_t> bytes = dlgkinds::WriteTagged(*node);
        for (size_t at = 0; at < bytes.size(); ++at) {
            std::vector<uint8_t> changed = bytes;
            // XOR with a nonzero value changes any byte: 0x00 becomes 0xA5, 0xA5 becomes 0x00.
            // Each round starts from a fresh copy, so exactly one byte differs.
            changed[at] ^= 0xA5;
            const std::unique_ptr<DlgNode> read = dlgkinds::ReadTaggedNode(changed);
            if (read) {
                // Either outcome passes, since many changes merely alter a value. A node that does
                // come back must be usable enough to answer a type id of at least 1; the byte's
                // offset is printed if it does not.
                EXPECT_GE(read->GetTypeID(), 1) << at;
            }
        }
    }
}

} // namespace
