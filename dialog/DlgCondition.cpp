// Conditions and condition sets: ownership, deep copies, the stored form by class tag and the id reset
// that reaches every condition.
#include "dialog/DlgCondition.h"

#include "dialog/DlgChildSet.h"
#include "dialog/DlgMetaFunctions.h"
#include "dialog/DlgTaggedObjects.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"

namespace {

// Keeps a set's conditions as polymorphic objects that the set alone deletes, and describes them
// to the meta system. Reading, copying and adding all end in AddCondition, which takes over a heap
// object; assignment, a failed read and the destructor all release through Clear. Writing, cloning
// and id resets work on each condition's own class, so a time condition held through a
// DlgCondition pointer keeps its duration data. The tables at the end tie each class name to its
// members and operations.
constexpr MetaValueEntry kDurationClasses[] = {{"eTimed", 1}, {"eIndefinitely", 2}};

int ConditionSetSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& set = *static_cast<DlgConditionSet*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    if (s.IsWrite()) {
        uint32_t count = uint32_t(set.mConditions.GetSize());
        s.Serialize(count);
        bool ok = true;
        // The write stands before "&& ok" so that it still happens after an earlier failure; the
        // other way round, the remaining conditions would be skipped and the stream would hold
        // fewer entries than the count.
        for (const Ptr<DlgCondition>& condition : set.mConditions)
            ok = DlgWriteTagged(s, *condition) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    // Reading replaces the conditions; a failed read leaves none.
    set.Clear();
    uint32_t count = 0;
    if (!DlgReadTaggedCount(s, count, "condition"))
        return eMetaOp_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        void* const condition = DlgReadTagged(s, GetMetaClassDescription<DlgCondition>(), "condition");
        if (!condition) {
            // Conditions read before the failure already belong to the set: if the third of three
            // fails, this deletes the first two.
            set.Clear();
            return eMetaOp_Fail;
        }
        // The void pointer carries no type, so this cast relies on DlgReadTagged giving the
        // address of a DlgCondition, which is why that class's description is passed to it.
        set.AddCondition(static_cast<DlgCondition*>(condition));
    }
    return eMetaOp_Succeed;
}

// The set's description lists no members, so this operation carries the reset to the conditions.
// The virtual calls give each condition's most derived object and description. A null set counts
// as success here, unlike in ConditionSetSerialize.
int ConditionSetResetIDs(void* obj, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (obj)
        for (const Ptr<DlgCondition>& condition : static_cast<DlgConditionSet*>(obj)->mConditions)
            DlgResetObjectIDs(condition->GetObject(), condition->GetMetaClassDescription());
    return eMetaOp_Succeed;
}

} // namespace

MetaClassDescription* DlgCondition::GetMetaClassDescription() {
    // The leading :: is needed: inside the class the member function of the same name hides the
    // global template.
    return ::GetMetaClassDescription<DlgCondition>();
}
MetaClassDescription* DlgConditionRule::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionRule>();
}
MetaClassDescription* DlgConditionTime::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionTime>();
}
MetaClassDescription* DlgConditionInput::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionInput>();
}

DlgConditionSet::DlgConditionSet(const DlgConditionSet& other) {
    *this = other;
}

DlgConditionSet& DlgConditionSet::operator=(const DlgConditionSet& other) {
    // Clear deletes the conditions, so assigning a set to itself would destroy the very objects to
    // be copied.
    if (this == &other)
        return *this;
    Clear();
    // A condition whose clone comes back null is left out, so the copy can hold fewer conditions
    // than the source; the others keep their order.
    for (const Ptr<DlgCondition>& condition : other.mConditions)
        if (void* const copy = DlgCloneObject(*condition, ::GetMetaClassDescription<DlgCondition>()))
            AddCondition(static_cast<DlgCondition*>(copy));
    return *this;
}

DlgConditionSet::~DlgConditionSet() {
    Clear();
}

MetaClassDescription* DlgConditionSet::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionSet>();
}

// Null is ignored, but duplicates are not looked for: the same pointer must not be added twice,
// since Clear would delete it twice. The condition must come from new.
void DlgConditionSet::AddCondition(DlgCondition* condition) {
    if (condition)
        mConditions.PushBack(Ptr<DlgCondition>(condition));
}

// Pointers obtained from FindCondition or mConditions dangle after this call. Removing an entry
// from mConditions directly does not delete its condition; the deletion happens here.
void DlgConditionSet::Clear() {
    for (const Ptr<DlgCondition>& condition : mConditions)
        delete condition.get();
    mConditions.Clear();
}

// Searches in set order and answers the first match; the set keeps ownership of it.
DlgCondition* DlgConditionSet::FindCondition(const DlgObjID& id) const {
    for (const Ptr<DlgCondition>& condition : mConditions)
        if (condition->mDlgObjID == id)
            return condition.get();
    return nullptr;
}

// Each table specialisation has to stand before the function that builds a description from it,
// because a template may not be specialised after its first use.
template <> struct MetaTypeTable<DlgCondition> {
    static constexpr const char* kName = "class DlgCondition";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgAbstractFunctions<DlgCondition, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgCondition, DlgObjIDOwner>("Baseclass_DlgObjIDOwner").With(eMemberFlag_Tagged)};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgCondition>() {
    return MetaClassDescriptionFromTable<DlgCondition>();
}

template <> struct MetaTypeTable<DlgConditionRule> {
    static constexpr const char* kName = "class DlgConditionRule";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgConditionRule, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgConditionRule, DlgCondition>("Baseclass_DlgCondition"),
        MetaMember<&DlgConditionRule::mRule>("mRule"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionRule>() {
    return MetaClassDescriptionFromTable<DlgConditionRule>();
}

template <> struct MetaTypeTable<DlgConditionTime> {
    static constexpr const char* kName = "class DlgConditionTime";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgConditionTime, DlgObjIDOwner>::kTable;
    // kDurationClasses has to agree with DlgConditionTime::DurationClass, since both name the
    // number kept in mDurationClass: 1 is timed, 2 is indefinite.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgConditionTime, DlgCondition>("Baseclass_DlgCondition"),
        MetaMember<&DlgConditionTime::mDurationClass>("mDurationClass").EnumValues(kDurationClasses),
        MetaMember<&DlgConditionTime::mSeconds>("mSeconds"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionTime>() {
    return MetaClassDescriptionFromTable<DlgConditionTime>();
}

template <> struct MetaTypeTable<DlgConditionInput> {
    static constexpr const char* kName = "class DlgConditionInput";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgConditionInput, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgConditionInput, DlgCondition>("Baseclass_DlgCondition")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionInput>() {
    return MetaClassDescriptionFromTable<DlgConditionInput>();
}

template <> struct MetaTypeTable<DlgConditionSet> {
    static constexpr const char* kName = "class DlgConditionSet";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgConditionSet, DlgConditionSet>::kTable;
    // With no member list, these two entries are what carries the conditions through storing and
    // id resets; a new field in the set would have to be handled in ConditionSetSerialize.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, ConditionSetSerialize},
                                                         {kMetaOp_DlgResetIDs, ConditionSetResetIDs}};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionSet>() {
    return MetaClassDescriptionFromTable<DlgConditionSet>();
}
