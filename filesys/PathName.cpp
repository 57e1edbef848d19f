// Name and path text of the file system.
#include "filesys/PathName.h"

namespace pathname {

namespace {

// Both dialects go through the engine's one matcher, which reads zero-terminated texts.
bool Match(std::string_view name, std::string_view pattern, bool questionTakesDot) {
    // A view need not end in a zero, so each text is copied into a String; the temporaries last
    // until the call returns.
    return WildcardMatch(String(pattern).c_str(), String(name).c_str(), nullptr, 0, questionTakesDot);
}

} // namespace

bool HasSeparator(std::string_view name) {
    for (const char c : name)
        if (IsSeparator(c))
            return true;
    return false;
}

String FileName(std::string_view name) {
    // `i` stands one past the character tested, so the unsigned index never drops below 0. In
    // "a\b.lua" the match comes at i = 2 and the text from 2 on is the file part.
    for (size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1]))
            return String(name.substr(i));
    return String(name);
}

String LastName(std::string_view path) {
    // A path made of separators alone ends up empty.
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    return FileName(path);
}

String Directory(std::string_view name) {
    // The separator stays with the folder part, so Directory followed by FileName gives the name
    // back.
    for (size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1]))
            return String(name.substr(0, i));
    return String();
}

String Extension(std::string_view name) {
    // Cut to the file part first, or the dot in "a.b/c" would yield "b/c" as an extension.
    const String file = FileName(name);
    const size_t dot = file.rfind('.');
    return dot == String::npos ? String() : file.substr(dot + 1);
}

String ToLower(std::string_view text) {
    String out(text);
    out.ToLower();
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return EqualsIgnoreCaseAscii(a, b);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return String(text).ContainsIgnoreCase(part);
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
        if (AsciiToLower(x) != AsciiToLower(y))
            return false;
    }
    return true;
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
    // The added separator keeps "/g/saves" from matching "/g/saves2/x". It also means that the
    // folder written without its separator is not inside itself.
    const String prefix = WithTrailingSeparator(folder);
    if (prefix.empty())
        return false;
    return path.size() >= prefix.size() && SamePath(path.substr(0, prefix.size()), prefix.View());
}

bool IsAbsolute(std::string_view name) {
    if (!name.empty() && IsSeparator(name[0]))
        return true;
    // Whatever stands before the ':' counts as a drive, so "C:a.txt" is absolute too.
    return name.size() >= 2 && name[1] == ':';
}

bool HasParentSegment(std::string_view name) {
    size_t start = 0;
    // Runs one step past the end so that the last segment is tested as well: in "a/.." it is cut
    // at i = 4. Whole segments are compared, so "..a" passes.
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
    // With separators already excluded, IsAbsolute is here for the drive form.
    return !name.empty() && name != "." && name != ".." && !HasSeparator(name) && !IsAbsolute(name) &&
           name.find('\0') == std::string_view::npos;
}

bool MatchesFolderWildcard(std::string_view name, std::string_view pattern) {
    if (Match(name, pattern, true))
        return true;
    // "readme" fails "*.*" for want of a dot; with the last two characters dropped, the pattern
    // "*" takes it. Names that have a dot get no second try.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return Match(name, pattern.substr(0, pattern.size() - 2), true);
    return false;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    return Match(name, pattern, false);
}

} // namespace pathname
