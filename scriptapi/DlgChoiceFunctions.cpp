// The script functions of the choices a Dlg dialog offers: the display properties each live choice of a
// choices node would show.
#include "dialog/Dlg.h"
#include "dialog/DlgChildSet.h"
#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgObjectProps.h"
#include "dialog/DlgVisitors.h"
#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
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
    executor.EvaluateToNode(reached, evaluation, Handle<Dlg>(), criteria, child.mDlgObjID, node.mDlgObjID, false);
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

CV_SCRIPT_FUNCTION(Dlg, DlgChoicesGetDisplayProps, &luaDlgChoicesGetDisplayProps);
