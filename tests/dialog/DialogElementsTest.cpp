// Legacy dialog elements: each kind written and read back through its description equal member by
// member, the base's rule and style guide rules of the stream, damaged streams failing the element, text
// getters and display names, index getters that answer null, and the base's chore and branch tests.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "chore/StyleGuide.h"
#include "dialog/DialogDefaults.h"
#include "object/MetaContainers.h"
#include "foundation/Console.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

using dialogtest::DialogWorld;
using dialogtest::Proxy;

void ExpectSameBase(const DialogBase& a, const DialogBase& b) {
    EXPECT_EQ(a.mDialogElemType, b.mDialogElemType);
    EXPECT_EQ(a.mUID, b.mUID);
    EXPECT_EQ(a.mhBackgroundChore.GetObjectName(), b.mhBackgroundChore.GetObjectName());
    EXPECT_EQ(a.mbHasStyleGuides, b.mbHasStyleGuides);
    EXPECT_EQ(a.mDependentVisBranch, b.mDependentVisBranch);
    EXPECT_EQ(a.mDescriptiveName, b.mDescriptiveName);
    EXPECT_EQ(a.mFlags.mFlags, b.mFlags.mFlags);
    EXPECT_EQ(a.mTaskID, b.mTaskID);
    ASSERT_EQ(a.HasRule(), b.HasRule());
    if (a.HasRule()) {
        EXPECT_EQ(a.mpRule->mConditions.mItems.size(), b.mpRule->mConditions.mItems.size());
        EXPECT_EQ(a.mpRule->mFlags.mFlags, b.mpRule->mFlags.mFlags);
    }
    ASSERT_EQ(a.GetStyleGuideRefs() != nullptr, b.GetStyleGuideRefs() != nullptr);
    if (a.GetStyleGuideRefs()) {
        ASSERT_EQ(a.GetStyleGuideRefs()->GetSize(), b.GetStyleGuideRefs()->GetSize());
        for (int i = 0; i < a.GetStyleGuideRefs()->GetSize(); ++i)
            EXPECT_EQ((*a.GetStyleGuideRefs())[i].mPaletteClassUID,
                      (*b.GetStyleGuideRefs())[i].mPaletteClassUID);
    }
}

// The base fields every round trip carries, varied by `variant`: a rule, style guide references and a
// background chore on odd variants.
void FillBase(DialogBase& element, int variant) {
    element.mUID = 4000000000u + uint32_t(variant);
    element.mDependentVisBranch = "Hub";
    element.mDescriptiveName = "The guard asks twice";
    element.mTaskID = 77 + uint32_t(variant);
    if (variant % 2 == 0)
        return;
    dialogtest::GiveRule(element);
    auto* refs = new DCArray<StyleGuideRef>;
    refs->PushBackDefault().mPaletteClassUID = 12;
    element.SetStyleGuideRefs(refs);
    element.mhBackgroundChore = Handle<Chore>(String("ambience.chore"));
}

template <class T> void RoundTrip(T& written, T& read) {
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
}

// Lines and texts keep their proxies and base fields, with and without rules, style guides and chores.
TEST(DialogElements, LinesAndTextsRoundTrip) {
    DialogWorld world;
    for (int variant = 0; variant < 2; ++variant) {
        DialogLine line;
        FillBase(line, variant);
        line.mLangResProxy = Proxy(2);
        DialogLine lineRead;
        RoundTrip(line, lineRead);
        ExpectSameBase(line, lineRead);
        EXPECT_EQ(lineRead.mDialogElemType, 0);
        EXPECT_EQ(lineRead.mLangResProxy.mLangID, 2);

        DialogText text;
        FillBase(text, variant);
        text.mName = "sign_text";
        text.mLangResProxy = Proxy(1);
        DialogText textRead;
        RoundTrip(text, textRead);
        ExpectSameBase(text, textRead);
        EXPECT_EQ(textRead.mDialogElemType, 5);
        EXPECT_EQ(textRead.mName, "sign_text");
        EXPECT_EQ(textRead.mLangResProxy.mLangID, 1);
    }
}

