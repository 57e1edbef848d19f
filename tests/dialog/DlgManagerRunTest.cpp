// The Dlg manager: its creation by the dialog-system choice with the chain contexts and class bits, stops
// asked for during its update carried out after it in request order, shutdown (no dialog-end callback,
// post-exit calls run), the dialog state cleared, resets with scenes and save-game loads, the seams it
// fills, and the text objects' Dlg text source.
#include <gtest/gtest.h>

#include "chore/CurrentDialogIds.h"
#include "dialog/DlgNodeChainContext.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/InstallDialogSeams.h"
#include "game/logic/DlgServices.h"
#include "lang/LanguageDB.h"
#include "render/objects/TextSources.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptObjectSeams.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DlgSystemTestSupport.h"

namespace {

using dlgsys::DlgSystemTest;
using dlgsys::IdLog;
using DlgManagerRun = DlgSystemTest;

int luaManagerRunYield(lua_State* L) {
    return ScriptYield(L);
}
int luaManagerRunStop(lua_State* L) {
    if (DlgManager* const manager = DlgManager::GetInstance()) {
        manager->StopInstance(static_cast<int32_t>(lua_tointeger(L, 1)), true, true);
        lua_pushinteger(L, manager->GetNumQueuedStops());
        return 1;
    }
    return 0;
}

// Without "dialog_system_info.prop" there is no manager until the scripts switch the Dlg system on; then
// the next start-up check makes it (once), with flags 3, ids from 1, the chain contexts {1, 2, 3} and the
// class bits.
TEST_F(DlgManagerRun, CreatedOnlyOnceTheDlgSystemIsSelected) {
    DestroyDlgManager();
    ResetDialogSystemVersion();
    CreateDlgManager();
    EXPECT_EQ(DlgManager::GetInstance(), nullptr);
    SetDlg20SystemEnabled(true);
    CreateDlgManager();
    DlgManager* const manager = DlgManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    CreateDlgManager();
    EXPECT_EQ(DlgManager::GetInstance(), manager);
    EXPECT_TRUE(manager->IsInitialised());
    EXPECT_EQ(manager->GetFlags(), 3);
    EXPECT_EQ(manager->GetCommandMask(), 3);
    EXPECT_EQ(manager->GetNextUniqueID(), 1);
    EXPECT_EQ(manager->GetNextUniqueID(), 2);
    EXPECT_EQ(manager->GetPlayingInstanceID(), -1);
    manager->SetPlayingInstanceID(6);
    EXPECT_EQ(GetCurrentDialogIds().mDlgPlayingId, 6);

    for (int pass = 0; pass < 2; ++pass) {
        const auto& registry = DlgNodeChainContext::GetRegistry();
        EXPECT_EQ(registry.size(), 3u);
        EXPECT_EQ(DlgNodeChainContext::Find(1), &GetDlgNodeChainContextUnspecified());
        EXPECT_EQ(DlgNodeChainContext::Find(2), &GetDlgNodeChainContextAction());
        EXPECT_EQ(DlgNodeChainContext::Find(3), &GetDlgNodeChainContextData());
        EXPECT_EQ(DlgNodeChainContext::Find(0), nullptr);
        EXPECT_EQ(DlgNodeChainContext::Find(4), nullptr);
        DlgNodeChainContext::RegisterAll();
    }
    EXPECT_EQ(GetDlgNodeChainContextAction().GetCategoryFlag(), 1u);
    EXPECT_EQ(GetDlgNodeChainContextData().GetCategoryFlag(), 4u);
    EXPECT_EQ(GetDlgNodeChainContextUnspecified().GetCategoryFlag(), 0u);

    const int32_t bits[][2] = {{1, 1}, {2, 2}, {12, 2048}, {17, 65536}, {0, 0}, {18, 0}};
    for (const auto& b : bits)
        EXPECT_EQ(GetDlgNodeClassBit(b[0]), b[1]) << b[0];
    mpManager = manager;
}

// Stops that a script node asks for during the manager's update are queued and carried out after it, in
// the order asked; the stopped dialogs' end callbacks run then.
TEST_F(DlgManagerRun, StopsFromScriptNodesWaitForTheUpdate) {
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "ManagerRunYield", &luaManagerRunYield);
    lua_register(L, "ManagerRunStop", &luaManagerRunStop);
    DlgNodeScript* const hold = Add<DlgNodeScript>("hold");
    hold->mScriptText = "while true do ManagerRunYield() end";
    hold->mbBlocking = true;
    const int32_t a = mpManager->RunDlg(NewRun(), DlgObjID("hold"), false);
    const int32_t b = mpManager->RunDlg(NewRun(), DlgObjID("hold"), false);
    mpManager->Update();
    ASSERT_NE(mpManager->FindInstance(a), nullptr);
    ASSERT_NE(mpManager->FindInstance(b), nullptr);
    IdLog ended;
    ended.Watch(mpManager->FindInstance(b)->GetEndCallbacks());
    ended.Watch(mpManager->FindInstance(a)->GetEndCallbacks());

