// Path text of the platform layer: ASCII case folding as the engine matches names on a case-insensitive
// disk (only 'A'-'Z' fold; every other byte, UTF-8 included, compares as it is) and trailing slashes.
#pragma once
#include <string>
#include <string_view>

namespace platform {

constexpr char LowerAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

inline bool StartsWithIgnoreCaseAscii(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

inline bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && StartsWithIgnoreCaseAscii(a, b);
}

// The path without its trailing '/'s; the root stays "/".
inline std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace platform
