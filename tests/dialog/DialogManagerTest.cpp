// The legacy dialog manager: dialogs and solo items start one update late, a newer dialog replaces the
// queued one and stops the current one, finished instances retire with their end callbacks, callbacks
// that run dialogs from inside an update, stops, resets, queries, and the run-time state set.
#include <string>
#include <vector>

#include "app/seams/SubsystemSeams.h"
#include "chore/CurrentDialogIds.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/Callbacks.h"
#include "lang/DialogUI.h"
#include "object/PropertySet.h"
#include "render/objects/TextSources.h"
#include "scene/Scene.h"
#include "script/ScriptObjectSeams.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dialogtest::DialogWorld;

// What the dialog user interface heard, in order: "begin 1", "end 1".
std::vector<std::string> gHeard;
void HeardBegin(int id) {
    gHeard.push_back("begin " + std::to_string(id));
}
void HeardEnd(int id) {
    gHeard.push_back("end " + std::to_string(id));
}
std::string B(int id) {
    return "begin " + std::to_string(id);
}
std::string E(int id) {
    return "end " + std::to_string(id);
}
std::vector<int> gStopped;
void HeardStop(int id) {
    gStopped.push_back(id);
}

// A resource "talk.dlg" held by the cache: dialogs "intro", "outro" and "both", each offering a choice in
// its start branch (so that it plays until stopped), solo items "bark" (spoken), "mutter" (not spoken) and
// "both", each with an exchange of one line played as timed text (which no update here advances); the
// manager and the dialog user interface are fresh and record what they do.
struct ManagerWorld : DialogWorld {
    DialogManager& manager = DialogManager::Get();
    Handle<DialogResource> talk;

    ManagerWorld() {
        auto* const resource = new DialogResource;
        resource->mName = "talk.dlg";
        for (const char* name : {"intro", "outro", "both"}) {
            const Ptr<DialogDialog> dialog = resource->NewDialog();
            dialog->mName = name;
            dialog->GetStartBranch()->AddNewItem(DialogBranch::eChoiceItems);
        }
        for (const char* name : {"bark", "mutter", "both"}) {
            const Ptr<DialogItem> item = resource->NewSoloItem();
            item->mName = name;
            dialogtest::AddExchange(*resource, *item, {1});
        }
        resource->FindSoloItem(String("mutter"), false)->mbSpoken = false;
        talk = Handle<DialogResource>(ObjCacheManager::Get()->AddObject(
            String("talk.dlg"), resource, GetMetaClassDescription<DialogResource>()));
        InstallDialogSeams();
        gDialogSeams.ResetDialogSystemChoice();
        manager.Reset();
        gHeard.clear();
        gStopped.clear();
        DialogUI::Get().GetDlgBeginCallbacks().Add(NewCallback(&HeardBegin));
        DialogUI::Get().GetDlgEndCallbacks().Add(NewCallback(&HeardEnd));
    }
    ~ManagerWorld() {
        manager.Reset();
        manager.ReleaseResource();
        DialogUI::Reset();
        DialogUI::Get().GetDlgBeginCallbacks().Clear();
        DialogUI::Get().GetDlgEndCallbacks().Clear();
        gDialogSeams = DialogSeams{};
        gScriptObjectSeams = ScriptObjectSeams{};
        gTextSourceHooks = TextSourceHooks{};
    }
    int32_t Run(const char* name, const char* branch = "") {
        return manager.RunDialog(talk, String(name), String(branch));
    }
    // The instance's stop callbacks report to gStopped.
    void WatchStops(int32_t id) {
        manager.GetDialogInstance(id)->GetStopCallbacks().Add(NewCallback(&HeardStop));
    }
};

// "DialogRun" answers an id at once; the instance is found, queued, until the next update makes it the
// current one and calls the dialog-begin callbacks; it plays its dialog from the branch asked.
TEST(DialogManager, ADialogStartsAtTheNextUpdate) {
    ManagerWorld w;
    const int32_t id = w.Run("intro", "start");
    EXPECT_GE(id, 1);
    DialogInstance* const instance = w.manager.GetDialogInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mInstanceID, id);
    EXPECT_TRUE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(w.manager.GetCurrentInstance(), nullptr);
    EXPECT_EQ(w.manager.GetInstanceID(instance), id);
    EXPECT_TRUE(gHeard.empty());
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), id);
    EXPECT_EQ(w.manager.GetCurrentInstance(), instance);
    EXPECT_EQ(instance->GetActiveDialogName(), "intro");
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(id)}));
    EXPECT_EQ(w.Run("outro"), id + 1);
}

