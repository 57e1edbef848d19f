// The dialog editor's preference file "tool_dialog.prop" and its keys, which the resource's paste reads
// from the preferences.
#pragma once

inline constexpr const char* kDialogToolPrefsFile = "tool_dialog.prop";
// Below the global location (slot 4 of the file system).
inline constexpr const char* kDialogToolPrefsFolder = "Preferences\\";

inline constexpr const char* kToolPrefDefaultItemPlaybackMode = "Default Item Playback Mode";
inline constexpr const char* kToolPrefBranchBGChorePersists =
    "Default Branch Background Chore Persist Across Jumps";
inline constexpr const char* kToolPrefPostfixSoloItems = "Dialog - Postfix Solo Items";
inline constexpr const char* kToolPrefPostfixTextItems = "Dialog - Postfix Text Items";
inline constexpr const char* kToolPrefCutPasteWarning = "Cut/Paste Between Editors Warning On";
inline constexpr const char* kToolPrefSuppressLocEditWarning = "Suppress post-localization edit warning";
