// The console channel of the scene library's reports.
#pragma once

inline constexpr const char* kSceneConsoleChannel = "Scene";
