// The game in which legacy dialogs run: descriptions, defaults, seams, lines, the resource and chores
// built in memory, and what the dialog user interface heard.
#include "tests/dialog/DialogRunFixture.h"
#include "tests/dialog/DialogUICallbackLists.h"

#include "anim/PlaybackController.h"
#include "app/seams/SubsystemSeams.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "chore/CurrentDialogIds.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/Callbacks.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Rule.h"
#include "lang/DialogUI.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "lang/Subtitle.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/TextSources.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/logic/LogicTestSupport.h"

namespace dialogtest {
namespace {

// The callbacks are plain functions with no fixture to write to, so what they hear goes into this
// one list. The fixture's constructor empties it, which keeps the events of one test out of the
// next.
std::vector<std::string> gRunHeard;

// The label is a template argument, so each label yields a separate function taking just an id,
// the shape the callback lists are given. Record<kItemBegin>(4) appends "item begin 4".
template <const char* kLabel> void Record(int id) {
    gRunHeard.push_back(std::string(kLabel) + " " + std::to_string(id));
}

// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kBegin[] = "begin";
constexpr char kEnd[] = "end";
constexpr char kBranchBegin[] = "branch begin";
constexpr char kBranchEnd[] = "branch end";
constexpr char kItemBegin[] = "item begin";
constexpr char kItemEnd[] = "item end";
constexpr char kExchangeBegin[] = "exchange begin";
constexpr char kExchangeEnd[] = "exchange end";
constexpr char kChoices[] = "choices";

} // namespace

// Descriptions are registered first because the later steps write a database and give the cache
// objects by their description.
DialogRunTest::DialogRunTest() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDialogDescriptions();
    RegisterDialogElementDefaults();
    InstallDialogSeams();
    gDialogSeams.ResetDialogSystemChoice();
    mManager.Reset();
    mManager.ClearBehaviors();
    mManager.ClearRuntimeState();
    ScriptManager::Initialize();

    // Lines 1 "Hello [smiles] there", 2 "Goodbye", 3 "", as the dialog tests' database has them.
    LanguageDatabase database;
    database.mLanguageResources[1] = cvtest::MakeLine(1, "Hello [smiles] there");
    database.mLanguageResources[2] = cvtest::MakeLine(2, "Goodbye");
    database.mLanguageResources[3] = cvtest::MakeLine(3, "");
    // MakeCurrent takes a name, so the database has to be written under that name first.
    EXPECT_TRUE(cvtest::LangWorld::WriteObject("english.langdb", database));
    EXPECT_TRUE(LanguageDatabase::MakeCurrent(String("english.langdb")));

    // The raw pointer is kept beside the handle: the Add helpers build through mpResource, while
    // Run passes mhTalk to the manager.
    mpResource = new DialogResource;
    mpResource->mName = "talk.dlg";
    mhTalk = Handle<DialogResource>(
        mCache.AddObject(String("talk.dlg"), mpResource, GetMetaClassDescription<DialogResource>()));
    mhGate = logictest::LogicWorld::AddSet("gate.prop");

    // Cleared before the recorders are added; a recorder left in a list would write its event
    // twice.
    ClearDialogUICallbackLists();
    gRunHeard.clear();
    DialogUI& ui = DialogUI::Get();
    ui.GetDlgBeginCallbacks().Add(NewCallback(&Record<kBegin>));
    ui.GetDlgEndCallbacks().Add(NewCallback(&Record<kEnd>));
    ui.GetBranchBeginCallbacks().Add(NewCallback(&Record<kBranchBegin>));
    ui.GetBranchEndCallbacks().Add(NewCallback(&Record<kBranchEnd>));
    ui.GetItemBeginCallbacks().Add(NewCallback(&Record<kItemBegin>));
    ui.GetItemEndCallbacks().Add(NewCallback(&Record<kItemEnd>));
    ui.GetExchangeBeginCallbacks().Add(NewCallback(&Record<kExchangeBegin>));
    ui.GetExchangeEndCallbacks().Add(NewCallback(&Record<kExchangeEnd>));
    ui.GetNewChoiceCallbacks().Add(NewCallback(&Record<kChoices>));
}

// Dialogs are reset first, while the resource and chores are still cached. The hero and both
// handles are let go before the cache shuts down, and the seams and hooks go back to their default
// state last, so nothing set in them carries over to the next test.
DialogRunTest::~DialogRunTest() {
    mManager.Reset();
    mManager.ReleaseResource();
    mManager.SetExchangeRepeatedCallback(String());
    mManager.ClearBehaviors();
    DialogUI::Reset();
    ClearDialogUICallbackLists();
    DialogUI::ForgetScriptCallback();
    *GetTimedTextOptions() = 0;
    Subtitle::EndAll();
    PlaybackController::KillAll();
    GetCurrentDialogIds() = CurrentDialogIds{};
    ScriptManager::Shutdown();
    LanguageDatabase::ReleaseLoaded();
    mpHero.reset();
    mhTalk = Handle<DialogResource>();
    mhGate = Handle<PropertySet>();
    mCache.Shutdown();
    gDialogSeams = DialogSeams{};
    gScriptObjectSeams = ScriptObjectSeams{};
    gTimedTextHooks = TimedTextHooks{};
    gTextSourceHooks = TextSourceHooks{};
}