    DlgNodeScript* const stopper = Add<DlgNodeScript>("stopper");
    stopper->mScriptText = "queued = { ManagerRunStop(" + String(std::to_string(b).c_str()) +
                           "), ManagerRunStop(" + String(std::to_string(a).c_str()) + ") }";
    const int32_t c = mpManager->RunDlg(NewRun(), DlgObjID("stopper"), false);
    mpManager->Update();
    EXPECT_EQ(Eval("return queued[1] .. ',' .. queued[2]"), "1,2");
    EXPECT_EQ(ended.mIDs, (std::vector<int32_t>{b, a}));
    EXPECT_EQ(mpManager->FindInstance(a), nullptr);
    EXPECT_EQ(mpManager->FindInstance(b), nullptr);
    EXPECT_EQ(mpManager->FindInstance(c), nullptr);
    EXPECT_EQ(mpManager->GetNumQueuedStops(), 0);
    // Outside the update a stop is carried out at once.
    const int32_t d = mpManager->RunDlg(NewRun(), DlgObjID("hold"), false);
    mpManager->StopInstance(d, true, false);
    EXPECT_EQ(mpManager->FindInstance(d), nullptr);
}

// Played dialogs call the begin and end callbacks with their id; look-ahead runs call none.
TEST_F(DlgManagerRun, BeginAndEndCallbacksOfPlayedDialogs) {
    Add<DlgNodeText>("line");
    IdLog begun;
    IdLog ended;
    begun.Watch(GetDlgDialogBeginCallbacks());
    ended.Watch(GetDlgDialogEndCallbacks());
    const int32_t id = Play("line");
    EXPECT_EQ(begun.mIDs, std::vector<int32_t>{id});
    EXPECT_EQ(ended.mIDs, std::vector<int32_t>{id});
    mpManager->RunDlg(NewRun(eDlgMode_Evaluate), DlgObjID("line"), false);
    mpManager->Update();
    EXPECT_EQ(begun.mIDs.size(), 1u);
    EXPECT_EQ(ended.mIDs.size(), 1u);
}

// When a played dialog retires its dialog-end callbacks run before its post-exit script calls, which run
// in the order they were queued; empty entries are passed over.
TEST_F(DlgManagerRun, RetireRunsEndCallbacksThenPostExitCalls) {
    struct Seen {
        void Called(int32_t) { mAtEnd = Eval("return order"); }
        std::string mAtEnd;
    } seen;
    GetDlgDialogEndCallbacks().Add(new MethodOptimizedImpl<Seen, void(int32_t)>(&seen, &Seen::Called));
    Eval("order = ''");
    DlgNodeScript* const first = Add<DlgNodeScript>("first");
    first->mScriptText = "order = order .. 'a'";
    first->mbExecuteOnInstanceRetire = true;
    DlgNodeScript* const second = Add<DlgNodeScript>("second", first);
    second->mScriptText = "order = order .. 'b'";
    second->mbExecuteOnInstanceRetire = true;
    const Ptr<DlgContext> run = NewRun();
    run->AddPostExitScriptCall(String());
    const int32_t id = mpManager->RunDlg(run, DlgObjID("first"), false);
    mpManager->Update();
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(seen.mAtEnd, "");
    EXPECT_EQ(Eval("return order"), "ab");
}

// A dialog-end callback that stops the dialog it is told of (outside the manager's update, where stops are
// carried out at once) finds it already leaving: the dialog retires once, with one call of each callback,
// instead of retiring again inside its own retirement until the stack is spent.
TEST_F(DlgManagerRun, EndCallbackThatStopsItsDialogRetiresItOnce) {
    lua_register(ScriptManager::GetState(), "ManagerRunYield", &luaManagerRunYield);
    DlgNodeScript* const hold = Add<DlgNodeScript>("hold");
    hold->mScriptText = "while true do ManagerRunYield() end";
    hold->mbBlocking = true;
    struct Stopper {
        void Called(int32_t id) {
            ++mCalls;
            // Bounded, so that the test ends even when each stop retires the dialog again.
            if (mCalls < 5)
                DlgManager::GetInstance()->StopInstance(id, true, true);
        }
        int mCalls = 0;
    } stopper;
    GetDlgDialogEndCallbacks().Add(
        new MethodOptimizedImpl<Stopper, void(int32_t)>(&stopper, &Stopper::Called));
    const int32_t id = Play("hold");
    ASSERT_NE(mpManager->FindInstance(id), nullptr);
    mpManager->StopInstance(id, true, false);
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(stopper.mCalls, 1);
    EXPECT_EQ(mpManager->GetNumRunning(), 0);
}

