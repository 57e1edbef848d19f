// The dialog resource's walks: language ids and their use, proxies replaced, detached and shared, chore
// and voice file names, typed collection, sweeps over every ".dlg" of the game's data and the dialog
// editor's preference file.
#include <algorithm>
#include <filesystem>
#include <string>

#include "filesys/DirectoryWin32.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dialogtest::AddExchange;
using dialogtest::DialogWorld;
using dialogtest::Proxy;

// The database "walks.langdb" made current: 1 has its recording "hello.wav", 2 has none, 3 is silent,
// 4 is plain text.
struct WalksWorld : DialogWorld {
    WalksWorld() {
        LanguageDatabase database;
        database.mLanguageResources[1] = cvtest::MakeLine(1, "Hello [smiles] there", "hello.wav");
        database.mLanguageResources[2] = cvtest::MakeLine(2, "Goodbye");
        database.mLanguageResources[3] = cvtest::MakeLine(3, "...");
        database.mLanguageResources[3].mFlags.mFlags |= LanguageResource::eFlag_IsSilent;
        database.mLanguageResources[4] = cvtest::MakeLine(4, "Plaque");
        EXPECT_TRUE(WriteObject("walks.langdb", database));
        EXPECT_TRUE(LanguageDatabase::MakeCurrent(String("walks.langdb")));
    }
    static LanguageDatabase* Current() { return LanguageDatabase::GetCurrent().GetObject(); }
};

// A dialog "talk" whose start branch has an enter item (line 2), an item (lines 3 and 1, display text
// 1) and an exit item (line 2); a solo item (lines 9, which no database holds, and 2); a text with 4.
struct WalkResource {
    DialogResource resource;
    Ptr<DialogItem> item;
    Ptr<DialogItem> solo;
    Ptr<DialogText> text;

    WalkResource() {
        resource.mName = "walk.dlg";
        Ptr<DialogDialog> dialog = resource.NewDialog();
        dialog->mName = "talk";
        Ptr<DialogBranch> start = dialog->GetBranch(0);
        Ptr<DialogItem> enter, exit;
        start->mEnterItems.PushBack(resource.CreateItem(&enter, String("enter")));
        start->mItems.PushBack(resource.CreateItem(&item, String("ask")));
        start->mExitItems.PushBack(resource.CreateItem(&exit, String("leave")));
        AddExchange(resource, *enter, {2});
        AddExchange(resource, *item, {3, 1})->mhChore = Handle<Chore>(String("wave.chore"));
        item->mDispTextProxy = Proxy(1);
        AddExchange(resource, *exit, {2})->mhChore = Handle<Chore>(String("nod.chore"));
        solo = resource.NewSoloItem();
        solo->mName = "bark";
        AddExchange(resource, *solo, {9, 2})->mhChore = Handle<Chore>(String("wave.chore"));
        text = resource.NewText();
        text->mName = "plaque";
        text->mLangResProxy = Proxy(4);
        resource.SetChildParentIDs();
    }
};

// Uses are counted over all six maps: two lines and one item's display text make 3; an id no database
// line has is not counted.
TEST(DialogResourceWalks, UsageCounts) {
    WalksWorld world;
    DialogResource r;
    Ptr<DialogItem> solo = r.NewSoloItem();
    AddExchange(r, *solo, {1, 2, 1});
    solo->mDispTextProxy = Proxy(1);
    struct Case {
        int id;
        int count;
    };
    for (const Case c : {Case{1, 3}, Case{2, 1}, Case{4, 0}, Case{9, 0}})
        EXPECT_EQ(r.CountLangResUsage(c.id), c.count) << c.id;
    Map<int, int> counts;
    counts[2] = 5;
    r.AddLangResUsage(counts);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 6);
}

// Each id once, at its first appearance in the map order (items before lines, texts last); ids already
// held stay first; display texts are left out on request.
TEST(DialogResourceWalks, IdsOnceInFirstAppearanceOrder) {
    WalksWorld world;
    WalkResource w;
    DArray<int> ids;
    w.resource.CollectLangResIDs(ids, false);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 2, 3, 4}));
    DArray<int> noDisplay;
    noDisplay.PushBack(4);
    w.resource.CollectLangResIDs(noDisplay, true);
    // Lines in ascending key: enter (2), item (3, 1), exit (2), solo (9 skipped, 2); the text is left out.
    EXPECT_EQ(std::vector<int>(noDisplay.begin(), noDisplay.end()), (std::vector<int>{4, 2, 3, 1}));
}