// Running a dialog while another is current stops the current one at once (its stop callbacks run); the
// next update deletes it with its end callbacks before the new one's begin callbacks.
TEST(DialogManager, ANewDialogStopsTheCurrentOne) {
    ManagerWorld w;
    const int32_t first = w.Run("intro");
    w.manager.Update();
    w.WatchStops(first);
    const int32_t second = w.Run("outro");
    EXPECT_EQ(gStopped, (std::vector<int>{first}));
    EXPECT_TRUE(w.manager.GetDialogInstance(first)->IsFinished());
    w.manager.Update();
    EXPECT_EQ(w.manager.GetDialogInstance(first), nullptr);
    EXPECT_EQ(w.manager.GetCurrentID(), second);
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(first), E(first), B(second)}));
}

// Two dialogs run before an update: only the second starts; the first never runs and is deleted (the
// sanitizer run shows nothing leaks).
TEST(DialogManager, OnlyTheLastQueuedDialogStarts) {
    ManagerWorld w;
    const int32_t first = w.Run("intro");
    const int32_t second = w.Run("outro");
    EXPECT_EQ(w.manager.GetDialogInstance(first), nullptr);
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), second);
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(second)}));
}

// A dialog-begin callback that runs another dialog: the first starts now (it plays its dialog), the
// second waits, queued, for the next update, which stops the first and starts the second.
TEST(DialogManager, ADialogRunFromABeginCallbackWaitsForTheNextUpdate) {
    ManagerWorld w;
    static ManagerWorld* sWorld = nullptr;
    static int32_t sQueued = -1;
    static int32_t sFirst = -1;
    sWorld = &w;
    sQueued = -1;
    w.manager.Update(); // nothing queued: nothing happens
    DialogUI::Get().GetDlgBeginCallbacks().Add(NewCallback(+[](int id) {
        if (id == sFirst)
            sQueued = sWorld->Run("outro");
    }));
    const int32_t first = w.Run("intro");
    sFirst = first;
    w.manager.Update();
    DialogInstance* const firstInstance = w.manager.GetDialogInstance(first);
    ASSERT_NE(firstInstance, nullptr);
    EXPECT_EQ(sQueued, first + 1);
    EXPECT_EQ(w.manager.GetCurrentID(), first);
    EXPECT_TRUE(firstInstance->IsFinished()); // the callback's run stopped the current dialog
    EXPECT_NE(w.manager.GetDialogInstance(sQueued), nullptr);
    EXPECT_FALSE(w.manager.IsPending(sQueued));
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), sQueued);
    EXPECT_EQ(w.manager.GetCurrentInstance()->GetActiveDialogName(), "outro");
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(first), E(first), B(sQueued)}));
}

// Solo items wait in the pending list, never stop the current dialog nor become current; several run
// together; a spoken one gets the begin and end callbacks, an unspoken one neither.
TEST(DialogManager, SoloItems) {
    ManagerWorld w;
    const int32_t dialog = w.Run("intro");
    w.manager.Update();
    const int32_t bark = w.Run("bark");
    const int32_t mutter = w.Run("mutter");
    EXPECT_TRUE(w.manager.IsPending(bark));
    EXPECT_EQ(w.manager.GetPendingSoloItem(bark)->mName, "bark");
    EXPECT_EQ(w.manager.GetPendingSoloItem(dialog), nullptr);
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), dialog);
    EXPECT_FALSE(w.manager.GetCurrentInstance()->IsFinished());
    EXPECT_EQ(w.manager.CountSoloItemInstances(), 2);
    DCArray<int> ids;
    ids.PushBack(99);
    w.manager.CollectSoloItemInstanceIDs(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], bark);
    EXPECT_EQ(ids[1], mutter);
    EXPECT_EQ(w.manager.GetCurrentOrSoleSoloItemID(), dialog);
    for (const int32_t id : {bark, mutter, dialog})
        EXPECT_TRUE(w.manager.StopDialog(id));
    w.manager.Update();
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(dialog), B(bark), E(dialog), E(bark)}));
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(w.manager.GetCurrentOrSoleSoloItemID(), -1);
}

