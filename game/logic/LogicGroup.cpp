// LogicGroup: evaluation and execution of items and nested groups, and the links of "Game Logic" items
// to the rule's target.
#include "game/logic/LogicGroup.h"

namespace {

// Whether an evaluation combining with `op` is decided by this result.
bool Decides(int32_t op, bool result) {
    return (op == LogicGroup::kOperatorAll && !result) || (op == LogicGroup::kOperatorAny && result);
}

} // namespace

bool LogicGroup::Test(const Handle<PropertySet>& target) {
    if (!target.GetObject())
        return false;
    // Only a group with nothing in it at all holds by itself: nested groups that are empty are evaluated,
    // and an empty nested group is false.
    if (mItems.empty() && mLogicGroups.IsEmpty())
        return true;
    return Evaluate(target);
}

bool LogicGroup::Evaluate(const Handle<PropertySet>& target) {
    bool result = false;
    if (!mItems.empty()) {
        for (auto& [name, item] : mItems) {
            result = item.Test(target, mOperator);
            if (Decides(mOperator, result))
                break;
        }
        return result;
    }
    for (LogicGroup& group : mLogicGroups) {
        result = group.Evaluate(target);
        if (Decides(mGroupOperator, result))
            break;
    }
    return result;
}

bool LogicGroup::Perform(const Handle<PropertySet>& target) {
    bool result = true;
    if (!mItems.empty()) {
        for (auto& [name, item] : mItems)
            result = item.Perform(target) && result;
        return result;
    }
    for (LogicGroup& group : mLogicGroups)
        result = group.Perform(target) && result;
    return result;
}

bool LogicGroup::IsEmpty() const {
    if (!mItems.empty())
        return false;
    for (const LogicGroup& group : mLogicGroups)
        if (!group.IsEmpty())
            return false;
    return true;
}

void LogicGroup::Clear() {
    mOperator = kOperatorAll;
    mGroupOperator = kOperatorAll;
    mType = kTypeConditions;
    mItems.clear();
    mLogicGroups.Clear();
}

bool LogicGroup::HasGameLogicItem() const {
    for (const auto& [name, item] : mItems)
        if (item.mName == kGameLogicItemName)
            return true;
    return false;
}

void LogicGroup::SetTargetProps(const Handle<PropertySet>& target) {
    if (!HasGameLogicItem()) {
        for (LogicGroup& group : mLogicGroups)
            group.SetTargetProps(target);
        return;
    }
    for (auto& [name, item] : mItems)
        if (item.mName == kGameLogicItemName) {
            item.ClearParents();
            item.AddParent(target);
        }
}

void LogicGroup::DetachGameLogicItem() {
    if (!HasGameLogicItem()) {
        for (LogicGroup& group : mLogicGroups)
            group.DetachGameLogicItem();
        return;
    }
    for (auto& [name, item] : mItems)
        if (item.mName == kGameLogicItemName)
            item.ClearParents();
}

bool LogicGroup::DropSubGroupsBesideItems() {
    bool dropped = false;
    for (LogicGroup& group : mLogicGroups)
        dropped = group.DropSubGroupsBesideItems() || dropped;
    if (!mItems.empty() && !mLogicGroups.IsEmpty()) {
        mLogicGroups.Clear();
        dropped = true;
    }
    return dropped;
}