// Replacing changes every proxy that held the old id (lines and display texts alike) and no other; an
// old id nobody holds changes nothing.
TEST(DialogResourceWalks, ReplaceLangResID) {
    WalksWorld world;
    WalkResource w;
    w.resource.ReplaceLangResID(1, 4);
    EXPECT_EQ(w.item->mDispTextProxy.mLangID, 4);
    EXPECT_EQ(w.item->GetExchange(0)->GetLine(1)->mLangResProxy.mLangID, 4);
    EXPECT_EQ(w.item->GetExchange(0)->GetLine(0)->mLangResProxy.mLangID, 3);
    EXPECT_EQ(w.resource.CountLangResUsage(4), 3);
    EXPECT_EQ(w.resource.CountLangResUsage(1), 0);
    w.resource.ReplaceLangResID(7, 1);
    EXPECT_EQ(w.resource.CountLangResUsage(1), 0);
    EXPECT_EQ(w.resource.CountLangResUsage(4), 3);
}

// Detached proxies keep the text of their line and lose the id; one whose id no line has is left as it
// was.
TEST(DialogResourceWalks, DetachKeepsTexts) {
    WalksWorld world;
    WalkResource w;
    w.resource.DetachLangResProxies();
    DialogLine& hello = *w.item->GetExchange(0)->GetLine(1);
    EXPECT_EQ(hello.mLangResProxy.mLangID, -1);
    EXPECT_TRUE(hello.mLangResProxy.IsDetached());
    EXPECT_EQ(hello.GetText(true, false), "Hello [smiles] there");
    EXPECT_EQ(w.text->mLangResProxy.mLangID, -1);
    EXPECT_EQ(w.text->GetText(true, false), "Plaque");
    EXPECT_EQ(w.solo->GetExchange(0)->GetLine(0)->mLangResProxy.mLangID, 9);
    DArray<int> ids;
    w.resource.CollectLangResIDs(ids, false);
    EXPECT_EQ(ids.GetSize(), 0);
}

// Every line the resource names becomes shared, others stay as they were.
TEST(DialogResourceWalks, MarkSharedWithDatabase) {
    WalksWorld world;
    DialogResource r;
    Ptr<DialogItem> solo = r.NewSoloItem();
    AddExchange(r, *solo, {2, 9});
    EXPECT_TRUE(r.MarkLangResShared());
    LanguageDatabase* const db = WalksWorld::Current();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->FindResource(2)->IsShared());
    EXPECT_FALSE(db->FindResource(1)->IsShared());
}

// Without a language database there is nothing to mark: false.
TEST(DialogResourceWalks, MarkSharedWithoutDatabase) {
    cvtest::LangWorld world;
    RegisterLogicMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDialogDescriptions();
    DialogResource r;
    Ptr<DialogItem> solo = r.NewSoloItem();
    AddExchange(r, *solo, {2});
    EXPECT_FALSE(r.MarkLangResShared());
}

// Voice names are numbered 10, 20, 30... in visiting order (enter items, items, exit items, then solo
// items); silent lines and lines without a database line take no number; a line whose database line
// names its recording keeps that name but uses up its number.
TEST(DialogResourceWalks, VoiceFileNamesNumbered) {
    WalksWorld world;
    WalkResource w;
    DCArray<String> names;
    w.resource.CollectVoiceFileNames(names, String("walk_"));
    std::vector<std::string> got;
    for (const String& name : names)
        got.emplace_back(name.c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"walk_000010.wav", "hello.wav", "walk_000030.wav",
                                             "walk_000040.wav"}));
    // A solo item listed twice is visited twice.
    w.resource.mSoloItems.PushBack(w.resource.mSoloItems[0]);
    DCArray<String> twice;
    w.resource.CollectVoiceFileNames(twice, String("x"));
    ASSERT_EQ(twice.GetSize(), 5);
    EXPECT_EQ(twice[4], "x000050.wav");
}

