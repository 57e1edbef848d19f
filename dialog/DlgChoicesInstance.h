// The run-time side of choices: the choices node instance (offers its visible choices and finishes at
// once), one offered choice (DlgChoiceInstance: its conditions, ids and display properties), and the
// cancel-choices node instance (withdraws every offer of its dialog instance).
//
// How a script-facing caller reads and answers an offer:
//   DCArray<Ptr<DlgChoiceInstance>> choices;
//   instance->GetActiveChoices(choices);        // nodes by ascending id, each node's choices in child order
//   int32_t input = -1;
//   if (choices[i]->GetInputID(input))          // the choice waits for the player
//       SetInputConditionSelected(input, true); // taken by the Dlg manager's next update
// A choice without an input condition (a timed one) is taken when its other conditions hold.
#pragma once
#include <cstdint>

#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeInstance.h"
#include "object/PropertySet.h"

class DlgChoice;
class DlgNodeCancelChoices;
class DlgNodeChoices;
class String;

class DlgNodeInstanceChoices final : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    ~DlgNodeInstanceChoices() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    // Play mode: counts the node, withdraws the node's earlier offer, offers the visible choices and
    // finishes (3) in the same update. Look-aheads offer nothing; text mode only counts.
    int32_t Update() override;
    // An instance of a choice, pre-choice or post-choice child (searched in that order); null when the
    // node is gone or holds no child of the id.
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& childID) override;

    // The node; null when it is gone or of another kind.
    DlgNodeChoices* GetChoicesNode() const;
    // The ids of the node's choices that are visible now, in child order.
    void CollectVisibleChoices(DCArray<DlgObjID>& out);
    // Publishes a DlgChoiceInstance for each id whose chain leads to an action node; then, when one of
    // them waits for input, the choices-available callbacks run with the dialog instance's id.
    void OfferChoices(const DCArray<DlgObjID>& ids);

private:
    // Every look-ahead the node starts runs here, never on the Dlg manager.
    DlgExecutor mExecutor;
};

// One offered answer. Lives in the dialog instance's runtime state (the choice lists) until a choice of
// its node is taken, the node runs again, a cancel-choices node runs or the dialog instance retires.
// The counted base goes first: at offset 0, releasing a Ptr<DlgChoiceInstance> deletes through the very
// pointer that was allocated, which the compiler can see.
class DlgChoiceInstance final : public DlgChildInstance, public DlgConditionSetInstance {
public:
    // The conditions come from the choice; the context is the parent's (the choices node instance).
    DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* choicesNode,
                      const DlgObjID& choiceID);
    ~DlgChoiceInstance() override;

    void* GetObject() override { return this; }

    // The node in the owner's resource; null when the owner, the resource or the node is gone.
    DlgNodeChoices* GetChoicesNode() const;
    // The choice in that node's "choices" set; null when gone.
    DlgChoice* GetChoice() const;
    // The text of the first line of the first exchange node the choice leads to, in the current
    // language; empty when none is reached.
    String GetDisplayText() const;
    // The display set is emptied, then takes the source's keys (a null source leaves it empty).
    void SetDisplayProps(PropertySet* source);
    PropertySet& GetDisplayProps() { return mDisplayProps; }

    const DlgObjID& GetChoicesNodeID() const { return mChoicesNodeID; }
    const DlgObjID& GetChoiceID() const { return mChoiceID; }
    // The choices node instance that offered it (null for a choice made outside one).
    const Ptr<DlgNodeInstanceChoices>& GetOwner() const { return mpOwner; }

private:
    DlgObjID mChoicesNodeID;
    DlgObjID mChoiceID;
    PropertySet mDisplayProps;
    Ptr<DlgNodeInstanceChoices> mpOwner; // keeps the offering instance (and its executor) alive
};

class DlgNodeInstanceCancelChoices final : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    // Play mode: counts the node and withdraws every choice the dialog instance offers (from all nodes,
    // whatever the node's cancel group), then finishes. Look-aheads withdraw nothing.
    int32_t Update() override;
    DlgNodeCancelChoices* GetCancelChoicesNode() const;
};

// Installs the makers of the choices and cancel-choices nodes and of the three choices child kinds
// (false removes them).
void InstallDlgChoicesRuntime(bool install);

// Ptr<DlgChoiceInstance> and its array are property values (the choice lists): not serialised.
template <> MetaClassDescription* GetMetaClassDescription<Ptr<DlgChoiceInstance>>();
