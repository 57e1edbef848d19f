// The legacy dialog resource: lookups by name, id, position and unique id, removal cascades that leave
// no dangling ids, the consistency pass, id allocation, deep copies, the ".dlg" stream both ways and
// damaged streams that fail without a crash.
#include "app/GameEngine.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogIdLists.h"
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Console.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

using dialogtest::DialogWorld;

// Two dialogs "Intro" (uid 100; branches "start" and "hub", each with one choice of two lines) and
// "Outro" (uid 200; its "START" branch), a solo item "bark" and a text "plaque".
struct SmallResource {
    DialogResource resource;
    Ptr<DialogDialog> intro;
    Ptr<DialogDialog> outro;
    Ptr<DialogBranch> hub;
    Ptr<DialogItem> solo;

    SmallResource() {
        resource.mName = "small.dlg";
        intro = resource.NewDialog();
        intro->mName = "Intro";
        intro->mUID = 100;
        intro->GetBranch(0)->mName = "start";
        const int hubID = resource.CreateBranch(&hub, String("hub"));
        intro->mBranches.PushBack(hubID);
        hub->mUID = 102;
        outro = resource.NewDialog();
        outro->mName = "Outro";
        outro->mUID = 200;
        uint32_t uid = 300;
        for (Ptr<DialogBranch> branch : {intro->GetBranch(0), hub}) {
            Ptr<DialogItem> item;
            branch->mItems.PushBack(resource.CreateItem(&item, String("choice")));
            item->mUID = uid++;
            dialogtest::AddExchange(resource, *item, {1, 2})->mUID = uid++;
        }
        solo = resource.NewSoloItem();
        solo->mName = "bark";
        solo->mUID = 400;
        dialogtest::AddExchange(resource, *solo, {2});
        resource.NewText()->mName = "plaque";
        resource.SetChildParentIDs();
    }
};

// Every lookup answers; names ignore case; a dialog stored but not listed is not found by name.
TEST(DialogResource, LookupsByNameIdPositionAndUid) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    EXPECT_EQ(r.FindDialog(String("intro")).get(), s.intro.get());
    EXPECT_EQ(r.FindDialog(String("OUTRO")).get(), s.outro.get());
    EXPECT_EQ(r.FindDialog(String("missing")).get(), nullptr);
    EXPECT_EQ(r.FindSoloItem(String("Bark"), false).get(), s.solo.get());
    EXPECT_EQ(r.FindSoloItem(String("choice"), false).get(), nullptr); // branch items are not solo
    EXPECT_EQ(r.FindTextByName(String("PLAQUE")).get(), r.GetTextAt(0).get());
    EXPECT_EQ(r.GetDialogAt(1).get(), s.outro.get());
    EXPECT_EQ(r.GetSoloItemAt(0).get(), s.solo.get());
    EXPECT_EQ(r.FindDialogByUID(200).get(), s.outro.get());
    EXPECT_EQ(r.FindElementByUID(102), s.hub.get());
    EXPECT_EQ(r.FindElementByUID(999), nullptr);
    EXPECT_EQ(r.GetDialogID(s.outro.get()), 2);
    EXPECT_EQ(s.outro->GetResourceID(), 2);
    EXPECT_EQ(s.hub->GetResourceID(), 2); // the first dialog's start branch took 1
    EXPECT_EQ(s.intro->GetStartBranch().get(), s.intro->GetBranch(0).get());
    EXPECT_EQ(s.outro->GetStartBranch()->mName, "START");
    EXPECT_EQ(s.intro->FindBranch(String("HUB")).get(), s.hub.get());
    // Parent uids down the tree.
    EXPECT_EQ(s.hub->mParentUID, 100);
    EXPECT_EQ(s.hub->GetItem(0)->mParentUID, 102);
    EXPECT_EQ(s.hub->GetItem(0)->GetExchange(0)->mParentUID, int32_t(s.hub->GetItem(0)->mUID));
    // Out-of-range positions answer null.
    for (const int index : {-1, 2, 100}) {
        EXPECT_EQ(r.GetDialogAt(index).get(), nullptr) << index;
        EXPECT_EQ(s.intro->GetBranch(index).get(), nullptr) << index;
        EXPECT_EQ(s.hub->GetItem(index).get(), nullptr) << index;
        EXPECT_EQ(s.hub->GetEnterItem(index).get(), nullptr) << index;
        EXPECT_EQ(s.hub->GetExitItem(index).get(), nullptr) << index;
    }
    // Stored but not listed: no longer found by name.
    r.mDialogs = DArray<int>();
    r.mDialogs.PushBack(1);
    EXPECT_EQ(r.FindDialog(String("Outro")).get(), nullptr);
}

// Removing a branch removes its items, their exchanges and lines, and no list names a removed id.
TEST(DialogResource, RemovingABranchLeavesNoDanglingIds) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    const int hubID = s.hub->GetResourceID();
    const size_t items = r.mResItems.size(), exchanges = r.mResExchanges.size(), lines = r.mResLines.size();
    s.intro->mBranches = DArray<int>();
    s.intro->mBranches.PushBack(1);
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    r.RemoveResBranch(hubID);
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 0u);
    EXPECT_EQ(r.GetBranch(hubID).get(), nullptr);
    EXPECT_EQ(r.mResItems.size(), items - 1);
    EXPECT_EQ(r.mResExchanges.size(), exchanges - 1);
    EXPECT_EQ(r.mResLines.size(), lines - 2);
    for (const auto& [id, branch] : r.mResBranches)
        for (const int item : branch->mItems)
            EXPECT_NE(r.GetItem(item).get(), nullptr);
    for (const auto& [id, item] : r.mResItems)
        for (const int exchange : item->mExchanges)
            EXPECT_NE(r.GetExchange(exchange).get(), nullptr);
    // Removing the solo item also takes it off the solo list.
    r.RemoveResItem(r.GetItemID(s.solo.get()));
    EXPECT_EQ(r.mSoloItems.GetSize(), 0);
}