// Exchanges keep their elements in order, notes (with and without), scripts, link, trigger, chore,
// texture and display text.
TEST(DialogElements, ExchangesRoundTrip) {
    DialogWorld world;
    for (int variant = 0; variant < 4; ++variant) {
        DialogExchange exchange;
        FillBase(exchange, variant);
        exchange.mElems.PushBack({7, DialogExchange::ExchangeElem::kTypeLine});
        exchange.mElems.PushBack({1, DialogExchange::ExchangeElem::kTypeNote});
        exchange.mElems.PushBack({9, DialogExchange::ExchangeElem::kTypeLine});
        exchange.mBranchLink = "after";
        exchange.mEnterScript = "print('in')";
        exchange.mExitScript = "print('out')";
        exchange.mDispTextProxy = Proxy(2);
        exchange.mExitTrigger = 2;
        exchange.mhChore = Handle<Chore>(String("talk.chore"));
        Note* note = nullptr;
        if (variant >= 2) {
            exchange.mNotes.AddNote(&note);
            note->mName = "pacing";
            note->AddEntry().mText = "slower";
        }
        DialogExchange read;
        RoundTrip(exchange, read);
        ExpectSameBase(exchange, read);
        ASSERT_EQ(read.mElems.GetSize(), 3);
        const int expected[][2] = {{7, 1}, {1, 2}, {9, 1}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(read.mElems[i].mID, expected[i][0]);
            EXPECT_EQ(read.mElems[i].mType, expected[i][1]);
        }
        EXPECT_EQ(read.mBranchLink, "after");
        EXPECT_EQ(read.mEnterScript, "print('in')");
        EXPECT_EQ(read.mExitScript, "print('out')");
        EXPECT_EQ(read.mDispTextProxy.mLangID, 2);
        EXPECT_EQ(read.mExitTrigger, 2);
        EXPECT_EQ(read.mhChore.GetObjectName(), "talk.chore");
        EXPECT_EQ(read.mDialogElemType, 1);
        ASSERT_EQ(read.mNotes.mNotes.size(), variant >= 2 ? 1u : 0u);
        if (variant >= 2) {
            ASSERT_NE(read.mNotes.Find(1), nullptr);
            EXPECT_EQ(read.mNotes.Find(1)->mName, "pacing");
        }
    }
}

// Items keep every member, the playback mode included.
TEST(DialogElements, ItemsRoundTrip) {
    DialogWorld world;
    for (int variant = 0; variant < 2; ++variant) {
        DialogItem item;
        FillBase(item, variant);
        item.mExchanges.PushBack(3);
        item.mExchanges.PushBack(5);
        item.mName = "ask about the key";
        item.mDispTextProxy = Proxy(1);
        item.mPlaybackMode.mVal = 6;
        item.mEnterScript = "a()";
        item.mExitScript = "b()";
        item.mExitTrigger = 1;
        item.mBranchLink = "cellar";
        item.mbSpoken = false;
        item.mbFallbackModeOn = true;
        item.mFallbackInput = 4;
        item.mbResetCurExchangeOnBranchReEntry = true;
        item.mbAllowAutoActing = false;
        item.mbCutscene = true;
        item.mUserData = Symbol("key_topic");
        DialogItem read;
        RoundTrip(item, read);
        ExpectSameBase(item, read);
        ASSERT_EQ(read.mExchanges.GetSize(), 2);
        EXPECT_EQ(read.mExchanges[1], 5);
        EXPECT_EQ(read.mName, "ask about the key");
        EXPECT_EQ(read.mDispTextProxy.mLangID, 1);
        EXPECT_EQ(read.mPlaybackMode.mVal, 6);
        EXPECT_EQ(read.mEnterScript, "a()");
        EXPECT_EQ(read.mExitScript, "b()");
        EXPECT_EQ(read.mExitTrigger, 1);
        EXPECT_EQ(read.mBranchLink, "cellar");
        EXPECT_FALSE(read.mbSpoken);
        EXPECT_TRUE(read.mbFallbackModeOn);
        EXPECT_EQ(read.mFallbackInput, 4);
        EXPECT_TRUE(read.mbResetCurExchangeOnBranchReEntry);
        EXPECT_FALSE(read.mbAllowAutoActing);
        EXPECT_TRUE(read.mbCutscene);
        EXPECT_EQ(read.mUserData, Symbol("key_topic"));
        EXPECT_EQ(read.mDialogElemType, 2);
    }
}

