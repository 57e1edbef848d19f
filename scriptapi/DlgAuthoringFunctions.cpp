// The script functions that read and change a Dlg graph in memory: the user properties of nodes and
// child entries, and node authoring (new nodes at the head of a folder's chain or after a node, names,
// scripts, chores, jump targets, rule and time conditions, visibility rules, sequence modes and texts).
// Nothing is written to a file: the changes last while the object cache keeps the Dlg loaded.
#include <string>

#include "chore/Chore.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgObjectProps.h"
#include "dialog/DlgVisibilityConditions.h"
#include "game/logic/LogicGroup.h"
#include "lang/LanguageDB.h"
#include "foundation/String.h"
#include "object/PropertySet.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "script/ScriptFunctionList.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "scriptapi/ScriptDlgObjectArg.h"

namespace {

// The ids of objects the scripts add: this text continued with a number, the first one no object of the
// Dlg has (ids are the Symbols of texts).
constexpr const char* kAuthoredIDText = "script node ";
// The longest time condition a script may set: a day.
constexpr float kMaxConditionSeconds = 86400.0f;

// The Dlg of argument 1 and the object the node reference of argument 2 names.
struct ObjectArgs : ScriptDlgObjectArg {
    explicit ObjectArgs(lua_State* L) : ScriptDlgObjectArg(L, 1, 2) {}
};

// ---- user properties ----

// DlgGetObjUserPropsValue(dlg, node, key): the key's value in the object's user properties (parents
// searched); nil without it, and without user properties (none are made for the question).
int luaDlgGetObjUserPropsValue(lua_State* L) {
    lua_checkstack(L, 4);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    lua_settop(L, 0);
    DlgObjectProps* const props = args.GetProps();
    if (key.IsEmpty() || !props || !props->HasProps(DlgObjectProps::eUserProps))
        return ScriptReturnNil(L);
    PropertySet* const set = props->GetProps(DlgObjectProps::eUserProps);
    void* const value = set ? set->GetKeyValuePtr(key, true) : nullptr;
    if (!value)
        return ScriptReturnNil(L);
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, value, set->GetKeyType(key));
    return 1;
}

// DlgUserPropIsLocal(dlg, node, key): whether the object's own user properties hold the key (a parent's
// does not count). An object without user properties is given an empty set.
int luaDlgUserPropIsLocal(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    lua_settop(L, 0);
    DlgObjectProps* const props = args.GetProps();
    if (key.IsEmpty() || !props)
        return ScriptReturnBool(L, false);
    PropertySet* const set = props->GetOrCreateProps(DlgObjectProps::eUserProps);
    return ScriptReturnBool(L, set && set->ExistKey(key, false));
}

// DlgSetObjUserPropsValue(dlg, node, key, value): the value goes into the object's user properties (made
// when absent): into the key's own type when the set or a parent knows the key, else as a new key of the
// value's kind (number, string or boolean). False, changing nothing, for another value or no object.
int luaDlgSetObjUserPropsValue(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    DlgObjectProps* const props = args.GetProps();
    const int type = lua_type(L, 4);
    const bool plain = type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN;
    bool stored = false;
    if (!key.IsEmpty() && props && type != LUA_TNONE && type != LUA_TNIL) {
        PropertySet* const set = props->GetOrCreateProps(DlgObjectProps::eUserProps);
        if (set && set->ExistKey(key, true) && (plain || type == LUA_TTABLE)) {
            // An inherited key becomes the set's own: the parent, shared by other objects, keeps its value.
            ScriptManager::SetPropertyFromLua(L, set, key, 4);
            stored = true;
        } else if (set && plain) {
            if (type == LUA_TNUMBER)
                set->SetKeyValue(key, float(lua_tonumber(L, 4)));
            else if (type == LUA_TBOOLEAN)
                set->SetKeyValue(key, lua_toboolean(L, 4) != 0);
            else
                set->SetKeyValue(key, ScriptArgToText(L, 4));
            stored = true;
        }
    }
    lua_settop(L, 0);
    return ScriptReturnBool(L, stored);
}

// ---- new nodes ----

// A fresh id no node, child or folder of the Dlg has.
DlgObjID NewObjectID(const Dlg& dlg) {
    for (uint32_t n = uint32_t(dlg.mNodes.GetSize());; ++n) {
        const DlgObjID id((std::string(kAuthoredIDText) + std::to_string(n)).c_str());
        if (!id.IsNull() && !dlg.ContainsObject(id) && !dlg.FindFolder(id))
            return id;
    }
}

