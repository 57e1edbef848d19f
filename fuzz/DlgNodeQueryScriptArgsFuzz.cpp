// Fuzz target: the Dlg node queries, user property functions and node authoring functions called with
// arguments of every kind (node names in any case, "dlg_id: " texts valid, unknown and out of range, kind
// names known and unknown, tables, NaN and huge numbers), over a Dlg with a folder, a chain of linear nodes,
// a choices node with a pre-choice and choices, a jump, a text and an exchange node.
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kDlgNodeQueryFunctions[] = {
    "DlgFindNode",
    "DlgNodeGetNextNode",
    "DlgNodeGetPrevNode",
    "DlgNodeGetParentNode",
    "DlgNodeGetChildNodes",
    "DlgNodeGetJumpTarget",
    "DlgGetJumpBehavior",
    "DlgObjectLeadsToUnplayedNode",
    "DlgEvaluateToNode",
    "DlgEvaluateToNodeMultiType",
    "DlgCollectNodesOfType",
    "DlgGetChainHeadNodes",
    "DlgGetNodeName",
    "DlgIsObjVisible",
    "DlgGetTextNodeText",
    "DlgExchangeGetChore",
    "DlgGetExchangeNodeText",
    "DlgGetExchangeNodeTextIDs",
    "DlgGetExchangeNodeSpeakers",
    "DlgGetExchangeNodeSpeakerNames",
    "DlgGetObjUserPropsValue",
    "DlgUserPropIsLocal",
    "DlgSetObjUserPropsValue",
    "DlgAddNode",
    "DlgInsertNode",
    "DlgSetNodeName",
    "DlgSetScriptText",
    "DlgSetChore",
    "DlgSetJumpData",
    "DlgTextNodeSetText",
    "DlgSetBoolRuleCondition",
    "DlgNodeSetBoolRuleVisibility",
    "DlgNodeSetIntRuleVisibility",
    "DlgNodeSetFloatRuleVisibility",
    "DlgAddExchangeText",
    "DlgSetTimeCondition",
    "DlgSetSequenceNodeData",
};
const char* const kDlgNodeQueryArguments[] = {
    "nil",
    "'talk'",
    "'TALK.dlog'",
    "'start'",
    "'ASK'",
    "'pre'",
    "'way'",
    "'back'",
    "'lines'",
    "'text'",
    "'exchange'",
    "'all'",
    "'Harbour'",
    "'nobody'",
    "''",
    "{}",
    "0/0",
    "1e38",
    "-1",
    "0",
    "1",
    "2",
    "true",
    "'dlg_id: '",
    "'dlg_id: 99999999999999999999999'",
    "'dlg_id: 1'",
    "(DlgFindNode('talk', 'ask') or {}).NodeID",
    "string.rep('a', 300)",
};
constexpr size_t kDlgNodeQueryMaxArguments = 5;
constexpr size_t kDlgNodeQueryMaxCalls = 64;

template <class N> N* AddNode(Dlg& dlg, const char* id, DlgNode* previous) {
    N* const node = new N;
    node->mDlgObjID = DlgObjID(id);
    node->mName = Symbol(id);
    node->OnCreated();
    dlg.AppendNode(node);
    if (previous) {
        previous->mNext.SetTarget(node->mDlgObjID);
        node->mPrev.SetTarget(previous->mDlgObjID);
    }
    return node;
}

template <class C> void AddChild(DlgChildSet& set, DlgNode& owner, const char* id, DlgNode* chain) {
    C* const child = new C;
    child->mDlgObjID = DlgObjID(id);
    child->mName = Symbol(id);
    child->mLink.SetTarget(chain->mDlgObjID);
    child->mParent.SetTarget(owner.mDlgObjID);
    set.AddChild(child);
    chain->mPrev.SetTarget(child->mDlgObjID);
    chain->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
}

