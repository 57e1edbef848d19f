// The default property sets of the legacy dialog elements, which the object cache keeps for the running
// dialogs: every item instance's state set takes the item set as its parent.
#pragma once
#include "object/Handle.h"

class PropertySet;

inline constexpr const char* kDefaultDialogDialogProps = "Default_Dialog_Dialog.prop";
inline constexpr const char* kDefaultDialogBranchProps = "Default_Dialog_Branch.prop";
inline constexpr const char* kDefaultDialogItemProps = "Default_Dialog_Item.prop";
inline constexpr const char* kDefaultDialogExchangeProps = "Default_Dialog_Exchange.prop";
inline constexpr const char* kDefaultDialogLineProps = "Default_Dialog_Line.prop";

// The set the object cache holds under the name; empty when none is registered (or no cache exists).
Handle<PropertySet> FindDialogDefaults(const char* name);
// Registers the five sets, never purged, in the order dialog, branch, item, exchange, line. The item
// set holds the item state defaults: "dlg visible" true, "dlg current exchange index" 0, "dlg visited"
// false and "dlg used exchange IDs" an empty unsigned long array. A set already registered is kept.
void RegisterDialogElementDefaults();
