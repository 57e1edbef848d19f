// Name and path text of the file system: separators, folder and file parts, case folding, wildcards.
#pragma once
#include "foundation/String.h"

#include <string>
#include <string_view>

namespace pathname {

inline bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
bool HasSeparator(std::string_view name);

// Paths split at their last separator of either kind. (String::GetFileName and GetDirectory keep the
// string helpers' own rule, where a '\' wins wherever it stands; names of files use these.)
// The part after the last separator ("a\b.lua" -> "b.lua").
String FileName(std::string_view name);
// The last name of a path, trailing separators ignored: a folder's own name ("/g/Pack/default/" ->
// "default").
String LastName(std::string_view path);
// Everything up to and including the last separator; empty for a bare name.
String Directory(std::string_view name);
// The text after the last '.' of the file part; empty when there is none.
String Extension(std::string_view name);
// The engine's ASCII case fold (AsciiToLower, String.h) over a name.
String ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

// Folder paths end with one separator; adds '/' when missing (an empty path stays empty).
String WithTrailingSeparator(std::string_view path);
// Every '\' becomes '/': the form the operating system takes.
std::string ToOsPath(std::string_view name);
// Separator-insensitive, case-insensitive comparison of two paths or names.
bool SamePath(std::string_view a, std::string_view b);
// True when the path starts with the folder and its separator, compared as SamePath does: the folder
// itself (written with its separator) or anything below it. "/g/saves/x" lies in "/g/saves" and in
// "/g/saves/"; "/g/saves2/x" does not. Paths are taken as written ("." segments are not resolved).
bool IsInsideFolder(std::string_view path, std::string_view folder);

// True when the name is absolute ("/x", "\x", "C:...") or has a ".." segment: such a name would
// reach outside the folder it is given to.
bool IsAbsolute(std::string_view name);
bool HasParentSegment(std::string_view name);
// True for one plain name of a folder or file: not empty, not "." or "..", without separators, drive
// or zero byte. A name from data that must stay directly inside a known folder is checked with it.
bool IsSingleName(std::string_view name);

// Both through the engine's one matcher (WildcardMatch, String.h).
// The folder dialect: '*' any run, '?' any one character, case ignored; a pattern ending in ".*" also
// matches names without an extension, so "*.*" matches every name.
bool MatchesFolderWildcard(std::string_view name, std::string_view pattern);
// The engine's own wildcards (archives, zip files, name lists): '*' any run, '?' one character
// other than '.', case ignored.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

} // namespace pathname