// Every element's description lists its members in the stored order (a ".dlg" file depends on it); the
// two 32-bit ids are described as "unsigned long", and the element kind is an enumeration member.
TEST(DialogElements, DescriptionsListMembersInStoredOrder) {
    DialogWorld world;
    struct Case {
        MetaClassDescription* type;
        const char* members;
    };
    const Case cases[] = {
        {GetMetaClassDescription<DialogBase>(), "mDialogElemType mUID mhBackgroundChore mbHasStyleGuides "
                                                "mDependentVisBranch mDescriptiveName mFlags "
                                                "mTaskID"},
        {GetMetaClassDescription<DialogDialog>(), "Baseclass_DialogBase mName mBranches"},
        {GetMetaClassDescription<DialogBranch>(),
         "Baseclass_DialogBase mName mItems mEnterItemID mExitItemID mEnterItems mExitItems mEnterScript "
         "mExitScript mPersistBGChore"},
        {GetMetaClassDescription<DialogItem>(),
         "Baseclass_DialogBase mExchanges mName mDispTextProxy mPlaybackMode mEnterScript mExitScript "
         "mExitTrigger mBranchLink mbSpoken mbFallbackModeOn mFallbackInput "
         "mbResetCurExchangeOnBranchReEntry "
         "mbAllowAutoActing mbCutscene mhTexture mUserData"},
        {GetMetaClassDescription<DialogItem::EnumPlaybackMode>(), "mVal Baseclass_EnumBase"},
        {GetMetaClassDescription<DialogExchange>(), "Baseclass_DialogBase mElems mBranchLink mEnterScript "
                                                    "mExitScript mDispTextProxy mExitTrigger mhChore "
                                                    "mhTexture mNotes"},
        {GetMetaClassDescription<DialogExchange::ExchangeElem>(), "mID mType"},
        {GetMetaClassDescription<DialogLine>(), "Baseclass_DialogBase mLangResProxy"},
        {GetMetaClassDescription<DialogText>(), "Baseclass_DialogBase mName mLangResProxy"},
        {GetMetaClassDescription<DialogResource>(),
         "miNextDialogID miNextBranchID miNextItemID miNextExchangeID miNextLineID miNextTextID "
         "miNextChoreID "
         "mDialogs mSoloItems mTexts mProjectID mResourcePath mTaskID"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cvtest::MemberNames(c.type), c.members) << c.type->GetTypeName();
    MetaMemberDescription* const kind = GetMetaClassDescription<DialogBase>()->mpFirstMember;
    EXPECT_NE(kind->mFlags & eMemberFlag_Enum, 0u);
    EXPECT_STREQ(kind->mpNextMember->GetMemberType()->mpTypeInfoName, "unsigned long");
    EXPECT_EQ(MetaClassDescription::FindByName("DialogResource"), GetMetaClassDescription<DialogResource>());
}

// Where each member lies in memory, in the order given.
template <class T> std::vector<const char*> Places(const T&, std::initializer_list<const void*> members) {
    std::vector<const char*> places;
    for (const void* member : members)
        places.push_back(static_cast<const char*>(member));
    return places;
}

// The elements and the resource declare their fields in the order their layouts give (which differs from
// the stored order: a dialog keeps its branch list before its name, an item its display text and playback
// mode after its flags).
TEST(DialogElements, FieldsAreDeclaredInLayoutOrder) {
    DialogWorld world;
    const DialogDialog dialog;
    const DialogBranch branch;
    const DialogItem item;
    const DialogExchange exchange;
    const DialogText text;
    const DialogResource resource;
    struct Case {
        const char* type;
        std::vector<const char*> places;
    };
    const Case cases[] = {
        {"DialogBase",
         Places(text, {&text.mDialogElemType, &text.mpRule, &text.mDependentVisBranch, &text.mpStyleGuideRefs,
                       &text.mbHasStyleGuides, &text.mUID, &text.mParentUID, &text.mpResource,
                       &text.mDescriptiveName, &text.mFlags, &text.mTaskID, &text.mhBackgroundChore})},
        {"DialogDialog", Places(dialog, {&dialog.mhBackgroundChore, &dialog.mBranches, &dialog.mName})},
        {"DialogBranch",
         Places(branch, {&branch.mhBackgroundChore, &branch.mName, &branch.mItems, &branch.mEnterItems,
                         &branch.mExitItems, &branch.mEnterItemID, &branch.mExitItemID, &branch.mEnterScript,
                         &branch.mExitScript, &branch.mPersistBGChore})},
        {"DialogItem",
         Places(item, {&item.mhBackgroundChore, &item.mExchanges, &item.mName, &item.mEnterScript,
                       &item.mExitScript, &item.mBranchLink, &item.mbSpoken,
                       &item.mbResetCurExchangeOnBranchReEntry, &item.mbFallbackModeOn,
                       &item.mbAllowAutoActing, &item.mbCutscene, &item.mFallbackInput, &item.mhTexture,
                       &item.mUserData, &item.mDispTextProxy, &item.mPlaybackMode, &item.mExitTrigger})},
        {"DialogExchange",
         Places(exchange,
                {&exchange.mhBackgroundChore, &exchange.mBranchLink, &exchange.mEnterScript,
                 &exchange.mExitScript, &exchange.mExitTrigger, &exchange.mhChore, &exchange.mhTexture,
                 &exchange.mDispTextProxy, &exchange.mStyleGuides, &exchange.mNotes, &exchange.mElems})},
        {"DialogText", Places(text, {&text.mhBackgroundChore, &text.mName, &text.mLangResProxy})},
        {"DialogResource",
         Places(resource, {&resource.mResDialogs,      &resource.mResBranches,   &resource.mResItems,
                           &resource.mResExchanges,    &resource.mResLines,      &resource.mResTexts,
                           &resource.miNextDialogID,   &resource.miNextBranchID, &resource.miNextItemID,
                           &resource.miNextExchangeID, &resource.miNextLineID,   &resource.miNextTextID,
                           &resource.miNextChoreID,    &resource.mName,          &resource.mTaskID,
                           &resource.mProjectID,       &resource.mResourcePath,  &resource.mDialogs,
                           &resource.mSoloItems,       &resource.mTexts})},
    };
    for (const Case& c : cases)
        for (size_t i = 1; i < c.places.size(); ++i)
            EXPECT_TRUE(std::less<const char*>()(c.places[i - 1], c.places[i])) << c.type << ": field " << i;
}

// The playback mode's value names, as text and back.
TEST(DialogElements, PlaybackModeNames) {
    DialogWorld world;
    MetaClassDescription* const type = GetMetaClassDescription<DialogItem::EnumPlaybackMode>();
    const char* const names[] = {"sequential_looping",
                                 "sequential_repeat_final",
                                 "sequential_die_off",
                                 "shuffle_repeat_all",
                                 "shuffle_repeat_final",
                                 "shuffle_die_off",
                                 "first_then_shuffle_repeat_remaining"};
    for (int value = 0; value < 7; ++value) {
        DialogItem::EnumPlaybackMode mode;
        mode.mVal = value;
        String text;
        EXPECT_EQ(RunMetaOperation(&mode, type, nullptr, eMetaOp_ToString, &text), eMetaOp_Succeed);
        EXPECT_EQ(text, names[value]);
        DialogItem::EnumPlaybackMode parsed;
        String name(names[value]);
        EXPECT_EQ(RunMetaOperation(&parsed, type, nullptr, eMetaOp_FromString, &name), eMetaOp_Succeed);
        EXPECT_EQ(parsed.mVal, value);
    }
}

// An empty rule is never stored, either way: the flag bit goes with it. Writing without references
// stores "no style guides" even when the field said otherwise.
TEST(DialogElements, EmptyRulesAndMissingStyleGuidesAreNotStored) {
    DialogWorld world;
    DialogLine line;
    line.GetRule();
    line.mbHasStyleGuides = true;
    EXPECT_EQ(line.mFlags.mFlags & 1u, 1u);
    DialogLine read;
    RoundTrip(line, read);
    EXPECT_EQ(line.mFlags.mFlags & 1u, 0u);
    EXPECT_FALSE(line.HasRule());
    EXPECT_FALSE(line.mbHasStyleGuides);
    EXPECT_FALSE(read.HasRule());
    EXPECT_EQ(read.GetStyleGuideRefs(), nullptr);
}

// A stream whose error flag is set fails the element's read, whatever the kind; bytes cut short fail the
// read of the whole object.
TEST(DialogElements, DamagedStreamsFailTheElement) {
    DialogWorld world;
    DialogItem item;
    FillBase(item, 1);
    item.mName = "cut";
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(item);
    for (const size_t keep : {bytes.size() / 2, bytes.size() - 3, size_t(20)}) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        DialogItem read;
        EXPECT_FALSE(cvtest::ReadDescribed(cut, read)) << keep;
    }
    DialogItem sItem;
    DialogExchange sExchange;
    DialogLine sLine;
    DialogText sText;
    DialogBranch sBranch;
    DialogDialog sDialog;
    DialogBase* const elements[] = {&sItem, &sExchange, &sLine, &sText, &sBranch, &sDialog};
    for (DialogBase* element : elements) {
        // Reading from the middle of an element: the error flag is set meanwhile.
        std::vector<uint8_t> body = bytes;
        MetaStream stream;
        ASSERT_TRUE(cvtest::OpenRead(stream, body));
        stream.SetError();
        EXPECT_EQ(RunMetaOperation(element->GetMetaObject(), element->GetMetaClassDescription(), nullptr,
                                   eMetaOp_Serialize, &stream),
                  eMetaOp_Fail)
            << element->GetMetaClassDescription()->GetTypeName();
        stream.Close();
    }
}