// A new node of the kind named (its factory runs the kind's set-up), under a fresh id and the Dlg's
// ownership and indexes; null for a name no node kind has.
DlgNode* NewNode(Dlg& dlg, const String& kindName) {
    const int32_t kind = DlgTypeIDFromName(kindName);
    const DlgNodeClassInfo* const info = GetDlgNodeKindRecord(kind);
    if (!info || !info->mpFactory || kind < 1 || kind > kDlgLastNodeTypeID)
        return nullptr;
    DlgNode* const node = info->mpFactory->Create();
    if (!node)
        return nullptr;
    node->mDlgObjID = NewObjectID(dlg);
    dlg.AppendNode(node);
    return node;
}

// The node becomes the first of the chain the head leads.
void StartChain(Dlg& dlg, DlgNode& node, DlgChainHead& head) {
    if (DlgNode* const first = dlg.FindNode(head.mLink.GetTarget())) {
        node.mNext.SetTarget(first->mDlgObjID);
        first->mPrev.SetTarget(node.mDlgObjID);
        first->mFlags.mFlags &= ~kDlgNodeFlag_ChainStart;
    }
    node.mPrev.SetTarget(head.mDlgObjID);
    node.mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    head.mLink.SetTarget(node.mDlgObjID);
}

// The new node follows `previous` in its chain.
void Follow(Dlg& dlg, DlgNode& node, DlgNode& previous) {
    if (DlgNode* const next = dlg.FindNode(previous.mNext.GetTarget())) {
        node.mNext.SetTarget(next->mDlgObjID);
        next->mPrev.SetTarget(node.mDlgObjID);
    }
    node.mPrev.SetTarget(previous.mDlgObjID);
    previous.mNext.SetTarget(node.mDlgObjID);
}

// DlgAddNode(dlg, folder, kind [, name]): a new chain in the folder of that name (case ignored), headed
// by a new folder entry, whose only node is a new node of the kind with the name; its node table, or nil
// when the Dlg, the folder or the kind is missing.
int luaDlgAddNode(lua_State* L) {
    lua_checkstack(L, 4);
    const Handle<Dlg> handle = ScriptArgToDlg(L, 1);
    const String folderName = ScriptArgToText(L, 2);
    const String kind = ScriptArgToText(L, 3);
    const String name = ScriptArgToText(L, 4);
    lua_settop(L, 0);
    Dlg* const dlg = handle.GetObject();
    DlgFolder* folder = nullptr;
    for (int i = 0; dlg && !folderName.empty() && i < dlg->GetNumFolders() && !folder; ++i)
        if (DlgFolder* const candidate = dlg->GetFolder(i);
            candidate && candidate->mName == Symbol(folderName))
            folder = candidate;
    if (!folder || DlgTypeIDFromName(kind) < 1 || DlgTypeIDFromName(kind) > kDlgLastNodeTypeID)
        return ScriptReturnNil(L);
    DlgNode* const node = NewNode(*dlg, kind);
    if (!node)
        return ScriptReturnNil(L);
    dlg->RenameNode(node, Symbol(name));
    auto* const head = new DlgFolderChild;
    head->OnCreated(false);
    head->mDlgObjID = NewObjectID(*dlg);
    folder->AddChild(head);
    dlg->SetOwner(head->mDlgObjID, folder->mDlgObjID);
    StartChain(*dlg, *node, *head);
    return ScriptPushDlgNodeTable(L, node->mDlgObjID, handle);
}

// DlgInsertNode(dlg, node, kind): a new node of the kind right after the node named, or first in the
// chain of the child entry named; its node table, or nil when nothing is named or the kind is unknown.
int luaDlgInsertNode(lua_State* L) {
    lua_checkstack(L, 4);
    const ObjectArgs args(L);
    const String kind = ScriptArgToText(L, 3);
    lua_settop(L, 0);
    if (!args.mpDlg || (!args.mpNode && !args.mpChild))
        return ScriptReturnNil(L);
    DlgNode* const node = NewNode(*args.mpDlg, kind);
    if (!node)
        return ScriptReturnNil(L);
    if (args.mpNode)
        Follow(*args.mpDlg, *node, *args.mpNode);
    else
        StartChain(*args.mpDlg, *node, *args.mpChild);
    return ScriptPushDlgNodeTable(L, node->mDlgObjID, args.mDlg);
}

// ---- changes to a node ----

