// The agent modules of the legacy dialog system: "module_dialog.prop" (an agent that names a dialog of a
// dialog resource) and "module_dialog_choice.prop" (whose keys the game's data gives).
#pragma once

class Agent;
class PropertySet;
template <class T> class Handle;

// The dialog module's set-up: the module keeps no object of its own.
void SetupDialogModule(Agent& agent, const Handle<PropertySet>& module);
// Writes "module_dialog.prop" with "Dialog Resource" (an empty dialog resource handle), "Dialog Name"
// and "Dialog Branch" (empty texts).
void CreateDialogModuleProps();
// Loads "module_dialog_choice.prop"; when it does not load, writes it empty.
void LoadDialogChoiceModuleProps();