// Line texts through the proxy: refreshed when the database has the id, else the cached text stays;
// stripped of bracketed markup on request.
TEST(DialogElements, LineTexts) {
    DialogWorld world;
    DialogLine line;
    line.mLangResProxy = Proxy(1);
    EXPECT_EQ(line.GetText(false, false), "");
    EXPECT_EQ(line.GetText(true, false), "Hello [smiles] there");
    EXPECT_EQ(line.GetText(false, true), "Hello there");
    // The id no longer names a line of the database: the text read before stays.
    line.mLangResProxy.mLangID = 40;
    EXPECT_EQ(line.GetText(true, false), "Hello [smiles] there");
    EXPECT_EQ(line.GetText(true, true), "Hello there");
    // A copy carries the id; a line's display name is empty, a text's is its name.
    const DialogLine copy(line);
    EXPECT_EQ(copy.mLangResProxy.mLangID, 40);
    EXPECT_EQ(line.GetDisplayName(true), "");
    DialogText text(nullptr, "plaque");
    EXPECT_EQ(text.GetDisplayName(true), "plaque");
    EXPECT_EQ(text.GetDisplayName(false), "plaque");
    EXPECT_TRUE(text.GetDefaultProps().IsEmpty());
}

// Exchange queries over elements line 7, note 7, line 9; indices outside the lines answer null.
TEST(DialogElements, ExchangeElementsAndIndices) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogExchange> exchange;
    resource.CreateExchange(&exchange);
    resource.mResLines[7] = new DialogLine(&resource);
    resource.mResLines[9] = new DialogLine(&resource);
    exchange->mElems.PushBack({7, 1});
    exchange->mElems.PushBack({7, 2});
    exchange->mElems.PushBack({9, 1});
    EXPECT_TRUE(exchange->HasLine(7));
    EXPECT_FALSE(exchange->HasLine(8));
    DArray<int> ids;
    ids.PushBack(100);
    ids.PushBack(101);
    exchange->GetElemIDsOfType(2, ids);
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(exchange->GetNumLines(), 2);
    EXPECT_EQ(exchange->GetLine(1).get(), resource.mResLines[9].get());
    for (const int index : {-1, 2, 1000})
        EXPECT_EQ(exchange->GetLine(index).get(), nullptr) << index;
    // A line id the resource lacks answers null too.
    exchange->mElems.PushBack({55, 1});
    EXPECT_EQ(exchange->GetLine(2).get(), nullptr);
    exchange->SetChildParentIDs();
}