// Stopping what has not started deletes it at once: the dialog user interface hears nothing, but its stop
// callbacks (where waiting script threads sit) hear its id, as at the end of a run; stopping an unknown
// id answers false.
TEST(DialogManager, StoppingQueuedAndPendingInstances) {
    ManagerWorld w;
    const int32_t dialog = w.Run("intro");
    const int32_t solo = w.Run("bark");
    w.WatchStops(dialog);
    w.WatchStops(solo);
    EXPECT_TRUE(w.manager.StopDialog(dialog));
    EXPECT_TRUE(w.manager.StopDialog(solo));
    EXPECT_EQ(gStopped, (std::vector<int>{dialog, solo}));
    EXPECT_FALSE(w.manager.StopDialog(solo));
    EXPECT_FALSE(w.manager.StopDialog(solo + 77));
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    w.manager.Update();
    EXPECT_EQ(gStopped, (std::vector<int>{dialog, solo}));
    EXPECT_TRUE(gHeard.empty());
}

// StopAll stops what runs (stop callbacks, once a run), deletes what waits, and leaves the current id.
TEST(DialogManager, StopAll) {
    ManagerWorld w;
    const int32_t running = w.Run("intro");
    w.manager.Update();
    w.WatchStops(running);
    const int32_t solo = w.Run("bark");
    w.manager.Update();
    ASSERT_NE(w.manager.GetDialogInstance(solo), nullptr);
    w.WatchStops(solo);
    w.Run("bark");
    w.Run("outro"); // stops the running dialog too (its end is told here), then is deleted queued
    EXPECT_EQ(gStopped, (std::vector<int>{running}));
    gStopped.clear();
    w.manager.StopAll();
    // The dialog was stopped already: its end is not told again.
    EXPECT_EQ(gStopped, (std::vector<int>{solo}));
    EXPECT_EQ(w.manager.GetCurrentID(), running);
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), -1);
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
}

// Names that are neither a dialog nor a solo item, or both, and resources that cannot be had, run
// nothing: -1 with a console line.
TEST(DialogManager, RunRefusals) {
    ManagerWorld w;
    const int32_t before = w.Run("intro");
    w.manager.StopDialog(before);
    struct Case {
        Handle<DialogResource> resource;
        const char* name;
    };
    const Case cases[] = {
        {w.talk, "both"},
        {w.talk, "nobody"},
        {Handle<DialogResource>(), "intro"},
        {Handle<DialogResource>(String("missing.dlg")), "intro"},
    };
    for (const Case& c : cases) {
        const cvtest::ConsoleErrorCount console;
        EXPECT_EQ(w.manager.RunDialog(c.resource, String(c.name), String()), -1) << c.name;
        EXPECT_GE(console.Errors(), 1) << c.name;
    }
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(w.Run("intro"), before + 1); // the refusals used up no id
}

// Continue: an unknown id is refused; the current instance already playing the dialog is left as it is;
// otherwise the request is queued and the next update makes the instance current with begin callbacks.
TEST(DialogManager, ContinueDialog) {
    ManagerWorld w;
    const int32_t first = w.Run("intro");
    EXPECT_FALSE(w.manager.ContinueDialog(first + 5, String("intro"), String()));
    w.manager.Update();
    const int32_t solo = w.Run("bark");
    w.manager.Update();
    EXPECT_TRUE(w.manager.ContinueDialog(first, String("INTRO"), String()));
    w.manager.Update();
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(first), B(solo)}));
    EXPECT_TRUE(w.manager.ContinueDialog(first, String("outro"), String("start")));
    EXPECT_EQ(w.manager.GetDialogInstance(first), w.manager.GetCurrentInstance());
    w.manager.Update();
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(first), B(solo), B(first)}));
    EXPECT_EQ(w.manager.GetCurrentInstance()->GetActiveDialogName(), "outro");
    // A solo item's run refuses to play a dialog.
    EXPECT_TRUE(w.manager.ContinueDialog(solo, String("intro"), String()));
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), solo);
    EXPECT_EQ(w.manager.GetCurrentInstance()->GetActiveDialogName(), "");
}