// The consistency pass, case by case: what stays, and how many console lines it writes.
TEST(DialogResource, ConsistencyCases) {
    DialogWorld world;
    struct Case {
        const char* what;
        void (*damage)(SmallResource&);
        size_t dialogs, branches, items, exchanges, lines, texts;
    };
    const Case cases[] = {
        {"whole", [](SmallResource&) {}, 2, 3, 3, 3, 5, 1},
        // A dialog that the list does not name goes with its whole tree.
        {"orphaned dialog",
         [](SmallResource& s) {
             s.resource.mDialogs = DArray<int>();
             s.resource.mDialogs.PushBack(2);
         },
         1, 1, 1, 1, 1, 1},
        // Elements nothing names: a branch, an item, an exchange, a line, a text.
        {"orphans of each kind",
         [](SmallResource& s) {
             DialogResource& r = s.resource;
             r.CreateBranch();
             r.CreateItem();
             r.CreateExchange();
             r.CreateLine();
             r.CreateText();
         },
         2, 3, 3, 3, 5, 1},
        // A child id no map holds stays listed and is passed over.
        {"missing child id",
         [](SmallResource& s) {
             s.intro->mBranches.PushBack(77);
             s.hub->mItems.PushBack(78);
             s.resource.mSoloItems.PushBack(79);
         },
         2, 3, 3, 3, 5, 1},
        // The same item listed twice, and shared by a branch of the dropped dialog: the item goes once
        // with that branch, and the branch that keeps listing it passes over the id.
        {"duplicate child",
         [](SmallResource& s) {
             const int item = s.hub->mItems[0];
             s.hub->mItems.PushBack(item);
             s.outro->GetBranch(0)->mItems.PushBack(item);
             s.outro->GetBranch(0)->mItems.PushBack(item);
             s.resource.mDialogs = DArray<int>();
             s.resource.mDialogs.PushBack(1);
         },
         1, 2, 2, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SmallResource s;
        c.damage(s);
        s.resource.RemoveUnreferenced();
        DialogResource& r = s.resource;
        EXPECT_EQ(r.mResDialogs.size(), c.dialogs) << c.what;
        EXPECT_EQ(r.mResBranches.size(), c.branches) << c.what;
        EXPECT_EQ(r.mResItems.size(), c.items) << c.what;
        EXPECT_EQ(r.mResExchanges.size(), c.exchanges) << c.what;
        EXPECT_EQ(r.mResLines.size(), c.lines) << c.what;
        EXPECT_EQ(r.mResTexts.size(), c.texts) << c.what;
        // Every walk passes over what is missing.
        r.SetChildParentIDs();
        EXPECT_EQ(r.FindSoloItem(String("nothing"), true).get(), nullptr) << c.what;
        for (const auto& [id, dialog] : r.mResDialogs)
            dialog->FindBranch(String("x"));
    }
    // Removing a branch whose item another branch still lists removes the item once; the other branch
    // passes over the id.
    SmallResource shared;
    const int item = shared.hub->mItems[0];
    shared.outro->GetBranch(0)->mItems.PushBack(item);
    shared.intro->RemoveChildren();
    EXPECT_EQ(shared.outro->GetBranch(0)->GetItem(1).get(), nullptr);
}

// A removal reports an id that the resource still names in more than one place, and only then: a child
// its one parent still lists, or a dialog listed once, is no such case.
TEST(DialogResource, RemovalsReportIdsNamedInSeveralPlaces) {
    DialogWorld world;
    struct Case {
        const char* what;
        void (*act)(SmallResource&);
        uint32_t errors;
    };
    const Case cases[] = {
        {"branch its dialog still lists",
         [](SmallResource& s) { s.resource.RemoveResBranch(s.hub->GetResourceID()); }, 0},
        {"branch listed by two dialogs",
         [](SmallResource& s) {
             s.outro->mBranches.PushBack(s.hub->GetResourceID());
             s.resource.RemoveResBranch(s.hub->GetResourceID());
         },
         1},
        {"dialog listed once", [](SmallResource& s) { s.resource.RemoveResDialog(s.intro->GetResourceID()); },
         0},
        {"dialog listed twice",
         [](SmallResource& s) {
             s.resource.mDialogs.PushBack(s.intro->GetResourceID());
             s.resource.RemoveResDialog(s.intro->GetResourceID());
         },
         1},
        {"text listed twice",
         [](SmallResource& s) {
             s.resource.mTexts.PushBack(s.resource.mTexts[0]);
             s.resource.RemoveResText(s.resource.mTexts[0]);
         },
         1},
        {"solo item listed once", [](SmallResource& s) { s.resource.RemoveResItem(s.solo->GetResourceID()); },
         0},
        {"line named by two exchanges",
         [](SmallResource& s) {
             const int line = s.hub->GetItem(0)->GetExchange(0)->mElems[0].mID;
             s.solo->GetExchange(0)->AddLineElem(line);
             s.resource.RemoveResLine(line);
         },
         1},
    };
    for (const Case& c : cases) {
        SmallResource s;
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        c.act(s);
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), c.errors) << c.what;
    }
    SmallResource twice;
    const int intro = twice.intro->GetResourceID();
    twice.resource.mDialogs.PushBack(intro);
    twice.resource.RemoveResDialog(intro);
    EXPECT_FALSE(dialog_ids::Contains(twice.resource.mDialogs, intro));
}