// Removing an exchange's children takes its lines out of the resource last first, then empties the
// elements and the notes; the notes' ids never reach the lines.
TEST(DialogElements, ExchangeRemovesItsLinesLastFirst) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogExchange> exchange;
    resource.CreateExchange(&exchange);
    for (const int id : {3, 4, 5, 6})
        resource.mResLines[id] = new DialogLine(&resource);
    exchange->mElems.PushBack({3, 2});
    exchange->mElems.PushBack({5, 1});
    exchange->mElems.PushBack({4, 2});
    exchange->mElems.PushBack({6, 1});
    exchange->mNotes.AddNote();
    exchange->RemoveChildren();
    EXPECT_EQ(exchange->mElems.GetSize(), 0);
    EXPECT_TRUE(exchange->mNotes.mNotes.empty());
    EXPECT_EQ(resource.mResLines.size(), 2u);
    EXPECT_NE(resource.GetLine(3).get(), nullptr);
    EXPECT_NE(resource.GetLine(4).get(), nullptr);
    EXPECT_EQ(resource.GetLine(5).get(), nullptr);
}

// An exchange's display name: its display text, else its first line's text, else empty; an empty
// resolved display text counts as empty. Availability follows the rule.
TEST(DialogElements, ExchangeDisplayNameAndAvailability) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogItem> item;
    resource.CreateItem(&item);
    Ptr<DialogExchange> exchange = dialogtest::AddExchange(resource, *item, {2, 1});
    EXPECT_EQ(exchange->GetDisplayName(true), "Goodbye");
    exchange->mDispTextProxy = Proxy(3);
    EXPECT_EQ(exchange->GetDisplayName(true), "Goodbye");
    exchange->mDispTextProxy = Proxy(1);
    EXPECT_EQ(exchange->GetDisplayName(true), "Hello [smiles] there");
    Ptr<DialogExchange> notesOnly = dialogtest::AddExchange(resource, *item, {});
    notesOnly->mElems.PushBack({1, 2});
    EXPECT_EQ(notesOnly->GetDisplayName(true), "");

    EXPECT_TRUE(exchange->IsAvailable());
    const Handle<PropertySet> state = logictest::LogicWorld::AddSet("state.prop");
    dialogtest::GiveRule(*exchange);
    exchange->mpRule->SetTargetProps(state);
    EXPECT_FALSE(exchange->IsAvailable());
    state.GetObject()->SetKeyValue(Symbol("visited"), int32_t(1));
    EXPECT_TRUE(exchange->IsAvailable());
}

