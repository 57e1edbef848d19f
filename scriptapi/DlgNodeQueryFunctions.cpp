// The script functions that inspect Dlg graphs without running them: nodes found by reference, the links
// between nodes and child entries, jump targets, evaluations that say which node a run would reach,
// the chains of the folders, visibility, and the texts, speakers and chores of text and exchange nodes.
#include <set>
#include <string>

#include "chore/Chore.h"
#include "dialog/Dlg.h"
#include "dialog/DlgChildSet.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeInstance.h"
#include "foundation/String.h"
#include "script/LanguageResProxy.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "scriptapi/ScriptDlgObjectArg.h"

namespace {

// The flags of a line of the newer language system that the exchange text functions read.
constexpr uint32_t kLangResFlag_IsVoiced = 0x8;
constexpr uint32_t kLangResFlag_IsSilent = 0x10;
// The keys of a choices node's pre-choice and post-choice entries in DlgNodeGetChildNodes' table.
constexpr const char* kPreChoiceKey = "PreChoice";
constexpr const char* kPostChoiceKey = "PostChoice";

// The Dlg of argument `dlgIndex` and the object the node reference of argument `nodeIndex` names, the
// stack emptied.
struct NodeArgs : ScriptDlgObjectArg {
    NodeArgs(lua_State* L, int dlgIndex, int nodeIndex) : ScriptDlgObjectArg(L, dlgIndex, nodeIndex) {
        lua_settop(L, 0);
    }
};

// The node table of the id, or nil for the null id or an id the Dlg does not hold as a node.
int PushNodeOrNil(lua_State* L, const Dlg* dlg, const DlgObjID& id, const Handle<Dlg>& handle) {
    if (!dlg || id.IsNull() || !dlg->FindNode(id))
        return ScriptReturnNil(L);
    return ScriptPushDlgNodeTable(L, id, handle);
}

// Whether the child entry passes its visibility conditions now, tested as a run would on a fresh context
// of mode 1 over the dialog-state set.
bool IsChildVisible(const Handle<Dlg>& dlg, DlgNode& owner, DlgChild& child) {
    const Ptr<DlgContext> context = ScriptNewDlgContext(dlg, eDlgMode_Run);
    Ptr<DlgNodeInstance> ownerInstance;
    owner.CreateInstance(ownerInstance, context, Handle<Dlg>());
    const Ptr<DlgChildInstance> instance =
        ownerInstance ? ownerInstance->CreateChildInstance(child.mDlgObjID) : nullptr;
    return instance && instance->IsVisible(&child, instance.get());
}

bool IsNodeVisible(const Handle<Dlg>& dlg, DlgNode& node) {
    const Ptr<DlgContext> context = ScriptNewDlgContext(dlg, eDlgMode_Run);
    Ptr<DlgNodeInstance> instance;
    node.CreateInstance(instance, context, Handle<Dlg>());
    return instance && instance->IsVisible(&node, instance.get());
}

// The criteria of the evaluations: a node passes when it is of one of the kinds.
DlgNodeCriteria KindCriteria() {
    return DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
}

// DlgFindNode(dlg, node): the table of the node or child entry named; nil for nothing.
int luaDlgFindNode(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    const DlgObjID id = args.GetID();
    if (id.IsNull())
        return ScriptReturnNil(L);
    return ScriptPushDlgNodeTable(L, id, args.mDlg);
}

// DlgNodeGetNextNode(dlg, node): a node's successor; a child entry's first node.
int luaDlgNodeGetNextNode(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    const DlgObjID next = args.mpNode    ? args.mpNode->mNext.GetTarget()
                          : args.mpChild ? args.mpChild->mLink.GetTarget()
                                         : DlgObjID::Null();
    return PushNodeOrNil(L, args.mpDlg, next, args.mDlg);
}

// DlgNodeGetPrevNode(dlg, node): a node's predecessor; nil at the start of a chain (whose predecessor is
// the chain's head entry) and for a child entry.
int luaDlgNodeGetPrevNode(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    if (!args.mpNode)
        return ScriptReturnNil(L);
    return PushNodeOrNil(L, args.mpDlg, args.mpNode->mPrev.GetTarget(), args.mDlg);
}

// DlgNodeGetParentNode(dlg, node): the node that owns a child entry; nil for a node.
int luaDlgNodeGetParentNode(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    if (!args.mpChild)
        return ScriptReturnNil(L);
    return PushNodeOrNil(L, args.mpDlg, args.mpChild->mParent.GetTarget(), args.mDlg);
}

// DlgNodeGetChildNodes(dlg, node [, visibleOnly]): the entries of the node's child sets, numbered from 1
// in set and index order; a choices node's pre-choice and post-choice entries under their own keys.
int luaDlgNodeGetChildNodes(lua_State* L) {
    lua_checkstack(L, 6);
    const bool visibleOnly = lua_gettop(L) == 3 && lua_toboolean(L, 3) != 0;
    const NodeArgs args(L, 1, 2);
    if (!args.mpDlg || !args.mpNode || args.mpNode->mDlgObjID.IsNull())
        return ScriptReturnNil(L);
    // A visibility test runs the entry's script condition, which may unload or revert this Dlg: the lock
    // keeps the node and its entries alive until the listing is done.
    const HandleLock<Dlg> held(args.mDlg.GetHandleObjectInfo());
    lua_newtable(L);
    const int table = lua_gettop(L);
    int n = 0;
    DCArray<Ptr<DlgChildSet>> sets;
    args.mpNode->CollectChildSets(sets);
    for (const Ptr<DlgChildSet>& set : sets)
        for (int i = 0; set && i < set->GetNumChildren(); ++i) {
            DlgChild* const child = set->GetChild(i);
            if (!child || (visibleOnly && !IsChildVisible(args.mDlg, *args.mpNode, *child)))
                continue;
            if (dynamic_cast<DlgChoicesChildPre*>(child))
                lua_pushstring(L, kPreChoiceKey);
            else if (dynamic_cast<DlgChoicesChildPost*>(child))
                lua_pushstring(L, kPostChoiceKey);
            else
                lua_pushinteger(L, ++n);
            ScriptPushDlgNodeTable(L, child->mDlgObjID, args.mDlg);
            lua_settable(L, table);
        }
    return table;
}

// The node a jump node goes to, and the Dlg that holds it; the null id when it has none.
DlgObjID JumpTarget(const NodeArgs& args, const DlgNodeJump& jump, Handle<Dlg>& targetDlg) {
    targetDlg = args.mDlg;
    if (jump.mJumpTargetClass == DlgNodeJump::eToParent) {
        // Back along the chain to its head entry, whose owner is the target. A damaged Dlg may link the
        // chain in a circle: no more steps than it has nodes.
        DlgObjID at = jump.mDlgObjID;
        for (int steps = 0; steps <= args.mpDlg->mNodes.GetSize(); ++steps) {
            const DlgObjID prev = args.mpDlg->GetNodePrevID(at);
            if (prev.IsNull())
                return args.mpDlg->GetOwnerNodeID(at);
            at = prev;
        }
        return DlgObjID::Null();
    }
    if (jump.mJumpTargetClass == DlgNodeJump::eToName && !jump.mJumpToName.IsEmpty()) {
        if (!jump.mhJumpToDlg.IsEmpty())
            targetDlg = jump.mhJumpToDlg;
        const Dlg* const dlg = targetDlg.GetObject();
        const DlgNode* const node = dlg ? dlg->FindNodeByName(jump.mJumpToName) : nullptr;
        return node ? node->mDlgObjID : DlgObjID::Null();
    }
    return DlgObjID::Null();
}

// DlgNodeGetJumpTarget(dlg, node): the node a jump node goes to; nil for anything else.
int luaDlgNodeGetJumpTarget(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    const auto* const jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
    if (!args.mpDlg || !jump)
        return ScriptReturnNil(L);
    Handle<Dlg> targetDlg;
    const DlgObjID target = JumpTarget(args, *jump, targetDlg);
    return PushNodeOrNil(L, targetDlg.GetObject(), target, targetDlg);
}

// DlgGetJumpBehavior(dlg, node): "Jump", "JumpAndReturn" or "Return"; nil for another value or node.
int luaDlgGetJumpBehavior(lua_State* L) {
    lua_checkstack(L, 2);
    const NodeArgs args(L, 1, 2);
    const auto* const jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
    const char* name = nullptr;
    if (jump)
        switch (jump->mJumpBehavior) {
        case DlgNodeJump::eJumpAndExecute:
            name = "Jump";
            break;
        case DlgNodeJump::eJumpExecuteAndReturn:
            name = "JumpAndReturn";
            break;
        case DlgNodeJump::eReturn:
            name = "Return";
            break;
        default:
            break;
        }
    if (!name)
        return ScriptReturnNil(L);
    lua_pushstring(L, name);
    return 1;
}

// DlgObjectLeadsToUnplayedNode(kind, dlg, node, depth): whether an evaluation forward from the object,
// within the depth of choices, reaches a node of the kind that never ran. The depth is rounded to the
// nearest integer, as DlgChoiceLeadsToUnplayedNode reads it (NaN reads as a negative depth: false).
int luaDlgObjectLeadsToUnplayedNode(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t kind = DlgTypeIDFromName(ScriptArgToText(L, 1));
    const int32_t depth = ScriptArgToRoundedInt(L, 4);
    const NodeArgs args(L, 2, 3);
    DlgManager* const manager = ScriptDlgManager();
    DlgObjID start, owner;
    args.GetEvaluationStart(start, owner);
    if (!manager || kind == kDlgTypeIDUnknown || !args.mpDlg || start.IsNull() || depth < 0)
        return ScriptReturnBool(L, false);
    DlgNodeCriteria criteria = KindCriteria();
    criteria.AddClassID(kind);
    return ScriptReturnBool(L, manager->LeadsToUnplayedNode(ScriptNewDlgContext(args.mDlg, eDlgMode_Evaluate),
                                                            Handle<Dlg>(), criteria, start, owner, depth,
                                                            false));
}

// The evaluation of DlgEvaluateToNode and DlgEvaluateToNodeMultiType: the first node of the criteria
// reached from the object, as its table with the Dlg that holds it; nil when none.
int EvaluateToNode(lua_State* L, const NodeArgs& args, const DlgNodeCriteria& criteria, bool textMode) {
    DlgManager* const manager = ScriptDlgManager();
    DlgObjID start, owner;
    args.GetEvaluationStart(start, owner);
    if (!manager || !args.mpDlg || start.IsNull())
        return ScriptReturnNil(L);
    DlgEvaluationResult result;
    manager->EvaluateToNode(result,
                            ScriptNewDlgContext(args.mDlg, textMode ? eDlgMode_Text : eDlgMode_Evaluate),
                            Handle<Dlg>(), criteria, start, owner, textMode);
    DlgNode* const node = result.mpNode.get();
    if (!node || node->mDlgObjID.IsNull())
        return ScriptReturnNil(L);
    return ScriptPushDlgNodeTable(L, node->mDlgObjID, result.mhDlg.IsEmpty() ? args.mDlg : result.mhDlg);
}

// DlgEvaluateToNode(dlg, node, kind [, textMode]).
int luaDlgEvaluateToNode(lua_State* L) {
    lua_checkstack(L, 4);
    DlgNodeCriteria criteria = KindCriteria();
    criteria.AddClassID(DlgTypeIDFromName(ScriptArgToText(L, 3)));
    const bool textMode = lua_toboolean(L, 4) != 0;
    const NodeArgs args(L, 1, 2);
    return EvaluateToNode(L, args, criteria, textMode);
}

// DlgEvaluateToNodeMultiType(dlg, node, kind, kind ...): a node of any of the kinds.
int luaDlgEvaluateToNodeMultiType(lua_State* L) {
    lua_checkstack(L, 4);
    DlgNodeCriteria criteria = KindCriteria();
    for (int i = 3; i <= lua_gettop(L); ++i)
        criteria.AddClassID(DlgTypeIDFromName(ScriptArgToText(L, i)));
    const NodeArgs args(L, 1, 2);
    return EvaluateToNode(L, args, criteria, false);
}

// DlgCollectNodesOfType(dlg, node, kind [, textMode]): every node of the kind the evaluation reaches, in
// the order reached; nil when none.
int luaDlgCollectNodesOfType(lua_State* L) {
    lua_checkstack(L, 6);
    const int32_t kind = DlgTypeIDFromName(ScriptArgToText(L, 3));
    const bool textMode = lua_toboolean(L, 4) != 0;
    const NodeArgs args(L, 1, 2);
    DlgManager* const manager = ScriptDlgManager();
    DlgObjID start, owner;
    args.GetEvaluationStart(start, owner);
    if (!manager || !args.mpDlg || start.IsNull() || kind == kDlgTypeIDUnknown)
        return ScriptReturnNil(L);
    DlgNodeCriteria criteria = KindCriteria();
    criteria.AddClassID(kind);
    DCArray<DlgObjIDAndDlg> found;
    manager->CollectNodes(found, ScriptNewDlgContext(args.mDlg, textMode ? eDlgMode_Text : eDlgMode_Evaluate),
                          Handle<Dlg>(), criteria, start, owner, textMode);
    if (found.GetSize() == 0)
        return ScriptReturnNil(L);
    lua_newtable(L);
    const int table = lua_gettop(L);
    for (int i = 0; i < found.GetSize(); ++i) {
        ScriptPushDlgNodeTable(L, found[i].mID, found[i].mDlg.IsEmpty() ? args.mDlg : found[i].mDlg);
        lua_rawseti(L, table, i + 1);
    }
    return table;
}

// DlgGetChainHeadNodes(dlg [, folder]): the reference strings of the first nodes of the chains of every
// folder's entries (only the folder of that name, case ignored, when one is given).
int luaDlgGetChainHeadNodes(lua_State* L) {
    lua_checkstack(L, 4);
    const Handle<Dlg> handle = ScriptArgToDlg(L, 1);
    const String folderName = lua_gettop(L) > 1 ? ScriptArgToText(L, 2) : String();
    lua_settop(L, 0);
    const Dlg* const dlg = handle.GetObject();
    if (!dlg)
        return 0;
    const Symbol wanted(folderName);
    lua_newtable(L);
    const int table = lua_gettop(L);
    int n = 0;
    for (int f = 0; f < dlg->GetNumFolders(); ++f) {
        const DlgFolder* const folder = dlg->GetFolder(f);
        if (!folder || (!folderName.empty() && !(folder->mName == wanted)))
            continue;
        for (int i = 0; i < folder->GetNumChildren(); ++i) {
            const DlgChild* const child = folder->GetChild(i);
            if (!child || !child->mLink.HasTarget())
                continue;
            ScriptPushDlgNodeRef(L, child->mLink.GetTarget());
            lua_rawseti(L, table, ++n);
        }
    }
    return table;
}

// DlgGetNodeName(dlg, node): reads its arguments and answers nothing.
int luaDlgGetNodeName(lua_State* L) {
    const NodeArgs args(L, 1, 2);
    return 0;
}

// DlgIsObjVisible(dlg, node): whether the node or child entry passes its visibility conditions now.
int luaDlgIsObjVisible(lua_State* L) {
    lua_checkstack(L, 2);
    const NodeArgs args(L, 1, 2);
    bool visible = false;
    if (args.mpNode)
        visible = IsNodeVisible(args.mDlg, *args.mpNode);
    else if (args.mpChild && args.mpDlg)
        if (DlgNode* const owner = args.mpDlg->FindNode(args.GetOwnerID()))
            visible = IsChildVisible(args.mDlg, *owner, *args.mpChild);
    return ScriptReturnBool(L, visible);
}

// DlgGetTextNodeText(dlg, node): a text node's text in the current language; "" for anything else.
int luaDlgGetTextNodeText(lua_State* L) {
    lua_checkstack(L, 2);
    const NodeArgs args(L, 1, 2);
    const auto* const text = dynamic_cast<DlgNodeText*>(args.mpNode);
    return ScriptReturnString(L, text ? text->mLangResProxy.GetCurrentText() : String());
}

// DlgExchangeGetChore(dlg, node): the name of an exchange node's chore when it loads; nil otherwise.
int luaDlgExchangeGetChore(lua_State* L) {
    lua_checkstack(L, 2);
    const NodeArgs args(L, 1, 2);
    const auto* const exchange = dynamic_cast<DlgNodeExchange*>(args.mpNode);
    const Chore* const chore = exchange ? exchange->mhChore.GetObject() : nullptr;
    if (!chore)
        return ScriptReturnNil(L);
    return ScriptReturnString(L, chore->mName);
}

// The proxies of an exchange node's line entries, in entry order (entries whose line is missing passed
// over); false when the object is no exchange node.
bool ExchangeLines(DlgNode* node, DCArray<const LanguageResProxy*>& out) {
    auto* const exchange = dynamic_cast<DlgNodeExchange*>(node);
    if (!exchange)
        return false;
    for (const DlgNodeExchange::Entry& entry : exchange->mEntries)
        if (entry.mType == DlgNodeExchange::Entry::eLine)
            if (const DlgLine* const line = exchange->GetLine(entry.mID))
                out.PushBack(&line->mLangResProxy);
    return true;
}

// Whether an exchange node has an entry of a line, its line found or not.
bool HasLineEntry(const DlgNode* node) {
    const auto* const exchange = dynamic_cast<const DlgNodeExchange*>(node);
    if (!exchange)
        return false;
    for (const DlgNodeExchange::Entry& entry : exchange->mEntries)
        if (entry.mType == DlgNodeExchange::Entry::eLine)
            return true;
    return false;
}

// Voiced lines, and silent ones only when asked.
bool IsListedLine(const LanguageResProxy& proxy, bool includeSilent) {
    const uint32_t flags = proxy.GetFlags();
    return (flags & kLangResFlag_IsVoiced) != 0 && (includeSilent || (flags & kLangResFlag_IsSilent) == 0);
}

// The exchange text functions: one value per listed line of the exchange node, nil for anything else and
// for an exchange without line entries. Entries whose line cannot be found list nothing, like unlisted
// lines: an exchange of only those gives an empty table.
template <class Value> int PushListedLines(lua_State* L, bool readSilentArg, Value value) {
    lua_checkstack(L, 4);
    const bool includeSilent = readSilentArg && lua_toboolean(L, 3) != 0;
    const NodeArgs args(L, 1, 2);
    DCArray<const LanguageResProxy*> lines;
    if (!ExchangeLines(args.mpNode, lines) || !HasLineEntry(args.mpNode))
        return ScriptReturnNil(L);
    lua_newtable(L);
    const int table = lua_gettop(L);
    int n = 0;
    for (const LanguageResProxy* const proxy : lines) {
        if (!IsListedLine(*proxy, includeSilent))
            continue;
        const String text = value(*proxy);
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, table, ++n);
    }
    return table;
}