// Long lists, as a damaged file can make them, come out of the pass whole: a branch nothing lists goes
// with every id it names, and an item that a removed dialog's branch lists leaves every place of the solo
// list that named it, the other solo items keeping their order.
TEST(DialogResource, LongListsComeOutOfThePassWhole) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    Ptr<DialogBranch> loose;
    const int looseID = r.CreateBranch(&loose, String("loose"));
    for (int i = 0; i < 5000; ++i)
        loose->mItems.PushBack(9000 + i);
    Ptr<DialogItem> shared;
    const int sharedID = r.CreateItem(&shared, String("shared"));
    s.outro->GetBranch(0)->mItems.PushBack(sharedID);
    const int bark = s.solo->GetResourceID();
    r.mSoloItems = DArray<int>();
    for (int i = 0; i < 3000; ++i)
        r.mSoloItems.PushBack(i % 3 == 1 ? bark : sharedID);
    r.mDialogs = DArray<int>();
    r.mDialogs.PushBack(s.intro->GetResourceID());
    r.RemoveUnreferenced();
    EXPECT_EQ(r.GetBranch(looseID).get(), nullptr);
    EXPECT_EQ(r.GetItem(sharedID).get(), nullptr);
    EXPECT_EQ(r.mResDialogs.size(), 1u);
    EXPECT_EQ(r.mResBranches.size(), 2u);
    ASSERT_EQ(r.mSoloItems.GetSize(), 1000);
    EXPECT_EQ(std::count(r.mSoloItems.begin(), r.mSoloItems.end(), bark), 1000);
    EXPECT_EQ(r.mResItems.size(), 3u);
}

// Children that removed parents share with parents that stay, or with the solo list, as a damaged file
// can make them by the hundred thousand, come out of the pass in one go and are reported as a removal
// alone reports them: lines of a dropped exchange go although exchanges that stay list them (the one a
// second exchange lists too is named in several places), and solo items that a dropped dialog's branch
// lists leave the solo list, the other solo item keeping its places.
TEST(DialogResource, ChildrenSharedByTheThousandLeaveThePassInOneGo) {
    DialogWorld world;
    constexpr int kShared = 100000;
    DialogResource r;
    r.mName = "shared.dlg";
    const Ptr<DialogDialog> kept = r.NewDialog();
    Ptr<DialogItem> choice;
    kept->GetBranch(0)->mItems.PushBack(r.CreateItem(&choice, String("choice")));
    Ptr<DialogExchange> keptLines;
    Ptr<DialogExchange> keptFirst;
    Ptr<DialogExchange> dropped;
    choice->mExchanges.PushBack(r.CreateExchange(&keptLines));
    choice->mExchanges.PushBack(r.CreateExchange(&keptFirst));
    r.CreateExchange(&dropped);
    for (int i = 0; i < kShared; ++i) {
        const int line = r.CreateLine();
        keptLines->AddLineElem(line);
        dropped->AddLineElem(line);
        if (i == 0)
            keptFirst->AddLineElem(line);
    }
    const Ptr<DialogItem> bark = r.NewSoloItem();
    const int barkID = bark->GetResourceID();
    Ptr<DialogDialog> unlisted;
    r.CreateDialog(&unlisted);
    DArray<int>& unlistedItems = unlisted->GetBranch(0)->mItems;
    for (int i = 0; i < kShared; ++i) {
        const int item = r.CreateItem();
        unlistedItems.PushBack(item);
        r.mSoloItems.PushBack(item);
        if (i % 2 == 0)
            r.mSoloItems.PushBack(barkID);
    }
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    r.RemoveUnreferenced();
    // The dropped dialog, the dropped exchange, and the first line, which two exchanges that stay list.
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 3u);
    EXPECT_TRUE(r.mResLines.empty());
    EXPECT_EQ(r.mResExchanges.size(), 2u);
    EXPECT_EQ(r.mResDialogs.size(), 1u);
    EXPECT_EQ(r.mResBranches.size(), 1u);
    EXPECT_EQ(r.mResItems.size(), 2u);
    // Its own place and the 50,000 between the others.
    ASSERT_EQ(r.mSoloItems.GetSize(), 50001);
    EXPECT_EQ(std::count(r.mSoloItems.begin(), r.mSoloItems.end(), barkID), 50001);
    EXPECT_EQ(r.GetItem(barkID).get(), bark.get());
}