// A continue request whose instance ends before the next update starts nothing: the update deletes the
// instance and drops the request with it, so the end callbacks no longer find the instance, no begin
// callback names the gone id and it does not become current again.
TEST(DialogManager, AContinueRequestGoesWithItsEndedInstance) {
    ManagerWorld w;
    static ManagerWorld* sWorld = nullptr;
    static std::vector<bool> sFoundAtEnd;
    sWorld = &w;
    sFoundAtEnd.clear();
    const int32_t id = w.Run("intro");
    w.manager.Update();
    DialogUI::Get().GetDlgEndCallbacks().Add(NewCallback(+[](int ended) {
        sFoundAtEnd.push_back(sWorld->manager.GetDialogInstance(ended) != nullptr);
        sFoundAtEnd.push_back(gScriptObjectSeams.DialogInstanceGetEndCallbacks(ended) != nullptr);
    }));
    EXPECT_TRUE(w.manager.ContinueDialog(id, String("outro"), String()));
    EXPECT_TRUE(w.manager.StopDialog(id));
    w.manager.Update();
    EXPECT_EQ(sFoundAtEnd, (std::vector<bool>{false, false}));
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(id), E(id)}));
    EXPECT_EQ(w.manager.GetCurrentID(), -1);
    EXPECT_EQ(w.manager.GetDialogInstance(id), nullptr);
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    w.manager.Update();
    EXPECT_EQ(gHeard, (std::vector<std::string>{B(id), E(id)}));
}

// Reset deletes everything without a callback and empties the chore agent remap, but keeps the
// behaviour switches and the id counter.
TEST(DialogManager, ResetKeepsSwitchesAndIds) {
    ManagerWorld w;
    w.manager.SetBehavior(DialogManager::eDialogBehavior_BGChoreVersion2);
    Map<String, String> remap;
    remap[String("hero")] = String("visitor");
    w.manager.SetChoreAgentRemap(remap);
    const int32_t first = w.Run("intro");
    w.manager.Update();
    w.WatchStops(first);
    w.Run("outro");
    const int32_t last = w.Run("bark");
    gStopped.clear();
    gHeard.clear();
    w.manager.Reset();
    EXPECT_TRUE(gStopped.empty());
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(w.manager.GetCurrentID(), -1);
    EXPECT_TRUE(w.manager.GetChoreAgentRemap().empty());
    EXPECT_TRUE(w.manager.HasBehavior(DialogManager::eDialogBehavior_BGChoreVersion2));
    EXPECT_FALSE(w.manager.HasBehavior(DialogManager::eDialogBehavior_BCEnterItem));
    w.manager.Update();
    EXPECT_TRUE(gHeard.empty());
    EXPECT_EQ(w.Run("intro"), last + 1);
}

// Closing every scene ends every dialog and solo item the way a reset does: no stop, begin or end
// callback, the current id gone; the dialogs queued before it never start.
TEST(DialogManager, ClosingEverySceneEndsTheDialogs) {
    ManagerWorld w;
    const int32_t running = w.Run("intro");
    w.Run("bark");
    w.manager.Update();
    w.WatchStops(running);
    w.Run("mutter");
    w.Run("outro");
    gStopped.clear();
    gHeard.clear();
    Scene::RemoveAll();
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(w.manager.GetCurrentID(), -1);
    w.manager.Update();
    EXPECT_TRUE(gStopped.empty());
    EXPECT_TRUE(gHeard.empty());
}

// With the Dlg graph as the dialog system the legacy update does nothing, even with instances queued.
TEST(DialogManager, NothingRunsUnderTheDlgGraph) {
    ManagerWorld w;
    const int32_t id = w.Run("intro");
    gDialogSeams.SetDlg20SystemEnabled(true);
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), -1);
    EXPECT_TRUE(gHeard.empty());
    gDialogSeams.ResetDialogSystemChoice();
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentID(), id);
}

