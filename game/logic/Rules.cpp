// Rules: the collection's rules, their target and running them.
#include "game/logic/Rules.h"

#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "object/PropertySet.h"

// The target starts as the shared game-logic handle, so a new collection has logic properties
// before SetLogicProps is called.
Rules::Rules() : mhLogicProps(GameLogic::GetPropsHandle()) {}

Rules::~Rules() {
    DeleteAll();
}

// This retargets only the rules already in the map. Add leaves a rule's target alone, so a rule
// added later keeps its own.
void Rules::SetLogicProps(const Handle<PropertySet>& target) {
    mhLogicProps = target;
    for (auto& [name, rule] : mRuleMap)
        rule->SetTargetProps(target);
}

void Rules::Execute() {
    for (auto& [name, rule] : mRuleMap) {
        if (rule->TestConditions())
            rule->PerformActions();
        else
            rule->PerformElse();
    }
}

void Rules::SetActive(bool active) {
    if (active)
        mFlags.mFlags &= ~kFlagInactive;
    else
        mFlags.mFlags |= kFlagInactive;
}

Rule* Rules::Find(const String& name) const {
    const auto it = mRuleMap.find(name);
    return it == mRuleMap.end() ? nullptr : it->second;
}

void Rules::Add(const String& name, Rule* rule) {
    if (!rule)
        return;
    // Indexing creates a null slot for a new name, and deleting null does nothing. The comparison
    // stops a rule added again under its own name from being deleted and then stored.
    Rule*& slot = mRuleMap[name];
    if (slot != rule)
        delete slot;
    slot = rule;
}

void Rules::DeleteAll() {
    for (auto& [name, rule] : mRuleMap)
        delete rule;
    mRuleMap.clear();
}