// Ids: a new resource answers 1 twice until an element is stored; the counter wraps from 2147483647 to 1;
// chore numbers advance first.
TEST(DialogResource, IdAllocation) {
    DialogWorld world;
    DialogResource r;
    EXPECT_EQ(r.NextItemID(), 1);
    EXPECT_EQ(r.NextItemID(), 1);
    r.CreateItem();
    EXPECT_EQ(r.NextItemID(), 2);
    r.miNextTextID = 2147483647;
    r.mResTexts[2147483647] = new DialogText(&r);
    EXPECT_EQ(r.NextTextID(), 1);
    EXPECT_EQ(r.miNextTextID, 1);
    EXPECT_EQ(r.NextChoreID(), 2);
    EXPECT_EQ(r.NextChoreID(), 3);
    r.miNextChoreID = 2147483647;
    EXPECT_EQ(r.NextChoreID(), 1);
    // A dialog comes with its start branch; default names take the first free number, case ignored.
    Ptr<DialogDialog> first = r.NewDialog();
    EXPECT_EQ(first->mName, "dialog 1");
    ASSERT_EQ(first->mBranches.GetSize(), 1);
    EXPECT_EQ(first->GetBranch(0)->mName, "START");
    first->mName = "DIALOG 1";
    r.NewDialog();
    EXPECT_EQ(r.NewDialog()->mName, "dialog 3");
    EXPECT_EQ(r.NewSoloItem()->mName, "item 1");
    EXPECT_EQ(r.NewText()->mName, "text 1");
}

// A dialog copied deeply: new ids everywhere, equal names and lines.
TEST(DialogResource, DeepCopies) {
    DialogWorld world;
    SmallResource s;
    DialogResource target;
    Ptr<DialogDialog> copy;
    EXPECT_EQ(target.AddDialogCopy(*s.intro, &copy), 1);
    ASSERT_EQ(copy->mBranches.GetSize(), 2);
    EXPECT_EQ(copy->mName, "Intro");
    EXPECT_EQ(copy->GetBranch(1)->mName, "hub");
    EXPECT_EQ(target.mResItems.size(), 2u);
    EXPECT_EQ(target.mResLines.size(), 4u);
    Ptr<DialogLine> line = copy->GetBranch(1)->GetItem(0)->GetExchange(0)->GetLine(1);
    ASSERT_NE(line.get(), nullptr);
    EXPECT_EQ(line->mLangResProxy.mLangID, 2);
    EXPECT_EQ(line->mpResource, &target);
    EXPECT_EQ(s.resource.mResLines.size(), 5u);
}

// Written and read back, a resource keeps its lists, counters, elements and parents; a line loses its
// rule's conditions on the way out; the file's name becomes the resource's.
TEST(DialogResource, StreamRoundTrip) {
    DialogWorld world;
    SmallResource s;
    s.resource.miNextChoreID = 12;
    s.resource.mProjectID = 5;
    s.resource.mResourcePath = "dialogs";
    Ptr<DialogLine> ruled = s.hub->GetItem(0)->GetExchange(0)->GetLine(0);
    dialogtest::GiveRule(*ruled);
    dialogtest::GiveRule(*s.hub);
    s.hub->mEnterItemID = 0;
    s.resource.CreateItem(); // an orphan, dropped by the write
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(s.resource);
    EXPECT_FALSE(ruled->HasRule());
    EXPECT_EQ(s.resource.mResItems.size(), 3u);

    DialogResource read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.mName, "test.bin");
    EXPECT_EQ(read.miNextChoreID, 12);
    EXPECT_EQ(read.mProjectID, 5);
    EXPECT_EQ(read.mResourcePath, "dialogs");
    EXPECT_EQ(read.mResDialogs.size(), 2u);
    EXPECT_EQ(read.mResBranches.size(), 3u);
    EXPECT_EQ(read.mResItems.size(), 3u);
    EXPECT_EQ(read.mResLines.size(), 5u);
    Ptr<DialogDialog> intro = read.FindDialog(String("Intro"));
    ASSERT_NE(intro.get(), nullptr);
    Ptr<DialogBranch> hub = intro->FindBranch(String("hub"));
    ASSERT_NE(hub.get(), nullptr);
    EXPECT_EQ(hub->mParentUID, 100);
    EXPECT_EQ(hub->GetItem(0)->mParentUID, 102);
    ASSERT_TRUE(hub->HasRule());
    EXPECT_EQ(hub->mpRule->mName, "test.bin:hub");
    EXPECT_FALSE(hub->GetItem(0)->GetExchange(0)->GetLine(0)->HasRule());
    EXPECT_EQ(hub->GetItem(0)->GetExchange(0)->GetLine(1)->mLangResProxy.mLangID, 2);
    EXPECT_EQ(read.FindSoloItem(String("bark"), false)->mpResource, &read);
}

// A small file can list one child many times at every level: a dialog naming its branch 200 times, the
// branch its item, the item its exchange and the exchange its line. Linking the parents after the read
// visits each element once instead of every path down the tree (200^4 of them, each walking the
// exchange's line list again).
TEST(DialogResource, ChildrenListedManyTimesAreLinkedOnce) {
    DialogWorld world;
    constexpr int kTimes = 200;
    DialogResource resource;
    Ptr<DialogDialog> dialog = resource.NewDialog();
    dialog->mUID = 10;
    Ptr<DialogBranch> branch = dialog->GetBranch(0);
    branch->mUID = 20;
    Ptr<DialogItem> item;
    const int itemID = resource.CreateItem(&item, String("again"));
    item->mUID = 30;
    Ptr<DialogExchange> exchange;
    const int exchangeID = resource.CreateExchange(&exchange);
    exchange->mUID = 40;
    Ptr<DialogLine> line;
    const int lineID = resource.CreateLine(&line);
    line->mUID = 50;
    const int branchID = dialog->mBranches[0];
    for (int i = 0; i < kTimes; ++i) {
        if (i > 0)
            dialog->mBranches.PushBack(branchID);
        branch->mItems.PushBack(itemID);
        item->mExchanges.PushBack(exchangeID);
        exchange->AddLineElem(lineID);
    }
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(resource);

    DialogResource read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    // The last place of every list, level by level, and the parent uid each records.
    Ptr<DialogDialog> readDialog = read.GetDialogAt(0);
    Ptr<DialogBranch> readBranch = readDialog ? readDialog->GetBranch(kTimes - 1) : nullptr;
    Ptr<DialogItem> readItem = readBranch ? readBranch->GetItem(kTimes - 1) : nullptr;
    Ptr<DialogExchange> readExchange = readItem ? readItem->GetExchange(kTimes - 1) : nullptr;
    Ptr<DialogLine> readLine = readExchange ? readExchange->GetLine(kTimes - 1) : nullptr;
    ASSERT_NE(readLine.get(), nullptr);
    const DialogBase* const levels[] = {readDialog.get(), readBranch.get(), readItem.get(),
                                        readExchange.get(), readLine.get()};
    const int32_t parentUIDs[] = {0, 10, 20, 30, 40};
    for (size_t level = 0; level < std::size(levels); ++level)
        EXPECT_EQ(levels[level]->mParentUID, parentUIDs[level]) << level;
}