// Folder "Harbour" heads start -> lines (exchange, two lines) -> ask (choices) -> end; "ask" has the
// pre-choice "pre" (a marker) and the choice "way" (text -> back, a jump to the parent); a jump "loop"
// whose previous link names itself.
void BuildQueriedDlg(Dlg& dlg) {
    auto* const folder = new DlgFolder;
    folder->mDlgObjID = DlgObjID("Harbour");
    folder->mName = Symbol("Harbour");
    auto* const head = new DlgFolderChild;
    head->mDlgObjID = DlgObjID("head");
    head->mLink.SetTarget(DlgObjID("start"));
    folder->AddChild(head);
    dlg.AppendFolder(folder);
    DlgNode* const start = AddNode<DlgNodeStart>(dlg, "start", nullptr);
    start->mPrev.SetTarget(head->mDlgObjID);
    start->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    auto* const lines = AddNode<DlgNodeExchange>(dlg, "lines", start);
    for (const int32_t id : {1, 2}) {
        lines->GetOrCreateLines()->mLines[id].mLangResProxy.mID = uint32_t(id);
        DlgNodeExchange::Entry& entry = lines->mEntries.PushBackDefault();
        entry.mID = id;
        entry.mType = DlgNodeExchange::Entry::eLine;
    }
    lines->mhChore = Handle<Chore>(String("say.chore"));
    auto* const ask = AddNode<DlgNodeChoices>(dlg, "ask", lines);
    AddNode<DlgNodeExit>(dlg, "end", ask);
    AddChild<DlgChoicesChildPre>(ask->mPreChoice, *ask, "pre",
                                 AddNode<DlgNodeMarker>(dlg, "before", nullptr));
    DlgNode* const text = AddNode<DlgNodeText>(dlg, "text", nullptr);
    AddChild<DlgChoice>(ask->mChoices, *ask, "way", text);
    AddNode<DlgNodeJump>(dlg, "back", text)->mJumpTargetClass = DlgNodeJump::eToParent;
    DlgNodeJump* const loop = AddNode<DlgNodeJump>(dlg, "loop", nullptr);
    loop->mJumpTargetClass = DlgNodeJump::eToParent;
    loop->mPrev.SetTarget(loop->mDlgObjID);
    dlg.RebuildOwnerIndex();
}

} // namespace

// Whatever the arguments, no script function raises a script error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    FastTempBuffer::GetPos();
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    RegisterDlgNodeKindDescriptions();
    ObjCacheManager cache;
    InstallDialogSeams();
    InstallDlgNodeKinds();
    ResetDialogSystemVersion();
    SetDlg20SystemEnabled(true);
    CreateDlgManager();
    auto* const dlg = new Dlg;
    dlg->mName = "talk.dlog";
    cache.AddObject(String("talk.dlog"), dlg, GetMetaClassDescription<Dlg>());
    BuildQueriedDlg(*dlg);
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const std::string script = ScriptCallsOf(data, size, kDlgNodeQueryFunctions, kDlgNodeQueryArguments,
                                             kDlgNodeQueryMaxArguments, kDlgNodeQueryMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    DestroyDlgManager();
    ClearDlgCallbacks();
    for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
        SetDlgNodeKind(id, nullptr, nullptr);
    for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
        SetDlgChildKind(id, nullptr);
    ResetDialogSystemVersion();
    gScriptObjectSeams = ScriptObjectSeams{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // DlgNodeGetChildNodes('talk', 'ASK', true); DlgNodeGetJumpTarget('talk', 'back');
    // DlgEvaluateToNode('talk', 'start', 'exchange').
    out.push_back({4, 3, 1, 4, 22, 5, 2, 1, 7, 8, 3, 1, 3, 10});
    // DlgObjectLeadsToUnplayedNode('text', 'talk', 'pre', 2); DlgGetExchangeNodeText('talk', 'lines', true).
    out.push_back({7, 4, 9, 1, 5, 21, 16, 3, 1, 8, 22});
    // DlgAddNode('talk', 'Harbour', 'text', 'lines'); DlgInsertNode('talk', 'ASK', 'exchange');
    // DlgSetObjUserPropsValue('talk', 'pre', 'way', 1); DlgNodeGetChildNodes('talk', 'ASK').
    out.push_back({23, 4, 1, 12, 9, 8, 24, 3, 1, 4, 10, 22, 4, 1, 5, 6, 20, 4, 2, 1, 4});
}
