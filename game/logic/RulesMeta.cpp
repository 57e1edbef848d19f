// The type descriptions of rules: items, groups, a rule, and the ".rules" resource with its handle.
#include "game/logic/LogicGroup.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The untyped callback unpacks its arguments: obj is the Rule and ud the MetaStream. A null in
// either one fails the operation before anything is dereferenced, and the bool from
// Rule::Serialize becomes the operation's result code.
int RuleSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<Rule*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Locks are counted rather than flagged, so several holders can overlap and the count returns to
// its old value only when each has unlocked.
int RuleScriptLock(void* obj, Desc*, Member*, void*) {
    ++static_cast<Rule*>(obj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

// The count has no floor at zero, so callers must pair each unlock with one earlier lock.
int RuleScriptUnlock(void* obj, Desc*, Member*, void*) {
    --static_cast<Rule*>(obj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

// The whole object goes to Rules::Serialize, which handles the rules themselves. Storing the
// described members alone would lose them, since mRuleMap is marked as not serialized in the table
// below.
int RulesSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<Rules*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                              : eMetaOp_Fail;
}

// A rules resource keeps no name of its own.
int RulesSetObjectName(void*, Desc*, Member*, void*) {
    // The name is dropped but the call still reports success, so code that names any object it is
    // given does not take a rules resource for a failure.
    return eMetaOp_Succeed;
}

// A collection owns its rules and is never copied: reflection makes, clears and ends one only.
using RulesFunctions = MetaClassObjectFunctions<Rules>;
// The null entries stand for operations this type does not offer. Rules deletes its copy
// constructor and copy assignment because a copied map would hold the same Rule pointers, and both
// destructors would then delete them.
constexpr MetaObjectFunctionTable kRulesFunctions{RulesFunctions::New,       RulesFunctions::Delete,
                                                  RulesFunctions::Construct, nullptr,
                                                  RulesFunctions::Destroy,   nullptr};

} // namespace

// The PropertySet base is described as the first entry, so reflection reaches the inherited part
// as if it were a member.
template <> struct MetaTypeTable<LogicGroup::LogicItem> {
    static constexpr const char* kName = "class LogicGroup::LogicItem";
    // The name strings are written out apart from the member pointers. Renaming a C++ field
    // therefore leaves its described name unchanged until the string is edited too.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<LogicGroup::LogicItem, PropertySet>("Baseclass_PropertySet"),
        MetaMember<&LogicGroup::LogicItem::mName>("mName"),
        MetaMember<&LogicGroup::LogicItem::mKeyNegateList>("mKeyNegateList"),
        MetaMember<&LogicGroup::LogicItem::mKeyComparisonList>("mKeyComparisonList"),
        MetaMember<&LogicGroup::LogicItem::mKeyActionList>("mKeyActionList"),
    };
};

// This type lists members only. Unlike Rule and Rules, it installs no operation callbacks of its
// own here.
template <> struct MetaTypeTable<LogicGroup> {
    static constexpr const char* kName = "class LogicGroup";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LogicGroup::mOperator>("mOperator"),
        MetaMember<&LogicGroup::mItems>("mItems"),
        MetaMember<&LogicGroup::mLogicGroups>("mLogicGroups"),
        MetaMember<&LogicGroup::mGroupOperator>("mGroupOperator"),
        MetaMember<&LogicGroup::mType>("mType"),
        MetaMember<&LogicGroup::mName>("mName"),
    };
};

template <> struct MetaTypeTable<Rule> {
    static constexpr const char* kName = "class Rule";
    static constexpr uint32_t kFlags = eMetaFlag_RuleKind | eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, RuleSerialize},
        {eMetaOp_ScriptLock, RuleScriptLock},
        {eMetaOp_ScriptUnlock, RuleScriptUnlock},
    };
    // The list leaves out mScriptLockCount, which the lock callbacks change at run time, so that
    // count is not visible as a described member.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Rule::mName>("mName"),
        MetaMember<&Rule::mFlags>("mFlags"),
        MetaMember<&Rule::mConditions>("mConditions"),
        MetaMember<&Rule::mActions>("mActions"),
        MetaMember<&Rule::mElse>("mElse"),
        MetaMember<&Rule::mAgentCategory>("mAgentCategory"),
    };
};

// The rules of a collection are reached through its map only; the pointers are never followed or stored
// by reflection.
template <> struct MetaTypeTable<Rule*> { static constexpr const char* kName = "class Rule *"; };

template <> struct MetaTypeTable<Rules> {
    static constexpr const char* kName = "class Rules";
    static constexpr const char* kExtension = "rules";
    // This selects the table with the empty copy entries. Without it, the deleted copy operations
    // of Rules would not be reflected in its description.
    static constexpr const MetaObjectFunctionTable* kFunctions = &kRulesFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, RulesSerialize},
        {eMetaOp_SetObjectName, RulesSetObjectName},
    };
    // The map is described, so reflection can find it, but its flag keeps it out of member-wise
    // serialization. Rules::Serialize writes the names and rules itself after the other two
    // members.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Rules::mFlags>("mFlags"),
        MetaMember<&Rules::mhLogicProps>("mhLogicProps"),
        MetaMember<&Rules::mRuleMap>("mRuleMap").With(eMemberFlag_NotSerialized),
    };
};

// These getters come after the tables because C++ requires an explicit specialization to be
// declared before the first use that would instantiate the primary template.
template <> MetaClassDescription* GetMetaClassDescription<LogicGroup::LogicItem>() {
    return MetaClassDescriptionFromTable<LogicGroup::LogicItem>();
}
template <> MetaClassDescription* GetMetaClassDescription<LogicGroup>() {
    return MetaClassDescriptionFromTable<LogicGroup>();
}
template <> MetaClassDescription* GetMetaClassDescription<Rule>() {
    return MetaClassDescriptionFromTable<Rule>();
}
template <> MetaClassDescription* GetMetaClassDescription<Rule*>() {
    return MetaClassDescriptionFromTable<Rule*>();
}
template <> MetaClassDescription* GetMetaClassDescription<Rules>() {
    return MetaClassDescriptionFromTable<Rules>();
}