// This is the live list, not a copy: it grows with later events and is emptied by TakeHeard.
std::vector<std::string>& DialogRunTest::Heard() {
    return gRunHeard;
}

// The swap leaves the shared list empty, so each call returns just what was heard since the
// previous one.
std::vector<std::string> DialogRunTest::TakeHeard() {
    std::vector<std::string> heard;
    heard.swap(gRunHeard);
    return heard;
}

// A new dialog already has branch 0, which is named "start" here instead of adding another. With
// mNextUID at 10, the dialog gets 10 and the branch 11, with parent 10.
Ptr<DialogDialog> DialogRunTest::AddDialog(const char* name) {
    const Ptr<DialogDialog> dialog = mpResource->NewDialog();
    dialog->mName = name;
    dialog->mUID = mNextUID++;
    const Ptr<DialogBranch> start = dialog->GetBranch(0);
    start->mName = "start";
    start->mUID = mNextUID++;
    start->mParentUID = int32_t(dialog->mUID);
    return dialog;
}

Ptr<DialogBranch> DialogRunTest::AddBranch(DialogDialog& dialog, const char* name) {
    const Ptr<DialogBranch> branch = dialog.AddNewBranch();
    branch->mName = name;
    branch->mUID = mNextUID++;
    branch->mParentUID = int32_t(dialog.mUID);
    return branch;
}

// The parent is recorded by the branch's mUID, so the branch must have its number before items are
// added.
Ptr<DialogItem> DialogRunTest::AddItem(DialogBranch& branch, DialogBranch::ItemList list, const char* name) {
    const Ptr<DialogItem> item = branch.AddNewItem(list);
    item->mName = name;
    item->mUID = mNextUID++;
    item->mParentUID = int32_t(branch.mUID);
    return item;
}

// No parent is set, as a solo item belongs to the resource and not to a branch.
Ptr<DialogItem> DialogRunTest::AddSoloItem(const char* name) {
    const Ptr<DialogItem> item = mpResource->NewSoloItem();
    item->mName = name;
    item->mUID = mNextUID++;
    return item;
}

Ptr<DialogExchange> DialogRunTest::AddExchange(DialogItem& item, std::initializer_list<int32_t> lines,
                                               const char* chore) {
    Ptr<DialogExchange> exchange = item.AddNewExchange();
    exchange->mUID = mNextUID++;
    for (const int32_t langID : lines) {
        Ptr<DialogLine> line;
        // CreateLine does two jobs: its result is what the exchange lists, and it fills the
        // pointer used below.
        exchange->AddLineElem(mpResource->CreateLine(&line));
        line->mLangResProxy.mLangID = langID;
        line->mUID = mNextUID++;
        line->mParentUID = int32_t(exchange->mUID);
    }
    if (chore)
        exchange->mhChore = Handle<Chore>(String(chore));
    return exchange;
}

// Every gated element tests the same property set, so one call to Open switches all of them
// together.
void DialogRunTest::GiveGate(DialogBase& element) {
    element.GetRule()->mConditions.mItems[String("A")] = logictest::MakeItem("Game Logic", {{"open", 1}});
    element.GetRule()->SetTargetProps(mhGate);
}

void DialogRunTest::Open(bool open) {
    mhGate.GetObject()->SetKeyValue(Symbol("open"), int32_t(open ? 1 : 0));
}

// The cache receives the new chore; the returned pointer is for further setup, and callers must
// not delete it.
Chore* DialogRunTest::AddChore(const char* name, float length, uint32_t flags) {
    auto* const chore = new Chore;
    chore->mName = name;
    chore->mLength = length;
    chore->mFlags = flags;
    mCache.AddObject(String(name), chore, GetMetaClassDescription<Chore>());
    return chore;
}

Chore* DialogRunTest::AddSpokenChore(const char* name, float length, uint32_t flags) {
    if (!mpHero) {
        mpHero.reset(Agent::Create(String("hero"), nullptr));
        auto* const line = new LanguageResource(cvtest::MakeLine(9, "Evening [nods] all"));
        mCache.AddObject(String("hero_line.langres"), line, GetMetaClassDescription<LanguageResource>());
    }
    Chore* const chore = AddChore(name, length, flags);
    const int32_t resource = chore->AddResource(String("hero_line.langres"));
    // The line's resource is given the chore's own length, so both run equally long.
    chore->GetResource(resource)->mResLength = length;
    chore->GetAgent(chore->AddAgent(String("hero")))->AddResource(resource);
    return chore;
}

int32_t DialogRunTest::Run(const char* name, const char* branch) {
    return mManager.RunDialog(mhTalk, String(name), String(branch));
}

DialogInstance* DialogRunTest::Instance(int32_t id) const {
    return mManager.GetDialogInstance(id);
}

// One frame updates the manager, then playback, then the user interface. Time moves by the fixed
// kFrameSeconds and not by a clock, so Frame(3) always advances playback by three such steps; zero
// does nothing.
void DialogRunTest::Frame(int frames) {
    for (int i = 0; i < frames; ++i) {
        mManager.Update();
        PlaybackController::UpdateAll(kFrameSeconds, kFrameSeconds);
        DialogUI::Get().Update();
    }
}

} // namespace dialogtest