// The setters' ending: the stack emptied, whether they changed the node.
int EndSetter(lua_State* L, bool changed) {
    lua_settop(L, 0);
    return ScriptReturnBool(L, changed);
}

// DlgSetNodeName(dlg, node, name): the node or child entry takes the name (nodes are found by it from
// then on).
int luaDlgSetNodeName(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol name(ScriptArgToText(L, 3));
    if (args.mpNode && args.mpDlg)
        args.mpDlg->RenameNode(args.mpNode, name);
    else if (args.mpChild)
        args.mpChild->mName = name;
    return EndSetter(L, args.mpNode || args.mpChild);
}

// DlgSetScriptText(dlg, node, text): a script node's script.
int luaDlgSetScriptText(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    auto* const script = dynamic_cast<DlgNodeScript*>(args.mpNode);
    if (script)
        script->mScriptText = ScriptArgToText(L, 3);
    return EndSetter(L, script != nullptr);
}

// DlgSetChore(dlg, node, chore): the chore of a chore or exchange node (a name completed with "chore", or
// a chore's object).
int luaDlgSetChore(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Handle<Chore> chore = ScriptArgToHandle<Chore>(L, 3);
    bool changed = false;
    if (!chore.IsEmpty()) {
        if (auto* const node = dynamic_cast<DlgNodeChore*>(args.mpNode)) {
            node->mChore = chore;
            changed = true;
        } else if (auto* const exchange = dynamic_cast<DlgNodeExchange*>(args.mpNode)) {
            exchange->mhChore = chore;
            changed = true;
        }
    }
    return EndSetter(L, changed);
}

// DlgSetJumpData(dlg, node, target [, dlg]): a jump node goes to the node of that name, in the Dlg named
// (or its own Dlg without one).
int luaDlgSetJumpData(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    auto* const jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
    const String target = ScriptArgToText(L, 3);
    // Nil and the empty name keep the jump in its own Dlg.
    const bool ownDlg = lua_isnoneornil(L, 4) || (lua_type(L, 4) == LUA_TSTRING && lua_objlen(L, 4) == 0);
    if (jump && !target.empty()) {
        jump->mJumpTargetClass = DlgNodeJump::eToName;
        jump->mJumpToName = Symbol(target);
        jump->mhJumpToDlg = ownDlg ? Handle<Dlg>() : ScriptArgToDlg(L, 4);
    }
    return EndSetter(L, jump && !target.empty());
}

// The condition set the object is (a choice, a conditional case, a wait node); null for others.
DlgConditionSet* ConditionSetOf(const ObjectArgs& args) {
    if (args.mpChild)
        return dynamic_cast<DlgConditionSet*>(args.mpChild);
    return dynamic_cast<DlgConditionSet*>(args.mpNode);
}

// The visibility conditions of the node or child entry named; null for none.
DlgVisibilityConditions* VisibilityOf(const ObjectArgs& args) {
    DlgVisibilityConditionsOwner* const owner =
        args.mpChild ? static_cast<DlgVisibilityConditionsOwner*>(args.mpChild) : args.mpNode;
    return owner ? &owner->mVisCond : nullptr;
}

// The rule item of that name (the game-logic state for "Game Logic", else an agent's properties), made
// when absent.
LogicGroup::LogicItem& RuleItem(Rule& rule, const String& itemName) {
    LogicGroup::LogicItem& item = rule.mConditions.mItems[itemName];
    item.mName = itemName;
    return item;
}

// The rule condition of the set, made (and added) when it has none.
Rule& ConditionRule(DlgConditionSet& set) {
    for (const Ptr<DlgCondition>& condition : set.mConditions)
        if (auto* const rule = dynamic_cast<DlgConditionRule*>(condition.get()))
            return rule->mRule;
    auto* const made = new DlgConditionRule;
    set.AddCondition(made);
    return made->mRule;
}

// DlgSetBoolRuleCondition(dlg, object, item, key, value): the object's condition rule (made when absent)
// tests the key of the item's set for the boolean.
int luaDlgSetBoolRuleCondition(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const String itemName = ScriptArgToText(L, 3);
    const String key = ScriptArgToText(L, 4);
    const bool value = lua_toboolean(L, 5) != 0;
    DlgConditionSet* const set = ConditionSetOf(args);
    const bool changed = set && !itemName.empty() && !key.empty();
    if (changed)
        RuleItem(ConditionRule(*set), itemName).SetKeyValue(Symbol(key), value);
    return EndSetter(L, changed);
}

