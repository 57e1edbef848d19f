// Links between Dlg objects by id (DlgNodeLink) and the heads of chains (DlgChainHead), with the
// chain-context types a chain may have.
#pragma once
#include <cstdint>

#include "dialog/DlgObjID.h"

// What a chain of nodes does: unspecified, acts (lines, chores, choices) or shows data (text).
enum DlgChainContextType : int32_t {
    eDlgCC_Unspecified = 1,
    eDlgCC_Action = 2,
    eDlgCC_Data = 3,
};

// The inherited id is the target's; the null id means no target.
class DlgNodeLink : public DlgObjIDOwner {
public:
    DlgNodeLink() = default;
    DlgNodeLink(const DlgObjID& target, int32_t requiredCCType)
        : DlgObjIDOwner(target), mRequiredCCType(requiredCCType) {}
    MetaClassDescription* GetMetaClassDescription() override;

    const DlgObjID& GetTarget() const { return mDlgObjID; }
    void SetTarget(const DlgObjID& target) { mDlgObjID = target; }
    bool HasTarget() const { return !mDlgObjID.IsNull(); }

    // The chain-context type the target chain is expected to have.
    int32_t mRequiredCCType = eDlgCC_Unspecified;
};

// The inherited id is the head's own; mLink names the chain's first node (null: an empty chain).
class DlgChainHead : public DlgObjIDOwner {
public:
    // With newID the head takes a fresh id instead of the null id.
    explicit DlgChainHead(bool newID = false);
    MetaClassDescription* GetMetaClassDescription() override;

    DlgNodeLink mLink;
};

// "class DlgNodeLink": "Baseclass_DlgObjIDOwner", "mRequiredCCType"; operation 31 keeps the target.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeLink>();
// "class DlgChainHead": "Baseclass_DlgObjIDOwner", "mLink".
template <> MetaClassDescription* GetMetaClassDescription<DlgChainHead>();
