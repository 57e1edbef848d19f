// The game window's preference keys: "prefs_gamewindow.prop", merged into the engine preference set,
// read and written only while that set is loaded (gPreferenceSeams).
#pragma once

inline constexpr const char* kPrefWindowSize = "Window Size";
inline constexpr const char* kPrefFullscreenSize = "Fullscreen Size";
inline constexpr const char* kPrefWindowed = "Windowed";
inline constexpr const char* kPrefGameWindowPosition = "Game Window Position";
inline constexpr const char* kPrefGameWindowName = "Game Window Name";
