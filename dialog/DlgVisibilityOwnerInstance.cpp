// The visibility part of Dlg node and child instances: the visibility test and the dies-off mark.
#include "dialog/DlgVisibilityOwnerInstance.h"

#include "dialog/DlgContext.h"
#include "dialog/DlgObjectOwners.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "game/logic/Rule.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"

namespace {

// A script condition without a return of its own is made one: "return <condition>".
constexpr const char* kScriptReturn = "return ";

// A script result that hides the object.
bool IsHidingResult(const String& result) {
    return result.EqualsIgnoreCase("false") || result.EqualsIgnoreCase("nil");
}

// Whether the script condition allows the object; an empty condition, or one without a script host, does.
bool ScriptConditionAllows(const String& condition) {
    if (condition.empty())
        return true; // the usual case, asked at every update of a guarded node: no copy
    String code = condition;
    code.Trim();
    if (code.empty())
        return true;
    if (!code.Contains(kScriptReturn))
        code = String(kScriptReturn) + code + "\n";
    if (!ScriptManager::GetState()) {
        ConsoleLine(eConsoleError, kDlgChannel)
            << "No script host: the visibility condition \"" << code << "\" is not run";
        return true;
    }
    const DCArray<String> results = ScriptManager::RunString(code);
    for (const String& result : results)
        if (IsHidingResult(result))
            return false;
    return true;
}

// The conditions whose scripts are running now, innermost last (main thread only). A script that looks
// ahead from its own object (whether its element's chain still leads to an unplayed node, say) has that
// look-ahead test the object again; each test would run the script once more inside itself, and a
// sequence tests its elements several times as it is set up, so the nesting would fan out without end.
DCArray<const DlgVisibilityConditions*>& RunningScriptConditions() {
    static DCArray<const DlgVisibilityConditions*> sRunning;
    return sRunning;
}

// The script condition, run once on the stack: asked again from inside its own run, it allows, as a
// condition without a script does, so the look-ahead answers what its caller asks about the rest.
bool ScriptConditionAllowsOnce(const DlgVisibilityConditions& conditions) {
    DCArray<const DlgVisibilityConditions*>& running = RunningScriptConditions();
    if (conditions.mScriptVisCond.empty() || running.Find(&conditions) >= 0)
        return true;
    running.PushBack(&conditions);
    const bool allows = ScriptConditionAllows(conditions.mScriptVisCond);
    running.PopBack();
    return allows;
}

} // namespace

DlgVisibilityConditionsOwnerInstance::DlgVisibilityConditionsOwnerInstance(
    DlgVisibilityConditions* conditions)
    : mpConditions(conditions) {}

bool DlgVisibilityConditionsOwnerInstance::IsVisible(DlgStatePropKeyOwner* owner, DlgContext* context) {
    DlgVisibilityConditions* const conditions = mpConditions.get();
    if (!conditions)
        return true;
    if (HasDiedOffState(owner, context))
        LoadDiedOff(owner, context);
    bool visible = true;
    if ((conditions->mFlags.mFlags & DlgVisibilityConditions::kFlagHasRule) != 0)
        if (Rule* const rule = conditions->GetRule())
            visible = rule->TestConditions();
    if (conditions->mbDiesOff)
        visible = visible && !mbDiedOff;
    if (conditions->mDownstreamVisCond.mNodeTypeFlags.mFlags != 0)
        visible = visible && IsDownstreamVisible();
    // The script runs even when the object is hidden already: a condition may have side effects.
    const bool scriptAllows = ScriptConditionAllowsOnce(*conditions);
    return visible && scriptAllows;
}

void DlgVisibilityConditionsOwnerInstance::MarkVisited(DlgStatePropKeyOwner* owner, DlgContext* context) {
    const DlgVisibilityConditions* const conditions = mpConditions.get();
    if (!conditions || !conditions->mbDiesOff)
        return;
    mbDiedOff = true;
    StoreDiedOff(owner, context);
}

void DlgVisibilityConditionsOwnerInstance::SetUpStateKey(DlgStatePropKeyOwner& owner, const DlgObjID& id) {
    owner.RegisterStateKey(id.mID, kDlgStateKey_DiedOff, String(kDlgStateKeyName_DiedOff));
}

namespace {

// The owner's dies-off key and the context's state set; false when either is missing.
bool FindDiedOffKey(DlgStatePropKeyOwner* owner, DlgContext* context, Symbol& key, PropertySet*& state) {
    if (!owner || !context)
        return false;
    key = owner->GetStateKey(kDlgStateKey_DiedOff);
    state = context->GetStateProps();
    return state && key != Symbol();
}

} // namespace

bool DlgVisibilityConditionsOwnerInstance::HasDiedOffState(DlgStatePropKeyOwner* owner,
                                                           DlgContext* context) const {
    Symbol key;
    PropertySet* state = nullptr;
    return FindDiedOffKey(owner, context, key, state) && state->ExistKey(key, true);
}

void DlgVisibilityConditionsOwnerInstance::LoadDiedOff(DlgStatePropKeyOwner* owner, DlgContext* context) {
    Symbol key;
    PropertySet* state = nullptr;
    if (FindDiedOffKey(owner, context, key, state))
        state->GetKeyValue(key, mbDiedOff, true);
}

void DlgVisibilityConditionsOwnerInstance::StoreDiedOff(DlgStatePropKeyOwner* owner, DlgContext* context) {
    Symbol key;
    PropertySet* state = nullptr;
    if (FindDiedOffKey(owner, context, key, state))
        state->SetKeyValue(key, mbDiedOff);
}
