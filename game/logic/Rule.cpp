// Rule: its state set and once-only spending, the tests and branches over its target, and copying.
#include "game/logic/Rule.h"

#include "foundation/Console.h"
#include "game/logic/GameLogic.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "script/ScriptManager.h"

namespace {

const Symbol& InactiveKey() {
    // Never deleted, so the key stays usable while other statics are destroyed at exit.
    static const Symbol& sKey = *new Symbol(Rule::kInactiveKey);
    return sKey;
}

} // namespace

Rule::Rule() : mhTarget(GameLogic::GetPropsHandle()) {}

// Starts from a default rule, so the copy has no state set and no locks. It counts as active until
// BindState is called on it, even if the source was spent.
Rule::Rule(const Rule& other) : Rule() {
    Assign(other);
}

Rule::~Rule() {
    // A pushed rule's script object belongs to the collector, and a script may keep its table.
    if (mScriptLockCount > 0)
        ScriptManager::DeleteScriptObjectsOf(this);
}

void Rule::Assign(const Rule& other) {
    if (this == &other)
        return;
    mhTarget = other.mhTarget;
    mFlags = other.mFlags;
    mName = other.mName;
    mConditions = other.mConditions;
    mActions = other.mActions;
    mElse = other.mElse;
}

void Rule::SetTargetProps(const Handle<PropertySet>& target) {
    mhTarget = target;
    mConditions.SetTargetProps(target);
    mActions.SetTargetProps(target);
}

void Rule::Clear() {
    mConditions.Clear();
    mActions.Clear();
}

void Rule::BindState(const String& sourceName) {
    // A rule "Open.Gate" from "scenes/harbor.rules" gets the set "harbor:  OpenGate". The name
    // must be final before this call, as a later change of mName does not move the state.
    String ruleName = mName;
    ruleName.RemoveChars(".\\/");
    String setName = sourceName.GetFileName();
    setName.RemoveExtension();
    mhState = GetOrCreatePropertySet(setName + kStateNameSeparator + ruleName);
    if (PropertySet* const state = mhState.GetObject())
        if (!state->ExistKey(InactiveKey(), true))
            state->SetKeyValue(InactiveKey(), false);
}

bool Rule::IsActive() {
    PropertySet* const state = mhState.GetObject();
    // Stays false when there is no state set or no key, so an unbound rule is active.
    bool inactive = false;
    if (state)
        state->GetKeyValue(InactiveKey(), inactive, true);
    return !inactive;
}

void Rule::SetInactive() {
    if (PropertySet* const state = mhState.GetObject())
        state->SetKeyValue(InactiveKey(), true);
}

bool Rule::TestConditions() {
    return IsActive() && mConditions.Test(mhTarget);
}

bool Rule::PerformActions() {
    return Perform(mActions);
}

bool Rule::PerformElse() {
    return Perform(mElse);
}

bool Rule::Perform(LogicGroup& group) {
    // Being inactive is not a failure, hence true.
    if (!IsActive())
        return true;
    const bool performed = group.Perform(mhTarget);
    if (performed) {
        ConsoleLine(eConsoleNotice, "") << "Rule " << mName << " performed";
        // Either branch spends a once-only rule: after a successful else, the actions no longer
        // run. A group that fails leaves the rule active, so it can be tried again.
        if (mFlags.mFlags & kFlagRunOnce) {
            SetInactive();
            ConsoleLine(eConsoleNotice, "") << "Rule " << mName << " is now inactive";
        }
    }
    return performed;
}
