// The visibility part of every Dlg node and child instance: whether the object may be entered now (its
// rule, dies-off mark, downstream kinds and script condition) and the dies-off mark it leaves in the run's
// state set once visited.
#pragma once
#include <cstdint>

#include "foundation/WeakPointer.h"

class DlgContext;
class DlgObjID;
class DlgStatePropKeyOwner;
class DlgVisibilityConditions;

// The state key id of an object's dies-off mark, and the name it continues the object id with.
inline constexpr int32_t kDlgStateKey_DiedOff = 256;
inline constexpr const char* kDlgStateKeyName_DiedOff = "vis died off";

class DlgVisibilityConditionsOwnerInstance {
public:
    explicit DlgVisibilityConditionsOwnerInstance(DlgVisibilityConditions* conditions = nullptr);
    virtual ~DlgVisibilityConditionsOwnerInstance() = default;

    // Visible without conditions. Otherwise a stored dies-off mark is loaded first; then the rule (when the
    // conditions hold one), the dies-off mark, the downstream kinds and the script condition must all
    // allow it. The script condition runs even when an earlier test failed. Kinds may narrow it.
    virtual bool IsVisible(DlgStatePropKeyOwner* owner, DlgContext* context);
    // An object that dies off is marked, here and in the context's state set; others are not recorded.
    void MarkVisited(DlgStatePropKeyOwner* owner, DlgContext* context);
    // Gives the owner its dies-off key (the object id continued with "vis died off") unless it has one.
    void SetUpStateKey(DlgStatePropKeyOwner& owner, const DlgObjID& id);
    // Whether the context's state set (or a parent) holds the owner's dies-off key.
    bool HasDiedOffState(DlgStatePropKeyOwner* owner, DlgContext* context) const;
    void LoadDiedOff(DlgStatePropKeyOwner* owner, DlgContext* context);
    // Writes the mark as a bool under the owner's key, adding the key when absent.
    void StoreDiedOff(DlgStatePropKeyOwner* owner, DlgContext* context);

    // Whether a node of the kinds the downstream conditions name lies ahead; node and child instances
    // answer it from their own chain. A bare part knows no chain and allows it.
    virtual bool IsDownstreamVisible() { return true; }

    DlgVisibilityConditions* GetConditions() const { return mpConditions.get(); }
    void SetConditions(DlgVisibilityConditions* conditions) { mpConditions = conditions; }

    bool mbDiedOff = false;

private:
    WeakPtr<DlgVisibilityConditions> mpConditions;
};