// A key read twice keeps the element read last (the first is deleted, not leaked); the list's id that no
// map holds then is passed over with one console line.
TEST(DialogResource, AKeyReadTwiceKeepsTheLaterElement) {
    DialogWorld world;
    DialogResource r;
    r.NewDialog()->mName = "first";
    r.NewDialog()->mName = "second";
    // No branches: the counts are 2, 0, 0, 0, 0, 0.
    for (auto& [id, dialog] : r.mResDialogs)
        dialog->RemoveChildren();
    std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(r);
    // The six counts, then the dialog keys 1 and 2: the second key becomes 1.
    std::vector<uint8_t> pattern;
    for (const uint32_t word : {2u, 0u, 0u, 0u, 0u, 0u, 1u, 2u})
        cvtest::PutU32(pattern, word);
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, bytes.end());
    *(at + 28) = 1;
    DialogResource read;
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    ASSERT_EQ(read.mResDialogs.size(), 1u);
    EXPECT_EQ(read.GetDialog(1)->mName, "second");
    EXPECT_EQ(read.FindDialog(String("second")).get(), read.GetDialog(1).get());
    EXPECT_EQ(read.FindDialog(String("first")).get(), nullptr);
    EXPECT_EQ(read.GetDialogAt(1).get(), nullptr);
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u);
}

// Every stream form reads back the whole resource.
TEST(DialogResource, EveryStreamFormReadsBack) {
    DialogWorld world;
    for (const cvtest::Format format : cvtest::kAllFormats) {
        SmallResource s;
        std::vector<uint8_t> bytes;
        MetaStream out;
        ASSERT_TRUE(cvtest::OpenWrite(out, bytes, format));
        ASSERT_TRUE(PerformMetaSerialize(out, &s.resource, GetMetaClassDescription<DialogResource>()));
        ASSERT_TRUE(out.Close());
        DialogResource read;
        ASSERT_TRUE(cvtest::ReadDescribed(bytes, read)) << cvtest::FormatName(format);
        EXPECT_EQ(read.mResLines.size(), 5u) << cvtest::FormatName(format);
        EXPECT_NE(read.FindDialog(String("Outro")).get(), nullptr) << cvtest::FormatName(format);
    }
}

// A branch read with an older single enter item gets it appended to its enter items once.
TEST(DialogResource, OlderSingleEnterAndExitItemsJoinTheirLists) {
    DialogWorld world;
    struct Case {
        int32_t single;
        std::vector<int> listed;
        std::vector<int> expected;
    };
    const Case cases[] = {{12, {}, {12}}, {12, {3, 12}, {3, 12}}, {0, {4}, {4}}};
    for (const Case& c : cases) {
        DialogBranch branch;
        branch.mEnterItemID = c.single;
        branch.mExitItemID = c.single;
        for (const int id : c.listed) {
            branch.mEnterItems.PushBack(id);
            branch.mExitItems.PushBack(id);
        }
        DialogBranch read;
        const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(branch);
        ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
        EXPECT_EQ(read.mEnterItemID, 0);
        EXPECT_EQ(read.mExitItemID, 0);
        ASSERT_EQ(read.mEnterItems.GetSize(), int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(read.mEnterItems[int(i)], c.expected[i]);
            EXPECT_EQ(read.mExitItems[int(i)], c.expected[i]);
        }
    }
}

// Damaged ".dlg" bytes fail the read, leave no elements and never crash: cut anywhere, or counts that
// ask for more than the bytes hold.
TEST(DialogResource, DamagedStreamsFail) {
    DialogWorld world;
    SmallResource s;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(s.resource);
    for (size_t keep = 8; keep < bytes.size(); keep += 7) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        DialogResource read;
        EXPECT_FALSE(cvtest::ReadDescribed(cut, read)) << keep;
        EXPECT_TRUE(read.mResDialogs.empty() && read.mResLines.empty()) << keep;
    }
    // Each byte changed in turn: the read either fails and holds nothing, or holds what its file named;
    // every walk through the lists stays inside the maps.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0xA5;
        DialogResource read;
        if (!cvtest::ReadDescribed(changed, read)) {
            EXPECT_TRUE(read.mResDialogs.empty() && read.mResItems.empty()) << at;
            continue;
        }
        for (int i = 0; i < read.mDialogs.GetSize(); ++i)
            if (Ptr<DialogDialog> dialog = read.GetDialogAt(i))
                for (int b = 0; b < dialog->mBranches.GetSize(); ++b)
                    if (Ptr<DialogBranch> branch = dialog->GetBranch(b))
                        for (int k = 0; k < branch->mItems.GetSize(); ++k)
                            if (Ptr<DialogItem> item = branch->GetItem(k))
                                item->GetDisplayName(true);
    }
}