// An item's display name by the rules of default names.
TEST(DialogElements, ItemDisplayNames) {
    DialogWorld world;
    DialogResource resource;
    struct Case {
        const char* name;
        int32_t dispText; // -1: none
        bool withExchange;
        const char* expected;
    };
    const Case cases[] = {
        {"Ask the guard", 2, true, "Ask the guard"}, // not a default name
        {"item 3", 2, true, "Goodbye"},              // default name: the display text
        {"ITEM 9", 2, false, "Goodbye"},             // in any letter case
        {"item 0", 2, true, "item 0"},               // 0 does not make a default name
        {"item 4", 3, true, "Hello [smiles] there"}, // empty display text: the first line's text
        {"item 4", -1, false, "item 4"},             // nothing else: the name
        {"", -1, false, ""},
    };
    for (const Case& c : cases) {
        Ptr<DialogItem> item;
        resource.CreateItem(&item, String(c.name));
        if (c.dispText >= 0)
            item->mDispTextProxy = Proxy(c.dispText);
        if (c.withExchange)
            dialogtest::AddExchange(resource, *item, {1, 2});
        EXPECT_EQ(item->GetDisplayName(true), c.expected) << c.name;
    }
}

// Item indices outside the list and ids the resource lacks answer null; the copy of an item brings new
// exchanges and lines with equal contents.
TEST(DialogElements, ItemIndicesAndCopies) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogItem> item;
    resource.CreateItem(&item, String("ask"));
    item->mUID = 21;
    dialogtest::AddExchange(resource, *item, {1, 2});
    item->mExchanges.PushBack(99);
    EXPECT_NE(item->GetExchange(0).get(), nullptr);
    for (const int index : {-1, 1, 2, 50})
        EXPECT_EQ(item->GetExchange(index).get(), nullptr) << index;
    EXPECT_TRUE(item->ContainsExchange(99));

    Ptr<DialogItem> copy;
    const int copyID = resource.AddItemCopy(*item, &copy);
    EXPECT_EQ(copyID, 2);
    EXPECT_EQ(copy->mName, "ask");
    EXPECT_EQ(copy->mUID, 0u);
    ASSERT_EQ(copy->mExchanges.GetSize(), 1); // the missing exchange is not copied
    EXPECT_NE(copy->mExchanges[0], item->mExchanges[0]);
    Ptr<DialogExchange> copied = copy->GetExchange(0);
    ASSERT_NE(copied.get(), nullptr);
    ASSERT_EQ(copied->GetNumLines(), 2);
    EXPECT_EQ(copied->GetLine(0)->mLangResProxy.mLangID, 1);
    EXPECT_EQ(copied->GetLine(1)->mLangResProxy.mLangID, 2);
    EXPECT_NE(copied->GetLine(0).get(), item->GetExchange(0)->GetLine(0).get());
    EXPECT_EQ(resource.mResLines.size(), 4u);
}

// CopyFrom takes the kind, rule, chore and dependent branch, and leaves the target's own ids, name,
// task id and style guides.
TEST(DialogElements, CopyFromKeepsTheTargetsOwnFields) {
    DialogWorld world;
    DialogLine source;
    FillBase(source, 1);
    DialogLine target;
    target.mUID = 5;
    target.mDescriptiveName = "mine";
    target.mTaskID = 9;
    target.CopyFrom(source);
    EXPECT_EQ(target.mUID, 5u);
    EXPECT_EQ(target.mDescriptiveName, "mine");
    EXPECT_EQ(target.mTaskID, 9u);
    EXPECT_EQ(target.GetStyleGuideRefs(), nullptr);
    ASSERT_TRUE(target.HasRule());
    EXPECT_EQ(target.mpRule->mConditions.mItems.size(), 1u);
    EXPECT_NE(target.mpRule.get(), source.mpRule.get());
    EXPECT_EQ(target.mhBackgroundChore.GetObjectName(), "ambience.chore");
    EXPECT_EQ(target.mDependentVisBranch, "Hub");
}