// A run's own end callbacks (what a script waiting on it hears) are called once, by whatever ends it: a stop
// asks for them or not, and the stopped run's later update, in the same step (a stop from its first update,
// which a script start runs at once) or the next frame (a stop that leaves it for later removal), calls
// none of its own.
IdLog* sFirstUpdateEnded = nullptr;
int luaManagerRunWatchAndStop(lua_State* L) {
    DlgManager* const manager = DlgManager::GetInstance();
    const int32_t id = static_cast<int32_t>(lua_tointeger(L, 1));
    if (const Ptr<DlgInstance> instance = manager->FindInstance(id))
        sFirstUpdateEnded->Watch(instance->GetEndCallbacks());
    manager->StopInstance(id, true, lua_toboolean(L, 2) != 0);
    return 0;
}

TEST_F(DlgManagerRun, StoppedRunCallsItsEndCallbacksOnce) {
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "ManagerRunYield", &luaManagerRunYield);
    lua_register(L, "ManagerRunWatchAndStop", &luaManagerRunWatchAndStop);
    DlgNodeScript* const hold = Add<DlgNodeScript>("hold");
    hold->mScriptText = "while true do ManagerRunYield() end";
    hold->mbBlocking = true;
    const struct {
        bool mNotify;
        size_t mCalls;
    } cases[] = {{true, 1u}, {false, 0u}};
    for (const auto& c : cases) {
        const int32_t id = Play("hold");
        IdLog ended;
        ended.Watch(mpManager->FindInstance(id)->GetEndCallbacks());
        mpManager->StopInstance(id, false, c.mNotify);
        ASSERT_NE(mpManager->FindInstance(id), nullptr);
        mpManager->Update();
        EXPECT_EQ(mpManager->FindInstance(id), nullptr);
        EXPECT_EQ(ended.mIDs.size(), c.mCalls) << "later removal, notify " << c.mNotify;
    }
    for (const auto& c : cases) {
        IdLog ended;
        sFirstUpdateEnded = &ended;
        const Ptr<DlgContext> run = NewRun();
        const int32_t id = run->GetID();
        const char* const name = c.mNotify ? "stop_notify" : "stop_quiet";
        DlgNodeScript* const stopper = Add<DlgNodeScript>(name);
        stopper->mScriptText = "ManagerRunWatchAndStop(" + String(std::to_string(id).c_str()) +
                               (c.mNotify ? ", true)" : ", false)");
        EXPECT_EQ(mpManager->RunDlg(run, DlgObjID(name), true), id);
        sFirstUpdateEnded = nullptr;
        EXPECT_EQ(mpManager->FindInstance(id), nullptr);
        EXPECT_EQ(ended.mIDs.size(), c.mCalls) << "first update, notify " << c.mNotify;
    }
}

// At shutdown the callback lists are cleared before the dialogs are removed: no dialog-end callback runs,
// but the post-exit script calls of the played dialogs do.
TEST_F(DlgManagerRun, ShutdownRunsPostExitCallsButNoEndCallbacks) {
    lua_register(ScriptManager::GetState(), "ManagerRunYield", &luaManagerRunYield);
    Eval("postExit = 0");
    DlgNodeScript* const later = Add<DlgNodeScript>("later");
    later->mScriptText = "postExit = postExit + 1";
    later->mbExecuteOnInstanceRetire = true;
    DlgNodeScript* const hold = Add<DlgNodeScript>("hold", later);
    hold->mScriptText = "while true do ManagerRunYield() end";
    hold->mbBlocking = true;
    IdLog ended;
    ended.Watch(GetDlgDialogEndCallbacks());
    const int32_t id = Play("later");
    ASSERT_NE(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Eval("return postExit"), "0");
    DestroyDlgManager();
    EXPECT_EQ(DlgManager::GetInstance(), nullptr);
    EXPECT_TRUE(ended.mIDs.empty());
    EXPECT_EQ(Eval("return postExit"), "1");
    EXPECT_TRUE(GetDlgDialogEndCallbacks().IsEmpty());
    mpManager = nullptr;
}

