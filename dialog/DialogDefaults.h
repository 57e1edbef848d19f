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

// The keys of an item's state (the item instances' own set, whose parent is the item set): whether it may
// be offered and played, the index of the exchange it plays next, the mUID of every exchange it ever
// played, and, per exchange index, whether the exchange was played in the current shuffle round (the
// prefix followed by the index in decimal; no default: false when absent).
inline constexpr const char* kItemKeyVisible = "dlg visible";
inline constexpr const char* kItemKeyCurrentExchange = "dlg current exchange index";
inline constexpr const char* kItemKeyUsedExchangeIDs = "dlg used exchange IDs";
inline constexpr const char* kItemKeyVisited = "dlg visited";
inline constexpr const char* kItemKeyShufflePlayedPrefix = "sp_";

// The set the object cache holds under the name; empty when none is registered (or no cache exists).
Handle<PropertySet> FindDialogDefaults(const char* name);
// Registers the five sets, never purged, in the order dialog, branch, item, exchange, line. The item
// set holds the item state defaults: visible true, current exchange 0, visited false and the used
// exchanges an empty unsigned long array. A set already registered is kept.
void RegisterDialogElementDefaults();