// The background chore: the element's own; else, asked to inherit, the parent's own only.
TEST(DialogElements, BackgroundChoreInheritsFromTheParentOnly) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogBranch> branch;
    resource.CreateBranch(&branch, String("b"));
    branch->mUID = 30;
    Ptr<DialogItem> item;
    branch->mItems.PushBack(resource.CreateItem(&item));
    item->mUID = 31;
    Ptr<DialogExchange> exchange = dialogtest::AddExchange(resource, *item, {1});
    exchange->mUID = 32;
    branch->SetChildParentIDs();
    EXPECT_EQ(exchange->mParentUID, 31);
    EXPECT_EQ(exchange->GetLine(0)->mParentUID, 32);

    branch->mhBackgroundChore = DialogWorld::AddChore("branch.chore");
    EXPECT_EQ(item->GetBackgroundChore(true).GetObjectName(), "branch.chore");
    EXPECT_TRUE(item->GetBackgroundChore(false).IsEmpty());
    // The grandparent's chore is never taken.
    EXPECT_TRUE(exchange->GetBackgroundChore(true).IsEmpty());
    item->mhBackgroundChore = DialogWorld::AddChore("item.chore");
    EXPECT_EQ(exchange->GetBackgroundChore(true).GetObjectName(), "item.chore");
    // A chore that cannot be had counts as none.
    exchange->mhBackgroundChore = Handle<Chore>(String("missing.chore"));
    EXPECT_EQ(exchange->GetBackgroundChore(true).GetObjectName(), "item.chore");
}

// The dependent branch: found by name ignoring case; only its available non-fallback choices count;
// a missing branch or resource fails closed; branches depending on each other end without a crash.
TEST(DialogElements, DependentBranchVisibility) {
    DialogWorld world;
    DialogResource resource;
    Ptr<DialogBranch> hub;
    resource.CreateBranch(&hub, String("Hub"));
    Ptr<DialogItem> fallback;
    hub->mItems.PushBack(resource.CreateItem(&fallback));
    fallback->mbFallbackModeOn = true;
    Ptr<DialogItem> element;
    resource.CreateItem(&element);

    struct Case {
        const char* branch;
        bool expected;
    };
    element->mDependentVisBranch = "";
    EXPECT_TRUE(element->TestDependentVisBranch());
    for (const Case& c : {Case{"hub", false}, Case{"nowhere", false}}) {
        element->mDependentVisBranch = c.branch;
        EXPECT_EQ(element->TestDependentVisBranch(), c.expected) << c.branch;
    }
    Ptr<DialogItem> choice;
    hub->mEnterItems.PushBack(resource.CreateItem(&choice));
    element->mDependentVisBranch = "HUB";
    EXPECT_FALSE(element->TestDependentVisBranch()); // enter items do not count
    hub->mItems.PushBack(hub->mEnterItems[0]);
    EXPECT_TRUE(element->TestDependentVisBranch());

    DialogItem orphan;
    orphan.mDependentVisBranch = "hub";
    EXPECT_FALSE(orphan.TestDependentVisBranch());

    // Two branches whose only choices depend on each other.
    Ptr<DialogBranch> a;
    Ptr<DialogBranch> b;
    resource.CreateBranch(&a, String("A"));
    resource.CreateBranch(&b, String("B"));
    Ptr<DialogItem> inA;
    Ptr<DialogItem> inB;
    a->mItems.PushBack(resource.CreateItem(&inA));
    b->mItems.PushBack(resource.CreateItem(&inB));
    inA->mDependentVisBranch = "B";
    inB->mDependentVisBranch = "A";
    EXPECT_FALSE(inA->TestDependentVisBranch());
}