// "DlgClearRuntimeState" empties "all_dlg_state.prop": execution counts start again from nothing.
TEST_F(DlgManagerRun, ClearRuntimeStateEmptiesTheStateSet) {
    Add<DlgNodeText>("line");
    const Ptr<DlgContext> persistent(new DlgContext(mhDlg, eDlgMode_Run, mpManager));
    persistent->IncrementExecutionCount(DlgObjID("line"));
    PropertySet* const state = gDlgServiceSlots.GetDlgStateProps().GetObject();
    ASSERT_NE(state, nullptr);
    state->SetKeyValue(Symbol("other"), int32_t(4));
    EXPECT_EQ(persistent->GetExecutionCount(DlgObjID("line")), 1);
    DlgManager::ClearRuntimeState();
    EXPECT_EQ(state->GetNumKeys(true), 0);
    EXPECT_EQ(persistent->GetExecutionCount(DlgObjID("line")), 0);
}

// The seams the dialog library fills: a scene reset and a save-game load stop every dialog and clear the
// exchange chore agent remap; the end callbacks of a running instance; the alias-chain switch.
TEST_F(DlgManagerRun, ResetsAndSeams) {
    InstallDialogSeams();
    lua_register(ScriptManager::GetState(), "ManagerRunYield", &luaManagerRunYield);
    DlgNodeScript* const hold = Add<DlgNodeScript>("hold");
    hold->mScriptText = "while true do ManagerRunYield() end";
    hold->mbBlocking = true;
    EXPECT_EQ(gDlgServiceSlots.GetInstance(), mpManager);

    for (const bool sceneReset : {true, false}) {
        const int32_t a = Play("hold");
        Play("hold");
        EXPECT_EQ(mpManager->GetNumRunning(), 2);
        EXPECT_EQ(gScriptObjectSeams.DlgInstanceGetEndCallbacks(a),
                  &mpManager->FindInstance(a)->GetEndCallbacks());
        Map<String, String> remap;
        remap[String("Guard")] = String("Guard2");
        SetExchangeChoreAgentRemap(remap);
        if (sceneReset)
            gSceneHooks.mReset.Call();
        else
            gDlgServiceSlots.StopAll();
        EXPECT_EQ(mpManager->GetNumRunning(), 0) << sceneReset;
        EXPECT_TRUE(GetExchangeChoreAgentRemap().empty()) << sceneReset;
        EXPECT_EQ(gScriptObjectSeams.DlgInstanceGetEndCallbacks(a), nullptr);
    }

    EXPECT_FALSE(gLanguageLookupHooks.IsEndlessAliasChainAllowed());
    mpManager->SetBehaviorFlags(kDlgBehavior_AllowEndlessLangAliasChain);
    EXPECT_TRUE(gLanguageLookupHooks.IsEndlessAliasChainAllowed());

    const Handle<PropertySet> answers = GetConflictAnswerProps();
    ASSERT_NE(answers.GetObject(), nullptr);
    EXPECT_EQ(GetConflictAnswerProps().GetObject(), answers.GetObject());
    DeleteDlgSystemProperties();
}

// A text object naming a Dlg's text node shows that node's current text, bracketed spans removed; a name
// that no node has gives nothing, and a Dlg that does not load is reported as such.
TEST_F(DlgManagerRun, TextObjectShowsTheTextNode) {
    InstallDialogSeams();
    const auto savedLines = gScriptHostSeams.FindLanguageLine;
    gScriptHostSeams.FindLanguageLine = [](uint32_t id, String& text, String&, uint32_t&) {
        if (id != 7)
            return false;
        text = "Hello [smiles] there";
        return true;
    };
    DlgNodeText* const line = Add<DlgNodeText>("greeting");
    line->mLangResProxy.mID = 7;
    TextSource source;
    source.mDlg = "talk.dlog";
    source.mDlgNodeName = "greeting";
    EXPECT_EQ(ResolveTextSource(source), "Hello there");
    std::string text;
    EXPECT_EQ(gTextSourceHooks.FindDlgNodeText("talk.dlog", "nobody", text), TextSourceLookup::eNotFound);
    EXPECT_EQ(gTextSourceHooks.FindDlgNodeText("missing.dlog", "greeting", text),
              TextSourceLookup::eNotLoaded);
    EXPECT_EQ(mpManager->GetNumRunning(), 0);
    gScriptHostSeams.FindLanguageLine = savedLines;
}

} // namespace