int luaDlgGetExchangeNodeText(lua_State* L) {
    return PushListedLines(L, true, [](const LanguageResProxy& p) { return p.GetCurrentText(); });
}

int luaDlgGetExchangeNodeTextIDs(lua_State* L) {
    return PushListedLines(L, true,
                           [](const LanguageResProxy& p) { return String(std::to_string(p.mID).c_str()); });
}

int luaDlgGetExchangeNodeSpeakers(lua_State* L) {
    return PushListedLines(L, false, [](const LanguageResProxy& p) { return p.GetCurrentPrefix(); });
}

// DlgGetExchangeNodeSpeakerNames(dlg, node): the distinct speakers of all the exchange's lines, sorted
// byte-wise; an empty table for anything else.
int luaDlgGetExchangeNodeSpeakerNames(lua_State* L) {
    lua_checkstack(L, 4);
    const NodeArgs args(L, 1, 2);
    DCArray<const LanguageResProxy*> lines;
    ExchangeLines(args.mpNode, lines);
    std::set<std::string> names;
    for (const LanguageResProxy* const proxy : lines)
        names.insert(std::string(proxy->GetCurrentPrefix().c_str()));
    lua_newtable(L);
    const int table = lua_gettop(L);
    int n = 0;
    for (const std::string& name : names) {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, table, ++n);
    }
    return table;
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgFindNode, &luaDlgFindNode);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeGetNextNode, &luaDlgNodeGetNextNode);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeGetPrevNode, &luaDlgNodeGetPrevNode);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeGetParentNode, &luaDlgNodeGetParentNode);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeGetChildNodes, &luaDlgNodeGetChildNodes);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeGetJumpTarget, &luaDlgNodeGetJumpTarget);
CV_SCRIPT_FUNCTION(Dlg, DlgGetJumpBehavior, &luaDlgGetJumpBehavior);
CV_SCRIPT_FUNCTION(Dlg, DlgObjectLeadsToUnplayedNode, &luaDlgObjectLeadsToUnplayedNode);
CV_SCRIPT_FUNCTION(Dlg, DlgEvaluateToNode, &luaDlgEvaluateToNode);
CV_SCRIPT_FUNCTION(Dlg, DlgEvaluateToNodeMultiType, &luaDlgEvaluateToNodeMultiType);
CV_SCRIPT_FUNCTION(Dlg, DlgCollectNodesOfType, &luaDlgCollectNodesOfType);
CV_SCRIPT_FUNCTION(Dlg, DlgGetChainHeadNodes, &luaDlgGetChainHeadNodes);
CV_SCRIPT_FUNCTION(Dlg, DlgGetNodeName, &luaDlgGetNodeName);
CV_SCRIPT_FUNCTION(Dlg, DlgIsObjVisible, &luaDlgIsObjVisible);
CV_SCRIPT_FUNCTION(Dlg, DlgGetTextNodeText, &luaDlgGetTextNodeText);
CV_SCRIPT_FUNCTION(Dlg, DlgExchangeGetChore, &luaDlgExchangeGetChore);
CV_SCRIPT_FUNCTION(Dlg, DlgGetExchangeNodeText, &luaDlgGetExchangeNodeText);
CV_SCRIPT_FUNCTION(Dlg, DlgGetExchangeNodeTextIDs, &luaDlgGetExchangeNodeTextIDs);
CV_SCRIPT_FUNCTION(Dlg, DlgGetExchangeNodeSpeakers, &luaDlgGetExchangeNodeSpeakers);
CV_SCRIPT_FUNCTION(Dlg, DlgGetExchangeNodeSpeakerNames, &luaDlgGetExchangeNodeSpeakerNames);