// Branches of a file may depend on themselves or on each other: every choice of "Loop" depends on "Loop"
// itself, and every choice of "Chain 0".."Chain 11" on the next branch. The test answers at once (each
// branch is worked out once per test, and one met again while its own test runs fails closed) instead of
// walking every path of choices, which is exponential in their number.
TEST(DialogElements, DependentBranchLoopsAndChainsAnswerAtOnce) {
    DialogWorld world;
    DialogResource resource;
    constexpr int kChoices = 8;
    constexpr int kChainLength = 12;
    Ptr<DialogBranch> loop;
    resource.CreateBranch(&loop, String("Loop"));
    for (int i = 0; i < kChoices; ++i) {
        Ptr<DialogItem> choice;
        loop->mItems.PushBack(resource.CreateItem(&choice));
        choice->mDependentVisBranch = "loop";
    }
    for (int b = 0; b < kChainLength; ++b) {
        Ptr<DialogBranch> link;
        resource.CreateBranch(&link, String(("Chain " + std::to_string(b)).c_str()));
        for (int i = 0; i < kChoices; ++i) {
            Ptr<DialogItem> choice;
            link->mItems.PushBack(resource.CreateItem(&choice));
            if (b + 1 < kChainLength)
                choice->mDependentVisBranch = ("Chain " + std::to_string(b + 1)).c_str();
            else
                choice->mbFallbackModeOn = true; // the chain's end shows nothing
        }
    }
    Ptr<DialogItem> asker;
    resource.CreateItem(&asker);
    struct Case {
        const char* branch;
        bool visible;
    };
    for (const Case& c : {Case{"Loop", false}, Case{"Chain 0", false}}) {
        asker->mDependentVisBranch = c.branch;
        EXPECT_EQ(asker->TestDependentVisBranch(), c.visible) << c.branch;
    }
    // A choice that needs nothing shows the loop, whatever its neighbours depend on; once the chain's
    // end shows a choice, so does the whole chain.
    Ptr<DialogItem> plain;
    loop->mItems.PushBack(resource.CreateItem(&plain));
    for (const auto& [id, branch] : resource.mResBranches)
        if (branch->mName == ("Chain " + std::to_string(kChainLength - 1)).c_str())
            resource.GetItem(branch->mItems[0])->mbFallbackModeOn = false;
    for (const Case& c : {Case{"Loop", true}, Case{"Chain 0", true}}) {
        asker->mDependentVisBranch = c.branch;
        EXPECT_EQ(asker->TestDependentVisBranch(), c.visible) << c.branch;
    }
}

// A rule's name after a read: the resource's name and the display name; an empty rule's is empty.
TEST(DialogElements, RuleNames) {
    DialogWorld world;
    DialogResource resource;
    resource.mName = "guard.dlg";
    Ptr<DialogText> text;
    resource.CreateText(&text, String("plaque"));
    text->GetRule();
    text->UpdateRuleName();
    EXPECT_EQ(text->mpRule->mName, "");
    dialogtest::GiveRule(*text);
    text->UpdateRuleName();
    EXPECT_EQ(text->mpRule->mName, "guard.dlg:plaque");
    EXPECT_EQ(text->mpRule->mFlags.mFlags & 4u, 4u);
}

// The default property sets: each kind finds its own once registered; items' state defaults; a second
// registration keeps what the sets hold.
TEST(DialogElements, DefaultPropertySets) {
    DialogWorld world;
    DialogItem item;
    EXPECT_TRUE(item.GetDefaultProps().IsEmpty());
    RegisterDialogElementDefaults();
    DialogDialog dialog;
    DialogBranch branch;
    DialogExchange exchange;
    DialogLine line;
    EXPECT_TRUE(dialog.GetDefaultProps().GetObjectName().EqualsIgnoreCase("Default_Dialog_Dialog.prop"));
    EXPECT_TRUE(branch.GetDefaultProps().GetObjectName().EqualsIgnoreCase("Default_Dialog_Branch.prop"));
    EXPECT_TRUE(exchange.GetDefaultProps().GetObjectName().EqualsIgnoreCase("Default_Dialog_Exchange.prop"));
    EXPECT_TRUE(line.GetDefaultProps().GetObjectName().EqualsIgnoreCase("Default_Dialog_Line.prop"));
    PropertySet* const props = item.GetDefaultProps().GetObject();
    ASSERT_NE(props, nullptr);
    bool visible = false;
    int32_t index = -1;
    bool visited = true;
    EXPECT_TRUE(props->GetKeyValue(Symbol("dlg visible"), visible));
    EXPECT_TRUE(visible);
    EXPECT_TRUE(props->GetKeyValue(Symbol("dlg current exchange index"), index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(props->GetKeyValue(Symbol("dlg visited"), visited));
    EXPECT_FALSE(visited);
    EXPECT_NE(props->GetKeyValuePtr<DCArray<ULong32>>(Symbol("dlg used exchange IDs")), nullptr);
    props->SetKeyValue(Symbol("dlg visible"), false);
    RegisterDialogElementDefaults();
    EXPECT_TRUE(props->GetKeyValue(Symbol("dlg visible"), visible));
    EXPECT_FALSE(visible);
}

} // namespace