// A damaged resource that lists one child 128 times at every level has 2^21 paths to its exchange: the
// walk stops after its budget of 2^20 exchanges and lines, here 2^19 named lines.
TEST(DialogResourceWalks, RepeatedListingsStopTheWalk) {
    WalksWorld world;
    DialogResource r;
    Ptr<DialogDialog> dialog = r.NewDialog();
    Ptr<DialogItem> item;
    const int itemID = r.CreateItem(&item, String("again"));
    AddExchange(r, *item, {2});
    const int branchID = dialog->mBranches[0];
    const int exchangeID = item->mExchanges[0];
    for (int i = 1; i < 128; ++i) {
        dialog->mBranches.PushBack(branchID);
        item->mExchanges.PushBack(exchangeID);
    }
    for (int i = 0; i < 128; ++i)
        r.GetBranch(branchID)->mItems.PushBack(itemID);
    DCArray<String> names;
    r.CollectVoiceFileNames(names, String("v"));
    ASSERT_EQ(names.GetSize(), 524288);
    EXPECT_EQ(names[524287], "v5242880.wav");
}

// Lists that repeat children with nothing to play still cost their visits: one dialog listed 256 times,
// its branch 256 times, an item without exchanges 256 times would make 2^24 visits; the walk stops within
// 2^20 branches and item slots.
TEST(DialogResourceWalks, RepeatedEmptyItemsStopTheWalk) {
    WalksWorld world;
    DialogResource r;
    Ptr<DialogDialog> dialog = r.NewDialog();
    Ptr<DialogItem> item;
    const int itemID = r.CreateItem(&item, String("silent"));
    const int dialogID = r.mDialogs[0];
    const int branchID = dialog->mBranches[0];
    for (int i = 1; i < 256; ++i) {
        r.mDialogs.PushBack(dialogID);
        dialog->mBranches.PushBack(branchID);
    }
    for (int i = 0; i < 256; ++i)
        r.GetBranch(branchID)->mItems.PushBack(itemID);
    long long visits = 0;
    r.ForEachPlayedItem([&visits](DialogItem&, const DialogDialog*, const DialogBranch*, int) {
        ++visits;
        return true;
    });
    EXPECT_GT(visits, 0);
    EXPECT_LE(visits, 1 << 20);
    DCArray<String> names;
    r.CollectVoiceFileNames(names, String("v"));
    EXPECT_EQ(names.GetSize(), 0);
}

// Chores: each name once, empty handles left out.
TEST(DialogResourceWalks, ChoreNamesOnce) {
    WalksWorld world;
    WalkResource w;
    Set<String> names;
    w.resource.CollectChoreNames(names);
    EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
              (std::vector<String>{String("nod.chore"), String("wave.chore")}));
}

// The id lookup tries dialogs first: id 1 is both a dialog and a branch; ids of one kind only answer
// their element.
TEST(DialogResourceWalks, ObjectByIDInMapOrder) {
    WalksWorld world;
    WalkResource w;
    DialogResource& r = w.resource;
    EXPECT_EQ(r.GetObjectByID(1), r.GetDialog(1).get());
    EXPECT_EQ(r.GetObjectByID(4), r.GetItem(4).get()); // the solo item, the fourth item
    EXPECT_EQ(r.GetObjectByID(6), r.GetLine(6).get()); // past every exchange: lines hold 6
    EXPECT_EQ(r.GetObjectByID(0), nullptr);
    EXPECT_EQ(r.GetObjectByID(99), nullptr);
}

// Typed collection reaches every element's proxies: 4 item display texts, 4 exchange display texts,
// 6 lines and the text.
TEST(DialogResourceWalks, CollectTypedOverEveryElement) {
    WalksWorld world;
    WalkResource w;
    CollectTypedArray request(GetMetaClassDescription<LanguageResourceProxy>());
    w.resource.CollectTyped(request);
    ASSERT_NE(request.mpArray, nullptr);
    EXPECT_EQ(request.mpArray->mCount, 15);
}

