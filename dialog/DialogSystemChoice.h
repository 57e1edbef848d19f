// Which of the two dialog systems runs: the legacy dialog resources or the Dlg graph, read once a run from
// "dialog_system_info.prop" and switchable to the Dlg graph, never back.
#pragma once

// The file and its key: a version of 2 selects the Dlg graph; anything else, a missing key or a missing
// file keeps the legacy system.
inline constexpr const char* kDialogSystemInfoFile = "dialog_system_info.prop";
inline constexpr const char* kDialogSystemVersionKey = "Dialog System Version";

// Whether the Dlg graph is the dialog system in use. The first question after ResetDialogSystemVersion
// reads the file (through the object cache); later ones answer from the cached version.
bool IsDlg20SystemEnabled();
// Switches to the Dlg graph (once: the language set-up runs again for it). Switching back is refused
// with a console line; the Dlg graph stays selected.
void SetDlg20SystemEnabled(bool enable);
// The next question reads the file again (a start-up step).
void ResetDialogSystemVersion();