// Pastes name a copy after the first free number, unless the preference says no; the earlier one is then
// found first.
TEST(DialogResource, PasteNames) {
    DialogWorld world;
    logictest::LogicWorld engine; // engine preferences
    DialogResource r;
    Ptr<DialogDialog> n = r.NewDialog();
    n->mName = "N";
    r.NewDialog()->mName = "n1";
    EXPECT_EQ(r.PasteDialog(*n)->mName, "N2");
    Ptr<DialogItem> bark = r.NewSoloItem();
    bark->mName = "bark";
    EXPECT_EQ(r.PasteSoloItem(*bark)->mName, "bark1");
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Dialog - Postfix Solo Items"), false);
    Ptr<DialogItem> same = r.PasteSoloItem(*bark);
    EXPECT_EQ(same->mName, "bark");
    EXPECT_EQ(r.FindSoloItem(String("bark"), false).get(), bark.get());
    Ptr<DialogText> text = r.NewText();
    EXPECT_EQ(r.PasteText(*text)->mName, "text 11");
}

// New branches and items take their defaults from the preferences when these hold the keys.
TEST(DialogResource, NewElementDefaultsFromPreferences) {
    DialogWorld world;
    logictest::LogicWorld engine; // engine preferences
    DialogResource r;
    Ptr<DialogBranch> branch;
    Ptr<DialogItem> item;
    r.CreateBranch(&branch);
    r.CreateItem(&item);
    EXPECT_TRUE(branch->mPersistBGChore);
    EXPECT_EQ(item->mPlaybackMode.mVal, 0);
    PropertySet* const prefs = GameEngine::GetPreferences();
    prefs->SetKeyValue(Symbol("Default Branch Background Chore Persist Across Jumps"), false);
    prefs->SetKeyValue(Symbol("Default Item Playback Mode"), int32_t(3));
    r.CreateBranch(&branch);
    r.CreateItem(&item);
    EXPECT_FALSE(branch->mPersistBGChore);
    EXPECT_EQ(item->mPlaybackMode.mVal, 3);
    DialogItem::EnumPlaybackMode mode;
    mode.mVal = 5;
    prefs->SetKeyValue(Symbol("Default Item Playback Mode"), mode);
    r.CreateItem(&item);
    EXPECT_EQ(item->mPlaybackMode.mVal, 5);
}

// Children added for the tools take the first free default name of their list, case ignored, and know
// their parent; removal by index takes the child and its tree out, and refuses other indices.
TEST(DialogResource, ChildrenAddedAndRemovedByIndex) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    EXPECT_EQ(s.intro->AddNewBranch()->mName, "branch 1");
    s.intro->GetBranch(2)->mName = "BRANCH 1";
    Ptr<DialogBranch> second = s.intro->AddNewBranch();
    EXPECT_EQ(second->mName, "branch 2");
    EXPECT_EQ(second->mParentUID, 100);
    EXPECT_EQ(s.hub->AddNewItem(DialogBranch::eChoiceItems)->mName, "item 1");
    EXPECT_EQ(s.hub->AddNewItem(DialogBranch::eEnterItems)->mName, "Enter 1");
    EXPECT_EQ(s.hub->AddNewItem(DialogBranch::eEnterItems)->mName, "Enter 2");
    Ptr<DialogItem> exit = s.hub->AddNewItem(DialogBranch::eExitItems);
    EXPECT_EQ(exit->mName, "Exit 1");
    EXPECT_EQ(exit->mParentUID, 102);
    Ptr<DialogExchange> exchange = exit->AddNewExchange();
    EXPECT_EQ(exchange->mParentUID, int32_t(exit->mUID));
    EXPECT_EQ(exit->GetExchange(0).get(), exchange.get());

    const size_t items = r.mResItems.size(), lines = r.mResLines.size();
    for (const int index : {-1, 2})
        EXPECT_FALSE(s.hub->RemoveItemAt(DialogBranch::eChoiceItems, index)) << index;
    EXPECT_TRUE(s.hub->RemoveItemAt(DialogBranch::eChoiceItems, 0));
    EXPECT_EQ(r.mResItems.size(), items - 1);
    EXPECT_EQ(r.mResLines.size(), lines - 2);
    EXPECT_EQ(s.hub->GetItem(0)->mName, "item 1");
    EXPECT_TRUE(exit->RemoveExchangeAt(0));
    EXPECT_FALSE(exit->RemoveExchangeAt(0));
    EXPECT_EQ(exit->mExchanges.GetSize(), 0);
    EXPECT_FALSE(s.intro->RemoveBranchAt(4));
    EXPECT_TRUE(s.intro->RemoveBranchAt(1));  // the hub and its items
    EXPECT_EQ(r.mResItems.size(), items - 5); // its choice, two enter items and its exit item
    EXPECT_EQ(s.intro->mBranches.GetSize(), 3);
}

