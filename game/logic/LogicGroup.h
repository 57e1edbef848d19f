// LogicGroup: the conditions or actions of a rule: items (property sets whose keys are the values to test
// or to write, on the rule's target or on an agent) combined by an operator, or nested groups.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"

// Main thread only. Groups and items copy deeply.
class LogicGroup {
public:
    // mOperator and mGroupOperator: how items (and the keys inside each item), or nested groups, combine.
    static constexpr int32_t kOperatorAll = 1; // all must hold: evaluation stops at the first false
    static constexpr int32_t kOperatorAny = 2; // one suffices: evaluation stops at the first true
    // mType, stored only.
    static constexpr int32_t kTypeConditions = 1;
    static constexpr int32_t kTypeActions = 2;
    // The item name that stands for the rule's target set; any other names an agent.
    static constexpr const char* kGameLogicItemName = "Game Logic";

    // An item: its own keys (never the inherited ones) hold the values to compare with or to write.
    class LogicItem : public PropertySet {
    public:
        // Condition codes of mKeyComparisonList: tested value (of the set) against the item's value.
        enum Comparison : int32_t {
            eCompare_Equal = 0, // also for a key without an entry
            eCompare_Less = 1,
            eCompare_Greater = 2,
            eCompare_LessOrEqual = 3,
            eCompare_GreaterOrEqual = 4,
        };
        // Action codes of mKeyActionList.
        enum Action : int32_t {
            eAction_Set = 0, // also for a key without an entry
            eAction_Add = 1,
            eAction_Subtract = 2,
        };
        // The base's flag word of an item's set.
        static constexpr uint32_t kItemPropertyFlag = 0x20;

        LogicItem();
        LogicItem(const LogicItem& other);
        LogicItem& operator=(const LogicItem& other) {
            Assign(other);
            return *this;
        }
        // Sets of items live inside their groups, never in the property sets' pool.
        static void* operator new(size_t bytes) { return ::operator new(bytes); }
        static void operator delete(void* p) { ::operator delete(p); }

        // The own keys and values, mName and the three lists of `other` (not its parents).
        void Assign(const LogicItem& other);
        // The keys in ascending Symbol order against the set the item names; `op` combines them. A set
        // that cannot be had skips the key; a key that set (with its parents) lacks makes the item false
        // at once. False for an item without keys or whose keys were all skipped.
        bool Test(const Handle<PropertySet>& target, int32_t op);
        // Writes each key's new value as an own key of the set the item names, unless the set already
        // shows that value. False when an agent is missing, the set lacks a key, or a value could not be
        // made; every key is tried.
        bool Perform(const Handle<PropertySet>& target);

        String mName;
        Map<Symbol, bool> mKeyNegateList;
        Map<Symbol, int32_t> mKeyComparisonList;
        Map<Symbol, int32_t> mKeyActionList;

    private:
        // The set the item reads or writes (looked up for each key): the target for kGameLogicItemName,
        // else the named agent's property set; null with missingAgent set when no such agent exists.
        PropertySet* FindSet(const Handle<PropertySet>& target, bool& missingAgent) const;
        int32_t GetComparison(const Symbol& key) const;
        bool IsNegated(const Symbol& key) const;
        int32_t GetAction(const Symbol& key) const;
    };

    LogicGroup() = default;
    LogicGroup(int32_t op, int32_t type) : mOperator(op), mGroupOperator(op), mType(type) {}

    // False when the target cannot be had; true for a group with neither items nor nested groups;
    // otherwise the items (or, without items, the nested groups) combined by their operator.
    bool Test(const Handle<PropertySet>& target);
    // Every item (or, without items, every nested group); true when each one was. No early stop.
    bool Perform(const Handle<PropertySet>& target);
    // No items, and every nested group empty.
    bool IsEmpty() const;
    // Operators and type back to 1, no items, no nested groups (the name stays).
    void Clear();
    // The kGameLogicItemName items take `target` as their only parent; without such an item, the nested
    // groups are linked instead.
    void SetTargetProps(const Handle<PropertySet>& target);
    // The kGameLogicItemName items lose their parents (so that the target is never stored); without such
    // an item, the nested groups' items do.
    void DetachGameLogicItem();
    // A group that holds items and nested groups at once loses the nested groups (they are never used),
    // deepest first. Answers whether any group lost some.
    bool DropSubGroupsBesideItems();

    int32_t mOperator = kOperatorAll;
    Map<String, LogicItem> mItems;
    DCArray<LogicGroup> mLogicGroups;
    int32_t mGroupOperator = kOperatorAll;
    int32_t mType = kTypeConditions;
    String mName = String("0");

private:
    bool Evaluate(const Handle<PropertySet>& target);
    bool HasGameLogicItem() const;
};

template <> MetaClassDescription* GetMetaClassDescription<LogicGroup>();
template <> MetaClassDescription* GetMetaClassDescription<LogicGroup::LogicItem>();
