// LogicGroup::LogicItem: one item's conditions (comparison, negation) and actions (set, add, subtract)
// against the target set or an agent's property set.
#include "foundation/Set.h"
#include "game/logic/LogicGroup.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperationData.h"
#include "object/PropertyValue.h"
#include "scene/Agent.h"

namespace {

// The item's own keys in ascending Symbol order.
Set<Symbol> OwnKeys(PropertySet& item) {
    Set<Symbol> keys;
    item.GetKeys(keys, false);
    return keys;
}

// The three answers of comparing two values of one type. Values of two different types (a damaged or
// hand-made item) are neither equal, less nor greater: a type's operations read the other value as one
// of their own type, which would read past a smaller value.
struct Order {
    bool mbEqual = false;
    bool mbLess = false;
    bool mbGreater = false;
};

bool SameType(const PropertyValue& a, const PropertyValue& b) {
    return a.GetType() && a.GetType() == b.GetType();
}

bool Equal(const PropertyValue& a, const PropertyValue& b) {
    if (!SameType(a, b))
        return false;
    MetaEquivalence equivalence;
    equivalence.mpOther = b.Get();
    RunMetaOperation(const_cast<void*>(a.Get()), a.GetType(), nullptr, eMetaOp_Equivalence, &equivalence);
    return equivalence.mbEqual;
}

// Only the order operation of the tested value's type is asked: a type without one is never less or
// greater.
Order Compare(const PropertyValue& tested, const PropertyValue& stored) {
    Order order;
    if (!SameType(tested, stored))
        return order;
    MetaComparison comparison;
    comparison.mpOther = stored.Get();
    if (RunMetaOperation(const_cast<void*>(tested.Get()), tested.GetType(), nullptr, eMetaOp_Comparison,
                         &comparison) == eMetaOp_Fail)
        return order;
    order.mbEqual = comparison.mbEqual;
    order.mbLess = comparison.mbLess;
    order.mbGreater = comparison.mbGreater;
    return order;
}

using Item = LogicGroup::LogicItem;

// Negation inverts equality and mirrors the orders: not less is greater or equal, not greater is less
// or equal.
int32_t Negated(int32_t code) {
    switch (code) {
    case Item::eCompare_Less:
        return Item::eCompare_GreaterOrEqual;
    case Item::eCompare_GreaterOrEqual:
        return Item::eCompare_Less;
    case Item::eCompare_Greater:
        return Item::eCompare_LessOrEqual;
    case Item::eCompare_LessOrEqual:
        return Item::eCompare_Greater;
    default:
        return code;
    }
}

bool Holds(const PropertyValue& tested, const PropertyValue& stored, int32_t code, bool negate) {
    if (code == Item::eCompare_Equal)
        return Equal(tested, stored) != negate;
    if (negate)
        code = Negated(code);
    if (code < Item::eCompare_Less || code > Item::eCompare_GreaterOrEqual)
        return false; // an unknown code never holds
    const Order order = Compare(tested, stored);
    switch (code) {
    case Item::eCompare_Less:
        return order.mbLess;
    case Item::eCompare_Greater:
        return order.mbGreater;
    case Item::eCompare_LessOrEqual:
        return order.mbLess || order.mbEqual;
    default:
        return order.mbGreater || order.mbEqual;
    }
}

// The value an action writes: the stored value, or the current value plus or minus it through the
// stored type's arithmetic (a default value when the type has none). False, making nothing, for an
// unknown action or a current value of another type.
bool MakeNewValue(const PropertyValue& current, const PropertyValue& stored, int32_t action,
                  PropertyValue& out) {
    constexpr int32_t kArithmeticAdd = 0;
    constexpr int32_t kArithmeticSubtract = 1;
    if (action == Item::eAction_Set)
        return out.Set(stored.Get(), stored.GetType());
    if (action != Item::eAction_Add && action != Item::eAction_Subtract)
        return false;
    if (!SameType(current, stored) || !out.Set(nullptr, stored.GetType()))
        return false;
    MetaArithmetic arithmetic;
    arithmetic.mMode = action == Item::eAction_Add ? kArithmeticAdd : kArithmeticSubtract;
    arithmetic.mpOther = stored.Get();
    arithmetic.mpResult = out.Get();
    RunMetaOperation(const_cast<void*>(current.Get()), stored.GetType(), nullptr, eMetaOp_Arithmetic,
                     &arithmetic);
    return true;
}

} // namespace