// Copies pasted into a container take the source's name, or the name and the first free number of that
// list when it is taken (case ignored), and a deep copy of the tree; removal by pointer takes the child
// and its tree out, and refuses an element the container does not list.
TEST(DialogResource, ChildrenPastedAndRemovedByPointer) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    DialogResource other;
    Ptr<DialogBranch> foreign = other.NewDialog()->GetBranch(0);
    foreign->mName = "Hub";

    Ptr<DialogBranch> first = s.intro->PasteBranch(*s.hub); // "hub" is taken: "hub1"
    EXPECT_EQ(first->mName, "hub1");
    EXPECT_EQ(first->mParentUID, 100);
    EXPECT_NE(first->mItems[0], s.hub->mItems[0]);
    EXPECT_EQ(first->GetItem(0)->GetExchange(0)->GetLine(1)->mLangResProxy.mLangID, 2);
    EXPECT_EQ(s.intro->PasteBranch(*foreign)->mName, "Hub2"); // "hub" and "hub1" are taken
    EXPECT_EQ(s.outro->PasteBranch(*foreign)->mName, "Hub");  // free in the other dialog

    Ptr<DialogItem> choice = s.hub->GetItem(0);
    EXPECT_EQ(s.hub->PasteItem(DialogBranch::eChoiceItems, *choice)->mName, "choice1");
    EXPECT_EQ(s.hub->PasteItem(DialogBranch::eExitItems, *choice)->mName, "choice");
    Ptr<DialogExchange> pasted = s.solo->PasteExchange(*choice->GetExchange(0));
    EXPECT_EQ(pasted->mParentUID, 400);
    EXPECT_EQ(pasted->GetNumLines(), 2);

    const size_t lines = r.mResLines.size();
    EXPECT_FALSE(s.solo->RemoveExchange(choice->GetExchange(0).get())); // the choice's, not the solo's
    EXPECT_TRUE(s.solo->RemoveExchange(pasted.get()));
    EXPECT_EQ(r.mResLines.size(), lines - 2);
    Ptr<DialogItem> exitCopy = s.hub->GetExitItem(0);
    EXPECT_FALSE(s.intro->GetBranch(0)->RemoveItem(exitCopy.get()));
    EXPECT_TRUE(s.hub->RemoveItem(exitCopy.get()));
    EXPECT_EQ(s.hub->mExitItems.GetSize(), 0);
    EXPECT_FALSE(s.outro->RemoveBranch(first.get()));
    const size_t branches = r.mResBranches.size();
    EXPECT_TRUE(s.intro->RemoveBranch(first.get()));
    EXPECT_EQ(r.mResBranches.size(), branches - 1);
    EXPECT_EQ(s.intro->mBranches.GetSize(), 3);
}

// Reordering the top-level lists and a container's children: refused at the ends and for strangers.
TEST(DialogResource, Moves) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    EXPECT_FALSE(r.MoveDialog(s.intro.get(), true));
    EXPECT_FALSE(r.MoveDialog(s.outro.get(), false));
    EXPECT_TRUE(s.outro->Move(true)); // no parent: through the resource by its uid
    EXPECT_EQ(r.GetDialogAt(0).get(), s.outro.get());
    DialogResource other;
    Ptr<DialogDialog> stranger = other.NewDialog();
    EXPECT_FALSE(r.MoveDialog(stranger.get(), false));
    // The hub branch moves up in its dialog, then no further.
    EXPECT_TRUE(s.hub->Move(true));
    EXPECT_EQ(s.intro->GetBranch(0).get(), s.hub.get());
    EXPECT_TRUE(s.hub->Move(true)); // its dialog still answers that it holds it
    EXPECT_EQ(s.intro->GetBranch(0).get(), s.hub.get());
    EXPECT_FALSE(s.intro->MoveChild(999, true));
    // An item found in the enter items when its choice list cannot move it.
    Ptr<DialogItem> enter;
    s.hub->mEnterItems.PushBack(r.CreateItem(&enter));
    s.hub->mEnterItems.PushBack(s.hub->mItems[0]);
    EXPECT_TRUE(s.hub->MoveChild(s.hub->mItems[0], true));
    EXPECT_EQ(s.hub->mEnterItems[0], s.hub->mItems[0]);
}

// Removal by name or unique id removes the whole element and its tree; unknown names change nothing.
TEST(DialogResource, RemovalByNameAndUid) {
    DialogWorld world;
    SmallResource s;
    DialogResource& r = s.resource;
    r.RemoveDialogByName(String("nobody"));
    EXPECT_EQ(r.mResDialogs.size(), 2u);
    r.RemoveDialogByName(String("INTRO"));
    EXPECT_EQ(r.mResDialogs.size(), 1u);
    EXPECT_EQ(r.mResBranches.size(), 1u);
    EXPECT_EQ(r.mResItems.size(), 1u);
    EXPECT_EQ(r.mDialogs.GetSize(), 1);
    r.RemoveDialogByUID(200);
    EXPECT_TRUE(r.mResDialogs.empty());
    r.RemoveSoloItemByUID(400);
    EXPECT_TRUE(r.mResItems.empty());
    EXPECT_TRUE(r.mResLines.empty());
    r.RemoveTextByName(String("plaque"));
    EXPECT_TRUE(r.mResTexts.empty());
    EXPECT_EQ(r.mTexts.GetSize(), 0);
}

