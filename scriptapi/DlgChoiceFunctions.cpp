// The script functions of the choices a Dlg dialog offers: listing the choices a running instance offers
// now, taking one, whether one still leads to something unplayed, and the display properties each live
// choice of a choices node would show.
#include "dialog/Dlg.h"
#include "dialog/DlgChildSet.h"
#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgObjectProps.h"
#include "dialog/DlgVisitors.h"
#include "foundation/String.h"
#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDlgArgs.h"

namespace {

// The kind of object property set that holds what authors give an object for the game: its display
// text and icon among them.
constexpr int32_t kUserPropsKind = 1;
// Nodes that do something when played (every kind but conditional, sequence, parallel, start, text,
// notes and jump nodes carry it).
constexpr uint32_t kActionNodeClassFlag = 0x1;
constexpr int32_t kJumpTypeID = 7;

const char* const kDisplayKeys[] = {kChoiceDisplayTextKey, kChoiceIconKey};

// Stores, in the table on top of L, each display key the set holds as its own key, with its value.
void SetDisplayKeys(lua_State* L, PropertySet& set) {
    for (const char* const name : kDisplayKeys) {
        const Symbol key(name);
        if (!set.GetKeyInfo(key, nullptr, PropertySet::eLookup_Own))
            continue;
        lua_pushstring(L, name);
        ScriptManager::PushProperty(L, &set, key, false);
        lua_settable(L, -3);
    }
}

// The choices an instance offers now, held for the call; the choice an argument names points into them.
struct OfferedChoices {
    DCArray<Ptr<DlgChoiceInstance>> mChoices;
    DlgChoiceInstance* mpNamed = nullptr;
};

// The instance (argument `index`) and its offered choice whose input condition has the id of the next
// argument; either missing is marked (ScriptDlgError) and leaves mpNamed null.
void ArgToOfferedChoice(lua_State* L, int index, OfferedChoices& out) {
    const int32_t id = ScriptArgToDlgInstanceID(L, index);
    const int32_t choiceID = ScriptArgToDlgInstanceID(L, index + 1);
    const Ptr<DlgInstance> instance = ScriptFindDlgInstance(id);
    if (!instance) {
        ScriptDlgError();
        return;
    }
    instance->GetActiveChoices(out.mChoices);
    for (const Ptr<DlgChoiceInstance>& choice : out.mChoices) {
        int32_t input = -1;
        if (choice && choice->GetInputID(input) && input == choiceID) {
            out.mpNamed = choice.get();
            return;
        }
    }
    ScriptDlgError();
}

// DlgGetChoices(id [, timed]): the choices the instance offers now, in its order, numbered from 1: those
// waiting for the player (the default), or, timed (read only with exactly two arguments), those with a
// time condition. Each is {"Choice ID" (the id DlgSelectChoice takes), "Choice Object ID" (the choice's
// node reference), "First Line" (without bracketed directions), "Dlog", timed also "Total" and
// "Remaining" (seconds), and the display keys its display set holds}. Empty when the instance is not
// running.
int luaDlgGetChoices(lua_State* L) {
    lua_checkstack(L, 6);
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    const bool timed = lua_gettop(L) == 2 && lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    lua_newtable(L);
    const Ptr<DlgInstance> instance = ScriptFindDlgInstance(id);
    if (!instance)
        return 1;
    DCArray<Ptr<DlgChoiceInstance>> choices;
    instance->GetActiveChoices(choices);
    int count = 0;
    for (const Ptr<DlgChoiceInstance>& choice : choices) {
        int32_t choiceID = -1;
        float remaining = 0.0f;
        float total = 0.0f;
        if (!choice ||
            !(timed ? choice->GetTimerInfo(choiceID, remaining, total) : choice->GetInputID(choiceID)))
            continue;
        lua_newtable(L);
        lua_pushstring(L, "Choice ID");
        lua_pushinteger(L, choiceID);
        lua_settable(L, -3);
        lua_pushstring(L, "Choice Object ID");
        ScriptPushDlgNodeRef(L, choice->GetChoiceID());
        lua_settable(L, -3);
        String firstLine = choice->GetDisplayText();
        DlgStripBracketedText(firstLine);
        lua_pushstring(L, "First Line");
        lua_pushstring(L, firstLine.c_str());
        lua_settable(L, -3);
        lua_pushstring(L, "Dlog");
        ScriptPushDlgObject(L, choice->GetDlg());
        lua_settable(L, -3);
        if (timed) {
            lua_pushstring(L, "Total");
            lua_pushnumber(L, total);
            lua_settable(L, -3);
            lua_pushstring(L, "Remaining");
            lua_pushnumber(L, remaining);
            lua_settable(L, -3);
        }
        SetDisplayKeys(L, choice->GetDisplayProps());
        lua_rawseti(L, 1, ++count);
    }
    return 1;
}

// DlgSelectChoice(id, choice id): the offered choice whose input condition has that id is taken at the
// instance's next update. An instance that is not running, or a choice it does not offer, is marked.
int luaDlgSelectChoice(lua_State* L) {
    int32_t input = -1;
    OfferedChoices offered;
    ArgToOfferedChoice(L, 1, offered);
    lua_settop(L, 0);
    if (offered.mpNamed && offered.mpNamed->GetInputID(input))
        SetInputConditionSelected(input, true);
    return 0;
}

// DlgChoiceLeadsToUnplayedNode(kind, id, choice id, depth): whether the offered choice leads, through at
// most `depth` levels of further choices, to a node of the kind that was never played. False for an
// unknown kind, for "all" (it names no one kind), a negative depth, and (marked) an instance that is not
// running or a choice it does not offer.
int luaDlgChoiceLeadsToUnplayedNode(lua_State* L) {
    OfferedChoices offered;
    ArgToOfferedChoice(L, 2, offered);
    const DlgChoiceInstance* const choice = offered.mpNamed;
    const int32_t kind = DlgTypeIDFromName(ScriptArgToText(L, 1));
    const int32_t depth = ScriptArgToRoundedInt(L, 4);
    lua_settop(L, 0);
    DlgManager* const manager = ScriptDlgManager();
    if (!choice || !manager || kind == kDlgTypeIDUnknown || kind == kDlgTypeIDAll || depth < 0)
        return ScriptReturnBool(L, false);
    const Handle<Dlg> dlg = choice->GetDlg();
    if (!dlg.GetObject() || choice->GetChoicesNodeID().IsNull() || choice->GetChoiceID().IsNull())
        return ScriptReturnBool(L, false);
    DlgNodeCriteria criteria;
    criteria.AddClassID(kind);
    const bool leads =
        manager->LeadsToUnplayedNode(ScriptNewDlgContext(dlg, eDlgMode_Evaluate), Handle<Dlg>(), criteria,
                                     choice->GetChoiceID(), choice->GetChoicesNodeID(), depth, false);
    return ScriptReturnBool(L, leads);
}

// Whether the entry may be shown now: its visibility as a run would test it, on a child instance of
// its own (a bare visibility test for kinds that make none).
bool IsEntryVisible(const Handle<Dlg>& dlg, DlgNode& node, DlgChild& child) {
    const Ptr<DlgContext> run = ScriptNewDlgContext(dlg, eDlgMode_Run);
    Ptr<DlgChildInstance> instance;
    child.CreateInstance(instance, run, Handle<Dlg>(), &node, child.mDlgObjID);
    if (instance)
        return instance->IsVisible(&child, instance.get());
    DlgVisibilityConditionsOwnerInstance bare(&child.mVisCond);
    return bare.IsVisible(&child, run.get());
}

// Whether the entry's chain reaches a node that does something.
bool IsEntryLive(DlgExecutor& executor, const Handle<Dlg>& dlg, DlgChild& child) {
    DlgNodeCriteria criteria;
    criteria.mClassFlags.mFlags = kActionNodeClassFlag;
    DlgEvaluationResult found;
    executor.EvaluateToNode(found, ScriptNewDlgContext(dlg, eDlgMode_Evaluate), Handle<Dlg>(), criteria,
                            child.mLink.GetTarget(), DlgObjID::Null(), false);
    return found.mpNode.get() != nullptr;
}

// The display properties gathered on the way from the entry, over the presentation set's defaults, into
// a new table on top of L.
void PushEntryDisplayProps(lua_State* L, DlgExecutor& executor, const Handle<Dlg>& dlg, DlgNode& node,
                           DlgChild& child) {
    DlgNodeCriteria criteria;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent;
    criteria.AddClassID(kJumpTypeID);
    const Ptr<DlgContext> evaluation = ScriptNewDlgContext(dlg, eDlgMode_Evaluate);
    const Ptr<DlgContextVisitor> visitor = evaluation->AddVisitor(GetDlgVisitorPropCollectorFactory());
    auto* const collector = static_cast<DlgVisitorPropCollector*>(visitor.get());
    collector->mPropsKind = kUserPropsKind;
    if (PropertySet* const presentation = GetChoicePresentationProps().GetObject())
        collector->mCollectedProps.ImportKeys(*presentation, true, false, Handle<PropertySet>());
    DlgEvaluationResult reached;
    executor.EvaluateToNode(reached, evaluation, Handle<Dlg>(), criteria, child.mDlgObjID, node.mDlgObjID,
                            false);
    lua_newtable(L);
    SetDisplayKeys(L, collector->mCollectedProps);
}

// DlgChoicesGetDisplayProps(dlg, node): for each entry of the node's choices (not its pre- and
// post-choice) that has a chain, is visible now and leads to a node that does something, a table of the
// display keys ("Choice Display Text", "Choice Icon") it would show, numbered from 1 over those entries
// only; nil when there is none, and for a reference that names no node.
int luaDlgChoicesGetDisplayProps(lua_State* L) {
    lua_checkstack(L, 4);
    const Handle<Dlg> dlg = ScriptArgToDlg(L, 1);
    DlgNode* node = nullptr;
    DlgChild* child = nullptr;
    ScriptArgToDlgNode(L, 2, dlg, node, child);
    lua_settop(L, 0);
    DlgExecutor* const executor = ScriptDlgManager();
    if (!node || !executor)
        return ScriptReturnNil(L);
    // The entries' script conditions run on the way and may unload or revert this Dlg: the lock keeps the
    // node and its entries alive until the walk is done.
    const HandleLock<Dlg> held(dlg.GetHandleObjectInfo());
    lua_newtable(L);
    int count = 0;
    DCArray<Ptr<DlgChildSet>> sets;
    node->CollectChildSets(sets);
    for (const Ptr<DlgChildSet>& set : sets) {
        if (!set || dynamic_cast<DlgChildSetChoicesChildPre*>(set.get()) ||
            dynamic_cast<DlgChildSetChoicesChildPost*>(set.get()))
            continue;
        for (int i = 0; i < set->GetNumChildren(); ++i) {
            DlgChild* const entry = set->GetChild(i);
            if (!entry || entry->mLink.GetTarget().IsNull() || !IsEntryVisible(dlg, *node, *entry) ||
                !IsEntryLive(*executor, dlg, *entry))
                continue;
            PushEntryDisplayProps(L, *executor, dlg, *node, *entry);
            lua_rawseti(L, 1, ++count);
        }
    }
    if (count == 0)
        return ScriptReturnNil(L);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgGetChoices, &luaDlgGetChoices);
CV_SCRIPT_FUNCTION(Dlg, DlgSelectChoice, &luaDlgSelectChoice);
CV_SCRIPT_FUNCTION(Dlg, DlgChoiceLeadsToUnplayedNode, &luaDlgChoiceLeadsToUnplayedNode);
CV_SCRIPT_FUNCTION(Dlg, DlgChoicesGetDisplayProps, &luaDlgChoicesGetDisplayProps);
