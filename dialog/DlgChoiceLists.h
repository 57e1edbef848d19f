// The choice lists of a Dlg run: in the run's runtime state, a sub-set of active (offered) choices and a
// sub-set of pending ones (cleared with it, never filled), each holding one array of choice instances
// per choices node under the node's id.
#pragma once
#include "dialog/DlgChoicesInstance.h"

// The keys of the two sub-sets in a run's runtime state.
inline constexpr const char* kDlgActiveChoicesKey = "dlg active instance choices";
inline constexpr const char* kDlgPendingChoicesKey = "dlg pending instance choices";

using DlgChoiceList = DCArray<Ptr<DlgChoiceInstance>>;

// The sub-set under the key, added empty when absent; null when the context has no runtime state.
PropertySet* GetChoiceListSet(DlgContext& context, const Symbol& key);
// The node's array in the sub-set, added empty when absent.
DlgChoiceList* GetNodeChoiceList(PropertySet& set, const DlgObjID& node);
// Appends the choice to its node's array in the sub-set under the key of its own context's run.
void AddChoiceToList(DlgChoiceInstance& choice, const Symbol& key);
// Releases the node's choices and removes its key; nothing when the node has no array there.
void ClearNodeChoiceList(PropertySet& set, const DlgObjID& node);
void ClearNodeChoiceLists(DlgContext& context, const DlgObjID& node, const Symbol& key);
// Clears every node's array of the sub-set, then removes the sub-set itself.
void RemoveChoiceListSet(DlgContext& context, const Symbol& key);
// Withdraws every offer of the run (both sub-sets emptied), then calls the choices-changed callbacks
// with the run's id, also when nothing was offered.
void CancelInstanceChoices(DlgContext& context);