// Script threads wait in an instance's stop callbacks, found by id whether it runs, waits queued or
// pending; an id no instance has gives none.
TEST(DialogManager, ScriptThreadsFindTheStopCallbacks) {
    ManagerWorld w;
    const int32_t dialog = w.Run("intro");
    const int32_t solo = w.Run("bark");
    EXPECT_EQ(gScriptObjectSeams.DialogInstanceGetEndCallbacks(dialog),
              &w.manager.GetDialogInstance(dialog)->GetStopCallbacks());
    EXPECT_EQ(gScriptObjectSeams.DialogInstanceGetEndCallbacks(solo),
              &w.manager.GetDialogInstance(solo)->GetStopCallbacks());
    EXPECT_EQ(gScriptObjectSeams.DialogInstanceGetEndCallbacks(solo + 9), nullptr);
    w.manager.Update();
    w.WatchStops(dialog);
    w.manager.StopDialog(dialog);
    EXPECT_EQ(gStopped, (std::vector<int>{dialog}));
}

// The run-time state set: a checked key whose sub-set has no own keys goes at the next update, one with
// keys stays; clearing empties the set, and so does the shutdown, which ends every dialog quietly.
TEST(DialogManager, RuntimeStateKeys) {
    ManagerWorld w;
    w.manager.Initialize();
    const Handle<PropertySet> runtime = w.manager.GetRuntimeDialogLogic();
    ASSERT_NE(runtime.GetObject(), nullptr);
    EXPECT_EQ(runtime.GetObjectName(), "runtime_dialog_logic.prop");
    PropertySet* const set = runtime.GetObject();
    set->SetKeyValue(Symbol("empty"), PropertySet(), true);
    PropertySet full;
    full.SetKeyValue(Symbol("dlg visited"), true, true);
    set->SetKeyValue(Symbol("full"), full, true);
    w.manager.AddRuntimeKeyForCleanup(String("empty"));
    w.manager.AddRuntimeKeyForCleanup(String("full"));
    w.manager.AddRuntimeKeyForCleanup(String("absent"));
    w.manager.Update();
    EXPECT_FALSE(set->ExistKey(Symbol("empty"), false));
    EXPECT_TRUE(set->ExistKey(Symbol("full"), false));
    w.manager.ClearRuntimeState();
    EXPECT_EQ(set->GetNumKeys(false), 0);
    // The engine's shutdown of the legacy system: everything ends without callbacks and the set empties.
    set->SetKeyValue(Symbol("full"), full, true);
    w.Run("intro");
    w.manager.Shutdown();
    EXPECT_FALSE(w.manager.IsAnyDialogActive());
    EXPECT_EQ(set->GetNumKeys(false), 0);
    w.manager.Update();
    EXPECT_TRUE(gHeard.empty());
}

// The creating-instance id is the one line playback reads, and a reset leaves it.
TEST(DialogManager, CreatingInstanceIdIsTheEnginesOne) {
    ManagerWorld w;
    w.manager.SetCreatingInstanceID(7);
    EXPECT_EQ(GetCurrentDialogIds().mCreatingInstanceId, 7);
    w.manager.Reset();
    EXPECT_EQ(w.manager.GetCreatingInstanceID(), 7);
    w.manager.SetCreatingInstanceID(-1);
}

// The dialog acting belongs to: a creating instance above 0, else the one running instance, else none.
TEST(DialogManager, CurrentDialogIdFallsBackToTheOnlyRun) {
    ManagerWorld w;
    EXPECT_EQ(w.manager.GetCurrentDialogID(), -1);
    const int32_t id = w.Run("intro");
    EXPECT_EQ(w.manager.GetCurrentDialogID(), -1); // queued, not running yet
    w.manager.Update();
    EXPECT_EQ(w.manager.GetCurrentDialogID(), id);
    EXPECT_EQ(gDialogSeams.CurrentLegacyDialogID(), id);
    w.manager.SetCreatingInstanceID(0);
    EXPECT_EQ(w.manager.GetCurrentDialogID(), id);
    w.manager.SetCreatingInstanceID(id + 5);
    EXPECT_EQ(w.manager.GetCurrentDialogID(), id + 5);
    w.manager.SetCreatingInstanceID(-1);
    const int32_t solo = w.Run("bark");
    w.manager.Update();
    ASSERT_NE(w.manager.GetDialogInstance(solo), nullptr);
    ASSERT_NE(w.manager.GetDialogInstance(id), nullptr);
    EXPECT_EQ(w.manager.GetCurrentDialogID(), -1); // two run
}

} // namespace
