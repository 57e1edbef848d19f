// The legacy dialog library's type descriptions built at start-up.
#pragma once
#include <cstdint>

// A typed collection (operation 28) over a dialog, branch, item or exchange that also follows its child
// elements sets this in its request flags.
inline constexpr uint32_t kCollectFollowChildren = 0x1;

// Builds the descriptions of every dialog element (DialogBase, DialogDialog, DialogBranch, DialogItem
// with its playback mode, DialogExchange with its elements and their array, DialogLine, DialogText), of
// the resource and of its handle, so that streams naming these types find them.
void RegisterDialogDescriptions();
// The descriptions of a run's parts: its background-chore state and table, and the dialog, branch and
// item instances (run by RegisterDialogDescriptions).
void RegisterDialogInstanceDescriptions();
