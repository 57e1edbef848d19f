// The services of the running Dlg system that the game state offers below the dialogs: the manager, the
// dialog-state set and the system switch, as slots the Dlg system fills when it starts.
#pragma once
#include "object/Handle.h"

class DlgManager;
class PropertySet;

// The name of the dialog-state set, the default state of Dlg contexts.
inline constexpr const char* kDlgStateSetName = "all_dlg_state.prop";

// Main thread only. The defaults are what the game state knows without the Dlg system.
struct DlgServiceSlots {
    // DlgManager::GetInstance: the global Dlg manager; null while the Dlg system is not in use.
    DlgManager* (*GetInstance)() = [] { return static_cast<DlgManager*>(nullptr); };
    // DlgManager::StopAll: every running Dlg instance stops (a save-game load); callers ask
    // DlgIs20SystemEnabled first. Nothing runs without the Dlg system.
    void (*StopAll)() = [] {};
    // GetDlgStateProps: the runtime set kDlgStateSetName (GetOrCreatePropertySet).
    Handle<PropertySet> (*GetDlgStateProps)();
    // DlgIs20SystemEnabled: whether the Dlg system is the dialog system in use (the application's
    // choice, DialogSeams::IsDlg20SystemEnabled).
    bool (*DlgIs20SystemEnabled)();

    DlgServiceSlots();
};

extern DlgServiceSlots gDlgServiceSlots;