// A style change hands the guides down again from the dialogs and solo items.
TEST(DialogResourceWalks, StyleChangeRefreshesTheTree) {
    WalksWorld world;
    WalkResource w;
    auto* refs = new DCArray<StyleGuideRef>;
    refs->PushBackDefault().mhStyleGuide = Handle<StyleGuide>(String("Crowd.style"));
    w.solo->SetStyleGuideRefs(refs);
    EXPECT_TRUE(w.solo->GetExchange(0)->mStyleGuides.empty());
    w.resource.PropagateStyleChange();
    EXPECT_EQ(w.solo->GetExchange(0)->mStyleGuides.size(), 1u);
    EXPECT_EQ(w.solo->GetExchange(0)->mStyleGuides.count(String("crowd")), 1u);
    EXPECT_TRUE(w.item->GetExchange(0)->mStyleGuides.empty());
}

// Sweeps over every ".dlg" of the game's data (letter case of the extension aside), in the file system's
// name order (which ignores case: "a.dlg" before "B.DLG"); a damaged one is reported once and passed over.
TEST(DialogResourceWalks, ProjectSweeps) {
    WalksWorld world;
    {
        DialogResource a;
        AddExchange(a, *a.NewSoloItem(), {2, 1});
        ASSERT_TRUE(DialogWorld::WriteObject("a.dlg", a));
        DialogResource b;
        AddExchange(b, *b.NewSoloItem(), {4, 2});
        ASSERT_TRUE(DialogWorld::WriteObject("B.DLG", b));
    }
    world.WriteBytes("broken.dlg", {1, 2, 3});
    world.WriteBytes("notes.dlgx", {1, 2, 3});
    const cvtest::ConsoleErrorCount console;
    DArray<int> ids;
    DialogResource::CollectProjectLangResIDs(ids, false);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{2, 1, 4}));
    const std::vector<std::string> lines = console.Texts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& t) {
                                return t.find("broken.dlg") != std::string::npos &&
                                       t.find("Cannot load") != std::string::npos;
                            }),
              1);
    Map<int, int> counts;
    DialogResource::AddProjectLangResUsage(counts);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[4], 1);
    Map<String, DArray<int>> byName;
    byName[String("a.dlg")].PushBack(77);
    DialogResource::MapProjectLangResIDs(byName, false);
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(std::vector<int>(byName[String("a.dlg")].begin(), byName[String("a.dlg")].end()),
              (std::vector<int>{2, 1}));
    EXPECT_EQ(byName.count(String("broken.dlg")), 0u);
}

// The editor's preference file lands in "Preferences" below the global folder with its six keys; without
// a global folder nothing is written.
TEST(DialogResourceWalks, ToolPreferencesFile) {
    WalksWorld world;
    EXPECT_FALSE(DialogResource::WriteDefaultToolPrefs());
    world.mTemp.WriteFile("global/readme.txt", "x");
    DirectoryWin32 global(String(world.mTemp.Path()) + "/global", true);
    world.mFs.AddDirectory(&global, false);
    world.mFs.SetLocation(FileSysBase::eLocation_Global, &global);
    ASSERT_TRUE(DialogResource::WriteDefaultToolPrefs());
    EXPECT_TRUE(std::filesystem::exists(world.mTemp.Path() + "/global/Preferences/tool_dialog.prop"));
    PropertySet* const prefs = Handle<PropertySet>(String("tool_dialog.prop")).GetObject();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetNumKeys(false), 6);
    struct BoolKey {
        const char* key;
        bool value;
    };
    for (const BoolKey k :
         {BoolKey{"Default Branch Background Chore Persist Across Jumps", true},
          BoolKey{"Dialog - Postfix Solo Items", true}, BoolKey{"Dialog - Postfix Text Items", true},
          BoolKey{"Cut/Paste Between Editors Warning On", true},
          BoolKey{"Suppress post-localization edit warning", false}}) {
        bool value = !k.value;
        EXPECT_TRUE(prefs->GetKeyValue(Symbol(k.key), value)) << k.key;
        EXPECT_EQ(value, k.value) << k.key;
    }
    DialogItem::EnumPlaybackMode mode;
    mode.mVal = 5;
    EXPECT_TRUE(prefs->GetKeyValue(Symbol("Default Item Playback Mode"), mode));
    EXPECT_EQ(mode.mVal, 0);
    world.mFs.RemoveDirectory(&global);
}

} // namespace
