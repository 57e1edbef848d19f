// Fuzz target: the legacy dialog script functions called with arguments of every kind (dialog and item
// names in any case, unknown names, ids known and unknown, tables, NaN and huge numbers, callback names),
// over a dialog resource whose dialog offers choices, jumps and leaves, with frames of the dialog manager,
// the controllers and the timed texts between the calls and after them.
#include "anim/PlaybackController.h"
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/DialogUI.h"
#include "lang/LangMetaTypes.h"
#include "lang/Subtitle.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/TextSources.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DialogUICallbackLists.h"

#include <string>

namespace {

const char* const kDialogFunctions[] = {
    "DialogRun",
    "DialogRunAndWait",
    "DialogContinue",
    "DialogContinueAndWait",
    "DialogWait",
    "DialogStop",
    "DialogStopAll",
    "DialogIsRunning",
    "DialogGetCurrentID",
    "DialogLineIsRunning",
    "DialogIsSoloItemRunning",
    "DialogAdvanceCurrentLine",
    "DialogSetBranch",
    "DialogJumpToBranch",
    "DialogSelectChoice",
    "DialogClearRuntimeState",
    "DialogSanityCheck",
    "DialogSetChoreAgentRemap",
    "DialogGetNumChoices",
    "DialogGetChoiceDispText",
    "DialogGetChoiceFirstLine",
    "DialogGetChoiceName",
    "DialogGetChoiceUserdata",
    "DialogGetChoiceTexture",
    "DialogGetInstanceActiveDlgName",
    "DialogGetCurPlaybackController",
    "DialogGetPlaybackController",
    "DialogIsSoloItemCutscene",
    "DialogGetSoloItemChore",
    "DialogItemExitsDialog",
    "DialogExchangeExitsDialog",
    "DialogUISetNewChoiceCallback",
    "DialogUISetDlgBeginCallback",
    "DialogUISetDlgEndCallback",
    "DialogUISetBranchBeginCallback",
    "DialogUISetBranchEndCallback",
    "DialogUISetItemBeginCallback",
    "DialogUISetItemEndCallback",
    "DialogUISetExchangeBeginCallback",
    "DialogUISetExchangeEndCallback",
    "DialogUISetDlgTestCallback",
    "DialogSetExchangeRepeatedCallback",
    "DialogSetBCEnterItemBehavior",
    "DialogSetBCItemExecuteBehavior",
    "DialogSetBGChoreBehaviorVersion2",
    "DialogSetAllowDispTextForEmptyExchangesBehavior",
    "TimedTextUseCreateChores",
};
const char* const kDialogArguments[] = {
    "nil",
    "'talk'",
    "'talk.dlg'",
    "'intro'",
    "'INTRO'",
    "'deep'",
    "'start'",
    "'bark'",
    "'nobody'",
    "''",
    "'OnAnything'",
    "'Select'",
    "'Stop'",
    "'Clear'",
    "{}",
    "0/0",
    "1e38",
    "-1e38",
    "-1",
    "0",
    "1",
    "2",
    "3",
    "true",
    "DialogGetCurrentID()",
    "DialogRun('talk', 'intro')",
    "DialogRun('talk', 'bark')",
    "string.rep('a', 300)",
    "'Close'",
};
constexpr size_t kDialogMaxArguments = 5;
constexpr size_t kDialogMaxCalls = 64;
constexpr int kDialogFrames = 6;
constexpr float kDialogFrameSeconds = 0.25f;

// The callbacks scripts may name: they steer the dialog from inside its own calls, or close the scenes,
// which ends every dialog there and then.
constexpr const char* kDialogCallbacks =
    "function OnAnything(id) end "
    "function Select(id) DialogSelectChoice(id, 1) DialogSetBranch(id, 'intro', 'deep') end "
    "function Stop(id) DialogStopAll() DialogJumpToBranch(nil, 'deep') end "
    "function Clear(id) DialogClearRuntimeState() end "
    "function Close(id) SceneRemoveAll() end";

// talk.dlg: the dialog "intro" (its start branch enters with an item of one line, then offers "talk", a
// line played by the chore "say.chore" that links "deep", and "leave", which leaves the dialog; "deep"
// offers "back", which leaves the branch) and the solo item "bark" with one line.
void BuildPlayedResource(DialogResource& resource) {
    uint32_t uid = 1;
    const auto item = [&](DialogBranch& branch, DialogBranch::ItemList list, const char* name) {
        const Ptr<DialogItem> made = branch.AddNewItem(list);
        made->mName = name;
        made->mUID = uid++;
        return made;
    };
    const auto exchange = [&](DialogItem& owner, int32_t line) {
        const Ptr<DialogExchange> made = owner.AddNewExchange();
        made->mUID = uid++;
        Ptr<DialogLine> spoken;
        made->AddLineElem(resource.CreateLine(&spoken));
        spoken->mLangResProxy.mLangID = line;
        return made;
    };
    const Ptr<DialogDialog> intro = resource.NewDialog();
    intro->mName = "intro";
    const Ptr<DialogBranch> start = intro->GetBranch(0);
    start->mName = "start";
    const Ptr<DialogBranch> deep = intro->AddNewBranch();
    deep->mName = "deep";
    exchange(*item(*start, DialogBranch::eEnterItems, "hello"), 1);
    const Ptr<DialogItem> talk = item(*start, DialogBranch::eChoiceItems, "talk");
    talk->mBranchLink = "deep";
    exchange(*talk, 2)->mhChore = Handle<Chore>(String("say.chore"));
    item(*start, DialogBranch::eChoiceItems, "leave")->mExitTrigger = 2;
    item(*deep, DialogBranch::eChoiceItems, "back")->mExitTrigger = 1;
    const Ptr<DialogItem> bark = resource.NewSoloItem();
    bark->mName = "bark";
    exchange(*bark, 2);
}

} // namespace

