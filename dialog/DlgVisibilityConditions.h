// Visibility data of a Dlg node or child: whether it may be entered at all (a logic rule, dies-off, the
// kinds looked for downstream and a script condition), and the owner base every node and child carries.
#pragma once
#include <cstdint>

#include "foundation/String.h"
#include "foundation/WeakPointer.h"
#include "object/MetaCoreTypes.h"

class Rule;

// Bit (id - 1) of mNodeTypeFlags: the node kind of type id `id` (1 to 17) is looked for downstream.
struct DlgDownstreamVisibilityConditions {
    static constexpr int32_t kDefaultMaxNumNodeEvals = -999;

    bool HasNodeType(int32_t typeID) const;
    void SetNodeType(int32_t typeID, bool on);
    void Merge(const DlgDownstreamVisibilityConditions& other) {
        mNodeTypeFlags.mFlags |= other.mNodeTypeFlags.mFlags;
    }

    Flags mNodeTypeFlags;
    int32_t mMaxNumNodeEvals = kDefaultMaxNumNodeEvals;
};

class DlgVisibilityConditions : public WeakPointerID {
public:
    // Bit of mFlags: the object has a visibility rule (made on demand, dropped with the bit).
    static constexpr uint32_t kFlagHasRule = 0x1;

    DlgVisibilityConditions() = default;
    // A copy has its own rule of the same content.
    DlgVisibilityConditions(const DlgVisibilityConditions& other);
    DlgVisibilityConditions& operator=(const DlgVisibilityConditions& other);
    ~DlgVisibilityConditions() override;

    // The rule, made when absent: it tests the game-logic state; sets the rule bit.
    Rule* GetRule();
    const Rule* FindRule() const { return mpRule; }
    // The rule bit is set and, with nonEmpty, the rule exists and holds something.
    bool HasRule(bool nonEmpty) const;
    void DropRule();
    void CopyFrom(const DlgVisibilityConditions& other);
    // Adds the other's conditions: a non-empty rule replaces this one, dies-off only turns on, a script
    // condition replaces this one, the downstream kinds join.
    void MergeFrom(const DlgVisibilityConditions& other);

    Flags mFlags;
    DlgDownstreamVisibilityConditions mDownstreamVisCond;
    bool mbDiesOff = false;
    String mScriptVisCond;

private:
    // Owned; not a member of the description: written after the members while the rule bit is set.
    Rule* mpRule = nullptr;
    friend struct DlgVisibilityConditionsAccess;
};

// A base of every Dlg node and child.
class DlgVisibilityConditionsOwner {
public:
    DlgVisibilityConditions mVisCond;
};

// "struct DlgDownstreamVisibilityConditions": "mNodeTypeFlags", "mMaxNumNodeEvals".
template <> MetaClassDescription* GetMetaClassDescription<DlgDownstreamVisibilityConditions>();
// "class DlgVisibilityConditions": "mbDiesOff", "mFlags", "mDownstreamVisCond", "mScriptVisCond"; its own
// operations 20 and 15 (the rule after the members, an empty rule written as none) and 4.
template <> MetaClassDescription* GetMetaClassDescription<DlgVisibilityConditions>();
// "class DlgVisibilityConditionsOwner": "mVisCond".
template <> MetaClassDescription* GetMetaClassDescription<DlgVisibilityConditionsOwner>();
