// The console channel of the language library's reports.
#pragma once
#include <string_view>

inline constexpr std::string_view kLanguageChannel = "Language";