// Style guide references handed down: an element's own ones win under their guide's name (letter case
// and extension aside), the inherited ones fill in; exchanges keep the result.
TEST(DialogResource, StyleGuidesHandedDown) {
    DialogWorld world;
    SmallResource s;
    const auto refs = [](std::initializer_list<std::pair<const char*, int32_t>> guides) {
        auto* array = new DCArray<StyleGuideRef>;
        for (const auto& [guide, uid] : guides) {
            StyleGuideRef& ref = array->PushBackDefault();
            ref.mhStyleGuide = Handle<StyleGuide>(String(guide));
            ref.mPaletteClassUID = uid;
        }
        return array;
    };
    s.intro->SetStyleGuideRefs(refs({{"Guard.style", 3}}));
    Ptr<DialogItem> choice = s.hub->GetItem(0);
    choice->SetStyleGuideRefs(refs({{"guard.STYLE", 7}, {"crowd.style", 9}}));
    s.intro->RefreshStyleGuides(true);
    const Map<String, StyleGuideRef>& hubGuides = choice->GetExchange(0)->mStyleGuides;
    ASSERT_EQ(hubGuides.size(), 2u);
    EXPECT_EQ(hubGuides.at(String("guard")).mPaletteClassUID, 7);
    EXPECT_EQ(hubGuides.at(String("crowd")).mPaletteClassUID, 9);
    const Map<String, StyleGuideRef>& startGuides =
        s.intro->GetBranch(0)->GetItem(0)->GetExchange(0)->mStyleGuides;
    ASSERT_EQ(startGuides.size(), 1u);
    EXPECT_EQ(startGuides.at(String("guard")).mPaletteClassUID, 3);
    EXPECT_TRUE(s.solo->GetExchange(0)->mStyleGuides.empty());
}

// The typed collection of an element reaches its children only when the request follows them.
TEST(DialogResource, TypedCollectionFollowsChildrenOnRequest) {
    DialogWorld world;
    SmallResource s;
    Ptr<DialogItem> choice = s.hub->GetItem(0);
    struct Case {
        DialogBase* element;
        uint32_t flags;
        int32_t proxies;
    };
    const Case cases[] = {
        {choice->GetExchange(0).get(), 0, 1}, // its display text only
        {choice->GetExchange(0).get(), 1, 3}, // and its two lines
        {choice.get(), 0, 1},
        {choice.get(), 1, 4},
        {s.intro.get(), 0, 0},
        {s.intro.get(), 1, 8}, // two items, their exchanges and four lines
    };
    for (const Case& c : cases) {
        CollectTypedArray request(GetMetaClassDescription<LanguageResourceProxy>());
        request.mFlags = c.flags;
        EXPECT_EQ(RunMetaOperation(c.element->GetMetaObject(), c.element->GetMetaClassDescription(), nullptr,
                                   eMetaOp_CollectTyped, &request),
                  eMetaOp_Succeed);
        EXPECT_EQ(request.mpArray ? request.mpArray->mCount : 0, c.proxies)
            << c.element->GetMetaClassDescription()->mpTypeInfoName << " " << c.flags;
    }
}

// Language ids of a tree: only ids of the current database; display texts left out on request, but a
// line's own id never; children only when recursing; counts add up.
TEST(DialogResource, LanguageIdsOfATree) {
    DialogWorld world;
    SmallResource s;
    Ptr<DialogItem> choice = s.hub->GetItem(0);
    choice->mDispTextProxy = dialogtest::Proxy(3);
    choice->GetExchange(0)->mDispTextProxy = dialogtest::Proxy(2);
    choice->GetExchange(0)->GetLine(0)->mLangResProxy = dialogtest::Proxy(40); // not in the database
    struct Case {
        bool skip;
        bool recurse;
        std::vector<int> expected;
    };
    const Case cases[] = {{false, true, {3, 2, 2}}, {true, true, {2}}, {false, false, {3}}};
    for (const Case& c : cases) {
        DArray<int> ids;
        choice->CollectLangResIDs(ids, c.skip, c.recurse);
        ASSERT_EQ(ids.GetSize(), int(c.expected.size())) << c.skip << c.recurse;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(ids[int(i)], c.expected[i]);
    }
    Map<int, int> counts;
    counts[2] = 5;
    s.intro->CountLangResIDs(counts, false, true);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 8); // 5 before, the start branch's line, the exchange's text, the hub's line
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts.count(40), 0u);
    DialogText text(nullptr, "t");
    text.mLangResProxy = dialogtest::Proxy(1);
    DArray<int> textIDs;
    text.CollectLangResIDs(textIDs, true, true);
    EXPECT_EQ(textIDs.GetSize(), 0);
    text.CollectLangResIDs(textIDs, false, true);
    EXPECT_EQ(textIDs.GetSize(), 1);
}

// Reflection's copy of a resource takes nothing of it but is an empty resource that can be ended, as a
// property value's copy or a read aside ends it, whatever the memory held before.
TEST(DialogResource, ReflectionCopyIsAnEmptyResource) {
    DialogWorld world;
    SmallResource s;
    MetaClassDescription* const type = GetMetaClassDescription<DialogResource>();
    alignas(DialogResource) unsigned char storage[sizeof(DialogResource)];
    std::memset(storage, 0xA5, sizeof storage);
    type->CopyConstruct(storage, &s.resource);
    const DialogResource& copy = *std::launder(reinterpret_cast<DialogResource*>(storage));
    EXPECT_EQ(copy.mName, String());
    EXPECT_EQ(copy.GetDialogAt(0).get(), nullptr);
    EXPECT_EQ(copy.GetSoloItemAt(0).get(), nullptr);
    type->Destroy(storage);
    EXPECT_EQ(s.resource.FindDialog(String("Intro")).get(), s.intro.get()) << "the source keeps its elements";
}

} // namespace