// Whatever the arguments, no script function raises a script error, and the dialogs step and end cleanly
// after the calls. Each input runs in a game of its own: a cache with talk.dlg and say.chore, the dialog
// seams, and a new script state with the callbacks above.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    FastTempBuffer::GetPos();
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterChoreDescriptions();
    ObjCacheManager cache;
    InstallDialogSeams();
    RegisterDialogElementDefaults();
    DialogManager& manager = DialogManager::Get();
    manager.Reset();
    manager.ClearBehaviors();
    auto* const say = new Chore;
    say->mName = "say.chore";
    say->mLength = 0.5f;
    cache.AddObject(String("say.chore"), say, GetMetaClassDescription<Chore>());
    auto* const resource = new DialogResource;
    resource->mName = "talk.dlg";
    BuildPlayedResource(*resource);
    cache.AddObject(String("talk.dlg"), resource, GetMetaClassDescription<DialogResource>());
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    if (luaL_dostring(L, kDialogCallbacks) != 0)
        FuzzFail(lua_tostring(L, -1));
    const std::string script =
        ScriptCallsOf(data, size, kDialogFunctions, kDialogArguments, kDialogMaxArguments, kDialogMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    for (int i = 0; i < kDialogFrames; ++i) {
        manager.Update();
        PlaybackController::UpdateAll(kDialogFrameSeconds, kDialogFrameSeconds);
        DialogUI::Get().Update();
        ScriptManager::Update();
    }
    manager.Reset();
    manager.SetExchangeRepeatedCallback(String());
    manager.ClearBehaviors();
    manager.ClearRuntimeState();
    manager.ReleaseResource();
    DialogUI::Reset();
    dialogtest::ClearDialogUICallbackLists();
    DialogUI::ForgetScriptCallback();
    *GetTimedTextOptions() = 0;
    Subtitle::EndAll();
    PlaybackController::KillAll();
    ScriptManager::Shutdown();
    PlaybackController::FlushPending();
    gSceneHooks = SceneHooks{};
    gTimedTextHooks = TimedTextHooks{};
    gScriptObjectSeams = ScriptObjectSeams{};
    gTextSourceHooks = TextSourceHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Runs, choices and continues with callbacks that steer from inside.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // DialogUISetNewChoiceCallback('Select'); DialogRun('talk', 'intro'); DialogRun('talk', 'bark').
    out.push_back({31, 1, 11, 0, 2, 1, 3, 0, 2, 2, 7});
    // DialogUISetItemBeginCallback('Stop'); DialogRun('talk', 'INTRO'); DialogSelectChoice(1, 1);
    // DialogContinue(1, 'intro', 'deep'); DialogSetBehaviour...; DialogRunAndWait('talk', 'bark').
    out.push_back({36, 1, 12, 0, 2, 1, 4, 14, 2, 20, 20, 2, 3, 20, 3, 5, 44, 0, 1, 2, 1, 7});
    // DialogUISetExchangeEndCallback('Clear'); DialogRun('talk', 'intro'); DialogJumpToBranch(nil, 'deep');
    // DialogGetChoiceDispText(DialogGetCurrentID(), 2); DialogSetChoreAgentRemap('a', 'b', 'c').
    out.push_back({39, 1, 13, 0, 2, 1, 3, 13, 2, 0, 5, 19, 2, 24, 21, 17, 3, 9, 10, 11});
    // DialogUISetItemBeginCallback('Close'); DialogRun('talk', 'intro'); DialogUISetExchangeEndCallback(
    // 'Close'); DialogRunAndWait('talk', 'bark').
    out.push_back({36, 1, 28, 0, 2, 1, 3, 39, 1, 28, 1, 2, 1, 7});
}
