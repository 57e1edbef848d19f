// The console channels of what scripts cause: failures of script functions and script errors, and the
// scripts' own output.
#pragma once
#include <string_view>

inline constexpr std::string_view kScriptErrorChannel = "ScriptError";
inline constexpr std::string_view kScriptOutputChannel = "ScriptOutput";