LogicGroup::LogicItem::LogicItem() {
    SetPropertyFlags(kItemPropertyFlag);
}

LogicGroup::LogicItem::LogicItem(const LogicItem& other)
    : PropertySet(other), mName(other.mName), mKeyNegateList(other.mKeyNegateList),
      mKeyComparisonList(other.mKeyComparisonList), mKeyActionList(other.mKeyActionList) {
    SetPropertyFlags(kItemPropertyFlag);
}

void LogicGroup::LogicItem::Assign(const LogicItem& other) {
    if (this == &other)
        return;
    ClearKeys(false);
    ImportKeys(const_cast<LogicItem&>(other), false, false, HandleBase());
    mName = other.mName;
    mKeyNegateList = other.mKeyNegateList;
    mKeyComparisonList = other.mKeyComparisonList;
    mKeyActionList = other.mKeyActionList;
}

PropertySet* LogicGroup::LogicItem::FindSet(const Handle<PropertySet>& target, bool& missingAgent) const {
    missingAgent = false;
    if (mName == kGameLogicItemName)
        return target.GetObject();
    Agent* const agent = Agent::FindAgent(Symbol(mName));
    if (!agent) {
        missingAgent = true;
        return nullptr;
    }
    return agent->GetAgentProps().GetObject();
}

int32_t LogicGroup::LogicItem::GetComparison(const Symbol& key) const {
    const auto it = mKeyComparisonList.find(key);
    return it == mKeyComparisonList.end() ? eCompare_Equal : it->second;
}

bool LogicGroup::LogicItem::IsNegated(const Symbol& key) const {
    const auto it = mKeyNegateList.find(key);
    return it != mKeyNegateList.end() && it->second;
}

int32_t LogicGroup::LogicItem::GetAction(const Symbol& key) const {
    const auto it = mKeyActionList.find(key);
    return it == mKeyActionList.end() ? eAction_Set : it->second;
}

bool LogicGroup::LogicItem::Test(const Handle<PropertySet>& target, int32_t op) {
    bool result = false;
    for (const Symbol& key : OwnKeys(*this)) {
        bool missingAgent = false;
        PropertySet* const set = FindSet(target, missingAgent);
        if (!set)
            continue;
        PropertySet* owner = nullptr;
        KeyInfo* const tested = set->GetKeyInfo(key, &owner, eLookup_WithParents);
        if (!tested || tested->mValue.IsEmpty())
            return false;
        KeyInfo* const stored = GetKeyInfo(key, &owner, eLookup_Own);
        result = stored && Holds(tested->mValue, stored->mValue, GetComparison(key), IsNegated(key));
        if ((op == LogicGroup::kOperatorAll && !result) || (op == LogicGroup::kOperatorAny && result))
            return result;
    }
    return result;
}

bool LogicGroup::LogicItem::Perform(const Handle<PropertySet>& target) {
    bool result = true;
    for (const Symbol& key : OwnKeys(*this)) {
        bool missingAgent = false;
        PropertySet* const set = FindSet(target, missingAgent);
        if (!set) {
            result = result && !missingAgent;
            continue;
        }
        PropertySet* owner = nullptr;
        KeyInfo* const current = set->GetKeyInfo(key, &owner, eLookup_WithParents);
        KeyInfo* const stored = GetKeyInfo(key, &owner, eLookup_Own);
        if (!current || current->mValue.IsEmpty() || !stored || stored->mValue.IsEmpty()) {
            result = false;
            continue;
        }
        PropertyValue value;
        if (!MakeNewValue(current->mValue, stored->mValue, GetAction(key), value)) {
            result = false;
            continue;
        }
        // Unchanged values are not written: a write would run the key's callbacks for nothing.
        if (Equal(value, current->mValue))
            continue;
        KeyInfo* const written = set->GetKeyInfo(key, &owner, eLookup_Create);
        if (!written || !written->SetValue(owner, value.Get(), value.GetType()))
            result = false;
    }
    return result;
}
