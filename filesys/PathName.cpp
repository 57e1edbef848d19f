// Name and path text of the file system.
#include "filesys/PathName.h"

namespace pathname {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchFrom(std::string_view name, std::string_view pattern, bool questionMatchesDot = true) {
    // Iterative matcher with one backtrack point for the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && ((pattern[p] == '?' && (questionMatchesDot || name[n] != '.')) ||
                                          Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool HasSeparator(std::string_view name) {
    for (const char c : name)
        if (IsSeparator(c))
            return true;
    return false;
}

String FileName(std::string_view name) {
    for (size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1]))
            return String(name.substr(i));
    return String(name);
}

String LastName(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    return FileName(path);
}

String Directory(std::string_view name) {
    for (size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1]))
            return String(name.substr(0, i));
    return String();
}

String Extension(std::string_view name) {
    const String file = FileName(name);
    const size_t dot = file.rfind('.');
    return dot == String::npos ? String() : file.substr(dot + 1);
}

String ToLower(std::string_view text) {
    String out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    if (part.empty())
        return true;
    if (part.size() > text.size())
        return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (EqualsIgnoreCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

String WithTrailingSeparator(std::string_view path) {
    String out(path);
    if (!out.empty() && !IsSeparator(out.back()))
        out.push_back('/');
    return out;
}

std::string ToOsPath(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool SamePath(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i], y = b[i];
        if (IsSeparator(x) && IsSeparator(y))
            continue;
        if (Lower(x) != Lower(y))
            return false;
    }
    return true;
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
    const String prefix = WithTrailingSeparator(folder);
    if (prefix.empty())
        return false;
    return path.size() >= prefix.size() && SamePath(path.substr(0, prefix.size()), prefix.View());
}

bool IsAbsolute(std::string_view name) {
    if (!name.empty() && IsSeparator(name[0]))
        return true;
    return name.size() >= 2 && name[1] == ':';
}

bool HasParentSegment(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            if (name.substr(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    }
    return false;
}

bool IsSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !HasSeparator(name) && !IsAbsolute(name) &&
           name.find('\0') == std::string_view::npos;
}

bool MatchesFolderWildcard(std::string_view name, std::string_view pattern) {
    if (MatchFrom(name, pattern))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return MatchFrom(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

} // namespace pathname

namespace pathname {

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    return MatchFrom(name, pattern, false);
}

} // namespace pathname