// The visibility setters: the object's visibility rule (made when absent) tests the key of the item's set
// for the value read by `read`.
template <class Read> int SetRuleVisibility(lua_State* L, Read read) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const String itemName = ScriptArgToText(L, 3);
    const String key = ScriptArgToText(L, 4);
    DlgVisibilityConditions* const visibility = VisibilityOf(args);
    const bool changed = visibility && !itemName.empty() && !key.empty();
    if (changed)
        RuleItem(*visibility->GetRule(), itemName).SetKeyValue(Symbol(key), read(L, 5));
    return EndSetter(L, changed);
}

int luaDlgNodeSetBoolRuleVisibility(lua_State* L) {
    return SetRuleVisibility(L, [](lua_State* S, int i) { return lua_toboolean(S, i) != 0; });
}
int luaDlgNodeSetIntRuleVisibility(lua_State* L) {
    return SetRuleVisibility(L, [](lua_State* S, int i) { return int32_t(lua_tointeger(S, i)); });
}
int luaDlgNodeSetFloatRuleVisibility(lua_State* L) {
    return SetRuleVisibility(L, [](lua_State* S, int i) { return float(lua_tonumber(S, i)); });
}

// DlgSetTimeCondition(dlg, object, seconds): the object's time condition (made when absent) lasts that
// long. A time that is negative or no number changes nothing.
int luaDlgSetTimeCondition(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const double seconds = lua_tonumber(L, 3);
    DlgConditionSet* const set = ConditionSetOf(args);
    const bool changed =
        set && lua_isnumber(L, 3) && seconds >= 0.0 && seconds <= double(kMaxConditionSeconds);
    if (changed) {
        DlgConditionTime* time = nullptr;
        for (const Ptr<DlgCondition>& condition : set->mConditions)
            if (!time)
                time = dynamic_cast<DlgConditionTime*>(condition.get());
        if (!time) {
            time = new DlgConditionTime;
            set->AddCondition(time);
        }
        time->mDurationClass = DlgConditionTime::eTimed;
        time->mSeconds = float(seconds);
    }
    return EndSetter(L, changed);
}

// The value of an enumeration name (case ignored) from the table; false for an unknown name.
struct ValueName {
    const char* mpName;
    int32_t mValue;
};
template <size_t N> bool ValueOfName(const ValueName (&names)[N], const String& name, int32_t& out) {
    for (const ValueName& entry : names)
        if (name.EqualsIgnoreCase(entry.mpName)) {
            out = entry.mValue;
            return true;
        }
    return false;
}

// DlgSetSequenceNodeData(dlg, node, playback, lifetime): a sequence node's playback mode ("Sequential",
// "Shuffle") and lifetime mode ("Looping", "SingleSequence", "SingleSequenceRepeatFinal"); an empty name
// keeps that mode. An unknown name changes nothing.
int luaDlgSetSequenceNodeData(lua_State* L) {
    static constexpr ValueName kPlayback[] = {{"Sequential", DlgNodeSequence::eSequential},
                                              {"Shuffle", DlgNodeSequence::eShuffle}};
    static constexpr ValueName kLifetime[] = {
        {"Looping", DlgNodeSequence::eLooping},
        {"SingleSequence", DlgNodeSequence::eSingleSequence},
        {"SingleSequenceRepeatFinal", DlgNodeSequence::eSingleSequenceRepeatFinal}};
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const String playbackName = ScriptArgToText(L, 3);
    const String lifetimeName = ScriptArgToText(L, 4);
    auto* const sequence = dynamic_cast<DlgNodeSequence*>(args.mpNode);
    int32_t playback = sequence ? sequence->mPlaybackMode : 0;
    int32_t lifetime = sequence ? sequence->mLifetimeMode : 0;
    const bool changed = sequence &&
                         (playbackName.empty() || ValueOfName(kPlayback, playbackName, playback)) &&
                         (lifetimeName.empty() || ValueOfName(kLifetime, lifetimeName, lifetime)) &&
                         !(playbackName.empty() && lifetimeName.empty());
    if (changed) {
        sequence->mPlaybackMode = playback;
        sequence->mLifetimeMode = lifetime;
    }
    return EndSetter(L, changed);
}

// ---- texts ----

