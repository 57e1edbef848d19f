// Dlg conditions (a rule, a time, an input) and the condition set a choice or wait node holds, stored by
// class tag.
#pragma once
#include <cstdint>

#include "dialog/DlgObjID.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/WeakPointer.h"
#include "game/logic/Rule.h"

class DlgConditionInstance;

class DlgCondition : public WeakPointerID, public DlgObjIDOwner {
public:
    DlgCondition() = default;
    DlgCondition(const DlgCondition& other) : WeakPointerID(other), DlgObjIDOwner(other) {}
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    // The run-time instance of the condition's kind, owned by the caller; null for the abstract base.
    virtual DlgConditionInstance* CreateInstance() { return nullptr; }
};

class DlgConditionRule : public DlgCondition {
public:
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    DlgConditionInstance* CreateInstance() override;

    Rule mRule;
};

class DlgConditionTime : public DlgCondition {
public:
    enum DurationClass : int32_t { eTimed = 1, eIndefinitely = 2 };

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    DlgConditionInstance* CreateInstance() override;

    int32_t mDurationClass = eTimed;
    float mSeconds = 1.0f;
};

// Carries no data: its instance gives out the input id.
class DlgConditionInput : public DlgCondition {
public:
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    DlgConditionInstance* CreateInstance() override;
};

// Owns its conditions; a copy holds copies made through each condition's own description.
class DlgConditionSet {
public:
    DlgConditionSet() = default;
    DlgConditionSet(const DlgConditionSet& other);
    DlgConditionSet& operator=(const DlgConditionSet& other);
    virtual ~DlgConditionSet();
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetObject() { return this; }
    void* GetMetaObject() { return GetObject(); }

    // The set takes ownership.
    void AddCondition(DlgCondition* condition);
    void Clear();
    DlgCondition* FindCondition(const DlgObjID& id) const;

    DCArray<Ptr<DlgCondition>> mConditions;
};

// "class DlgCondition": "Baseclass_DlgObjIDOwner" (flags 0x30); abstract.
template <> MetaClassDescription* GetMetaClassDescription<DlgCondition>();
// "class DlgConditionRule": "Baseclass_DlgCondition", "mRule".
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionRule>();
// "class DlgConditionTime": "Baseclass_DlgCondition", "mDurationClass" (eTimed 1, eIndefinitely 2),
// "mSeconds".
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionTime>();
// "class DlgConditionInput": "Baseclass_DlgCondition".
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionInput>();
// "class DlgConditionSet": no members; its own operations 20 (a count, then each condition's class tag
// and the condition; reading replaces) and 31.
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionSet>();