// A new line of the Dlg's language database with the text and speaker in the current language, under the
// first id past the database's highest that no listed database holds (so that lookups find this one);
// 0 when none is left.
uint32_t AddLangLine(Dlg& dlg, const String& text, const String& prefix) {
    LanguageDB* const db = dlg.GetLangDB();
    if (!db)
        return 0;
    uint32_t id = db->mLanguageResources.empty() ? 0 : db->mLanguageResources.rbegin()->first;
    do {
        if (id == UINT32_MAX)
            return 0;
        ++id;
    } while (LanguageDB::FindLanguageRes(id, nullptr));
    LanguageRes& line = db->mLanguageResources[id];
    line.mID = id;
    LanguageResLocal& local = line.mLocalData.PushBackDefault();
    local.mText = text;
    local.mPrefix = prefix;
    local.mLocalInfo = db->GetLocalizeInfo();
    return id;
}

// DlgTextNodeSetText(dlg, node, text): a text node shows the text in the current language: the line of
// its own Dlg's database that it names takes the text for that language, or a new line is made for it.
int luaDlgTextNodeSetText(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const String text = ScriptArgToText(L, 3);
    lua_settop(L, 0);
    auto* const node = dynamic_cast<DlgNodeText*>(args.mpNode);
    LanguageDB* const db = node && args.mpDlg ? args.mpDlg->GetLangDB() : nullptr;
    if (!db)
        return ScriptReturnNil(L);
    LanguageRes* const line = node->mLangResProxy.mID ? db->FindResource(node->mLangResProxy.mID) : nullptr;
    LanguageResLocal* local = nullptr;
    const LocalizeInfo info = db->GetLocalizeInfo();
    for (int i = 0; line && !local && i < line->mLocalData.GetSize(); ++i)
        if (line->mLocalData[i].mLocalInfo.mFlags.mFlags & info.mFlags.mFlags)
            local = &line->mLocalData[i];
    if (local)
        local->mText = text;
    else if (const uint32_t id = AddLangLine(*args.mpDlg, text, String()))
        node->mLangResProxy.mID = id;
    return ScriptReturnNil(L);
}

// DlgAddExchangeText(dlg, node, text [, speaker]): an exchange node gets a new last line: a new line of
// its Dlg's database with the text and speaker, and a line entry naming it.
int luaDlgAddExchangeText(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const String text = ScriptArgToText(L, 3);
    const String speaker = ScriptArgToText(L, 4);
    lua_settop(L, 0);
    auto* const exchange = dynamic_cast<DlgNodeExchange*>(args.mpNode);
    const uint32_t langID = exchange && args.mpDlg ? AddLangLine(*args.mpDlg, text, speaker) : 0;
    if (!langID)
        return ScriptReturnBool(L, false);
    DlgLineCollection* const lines = exchange->GetOrCreateLines();
    int32_t lineID = lines->GetNextUniqueID(true);
    // Lines read from a file keep their ids; the generator may stand below one of them.
    while (lines->FindLine(lineID))
        lineID = lines->GetNextUniqueID(true);
    DlgLine& line = lines->mLines[lineID];
    line.miUniqueID = lineID;
    line.mLangResProxy.mID = langID;
    DlgNodeExchange::Entry& entry = exchange->mEntries.PushBackDefault();
    entry.mID = lineID;
    entry.mType = DlgNodeExchange::Entry::eLine;
    return ScriptReturnBool(L, true);
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgGetObjUserPropsValue, &luaDlgGetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgUserPropIsLocal, &luaDlgUserPropIsLocal);
CV_SCRIPT_FUNCTION(Dlg, DlgSetObjUserPropsValue, &luaDlgSetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgAddNode, &luaDlgAddNode);
CV_SCRIPT_FUNCTION(Dlg, DlgInsertNode, &luaDlgInsertNode);
CV_SCRIPT_FUNCTION(Dlg, DlgSetNodeName, &luaDlgSetNodeName);
CV_SCRIPT_FUNCTION(Dlg, DlgSetScriptText, &luaDlgSetScriptText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetChore, &luaDlgSetChore);
CV_SCRIPT_FUNCTION(Dlg, DlgSetJumpData, &luaDlgSetJumpData);
CV_SCRIPT_FUNCTION(Dlg, DlgTextNodeSetText, &luaDlgTextNodeSetText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetBoolRuleCondition, &luaDlgSetBoolRuleCondition);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetBoolRuleVisibility, &luaDlgNodeSetBoolRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetIntRuleVisibility, &luaDlgNodeSetIntRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetFloatRuleVisibility, &luaDlgNodeSetFloatRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgAddExchangeText, &luaDlgAddExchangeText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetTimeCondition, &luaDlgSetTimeCondition);
CV_SCRIPT_FUNCTION(Dlg, DlgSetSequenceNodeData, &luaDlgSetSequenceNodeData);
