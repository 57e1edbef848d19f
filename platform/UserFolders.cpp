// The user's folders and locale from the environment, the password database and the XDG files.
#include "platform/UserFolders.h"

#include "platform/PathText.h"
#include "platform/WholeFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
// A "user-dirs.dirs" holds a dozen short lines; anything far larger is not one.
constexpr size_t kUserDirsMaxBytes = 64 * 1024;
constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHomeVariable = "$HOME";

// Unset, empty and relative values all come back as an empty string, so callers need one test
// before falling back.
std::string AbsoluteEnvironment(const char* name) {
    const char* const value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The text between the double quotes of `value` with its backslash escapes undone; false when the
// quotes are missing or unbalanced.
bool Unquote(std::string_view value, std::string& out) {
    if (value.size() < 2 || value.front() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        // The first unescaped quote must also be the last character: "/a" passes, "/a"b fails.
        if (c == '"')
            return i + 1 == value.size();
        if (c == '\\') {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the text.
            if (++i == value.size())
                return false;
            out += value[i];
        } else {
            out += c;
        }
    }
    return false;
}
} // namespace

std::string GetHomeFolder() {
    std::string home = AbsoluteEnvironment("HOME");
    if (!home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A user without an entry gives 0 with found left null, so both are tested. pw_dir points into
    // buffer and has to be copied out before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::string();
}

std::string GetConfigHome() {
    std::string config = AbsoluteEnvironment("XDG_CONFIG_HOME");
    if (!config.empty())
        return WithoutTrailingSlashes(config);
    const std::string home = GetHomeFolder();
    return home.empty() ? std::string() : WithoutTrailingSlashes(home) + "/.config";
}

bool ParseUserDirsDocuments(std::string_view text, const std::string& home, std::string& out) {
    bool found = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline must empty the text: npos + 1 wraps to 0, which would
        // remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.substr(0, kDocumentsKey.size()) != kDocumentsKey)
            continue;
        line.remove_prefix(kDocumentsKey.size());
        // Turns away longer names that merely begin with the key.
        if (line.empty() || line.front() != '=')
            continue;
        std::string path;
        if (!Unquote(line.substr(1), path))
            continue;
        if (path.compare(0, kHomeVariable.size(), kHomeVariable) == 0) {
            const std::string rest = path.substr(kHomeVariable.size());
            // What follows must be nothing or a slash, because "$HOMEX/a" names another variable.
            // With home "/home/u", "$HOME/Docs" leaves "/Docs" and becomes "/home/u/Docs".
            if (home.empty() || (!rest.empty() && rest.front() != '/'))
                continue;
            path = WithoutTrailingSlashes(home) + rest;
        } else if (path.empty() || path.front() != '/') {
            continue;
        }
        path = WithoutTrailingSlashes(path);
        // Both sides are trimmed, so "$HOME/" is recognised as the home too.
        if (path == WithoutTrailingSlashes(home))
            continue;
        // Written only for a usable line, so a later unusable one leaves the earlier result
        // standing.
        out = path;
        found = true;
    }
    return found;
}

std::string GetDocumentsFolder() {
    const std::string home = GetHomeFolder();
    if (home.empty())
        return std::string();
    const std::string config = GetConfigHome();
    std::string text;
    std::string documents;
    // A missing, unreadable or oversized file and one without a usable line all end in the same
    // default below.
    if (!config.empty() &&
        ReadWholeFile(config + "/user-dirs.dirs", kUserDirsMaxBytes, text) == ReadWholeFileResult::eRead &&
        ParseUserDirsDocuments(text, home, documents))
        return documents;
    return WithoutTrailingSlashes(home) + "/Documents";
}

std::string GetMessagesLocale() {
    // In order of precedence: LC_ALL overrides the message category, and LANG is the general
    // default.
    for (const char* const name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* const value = std::getenv(name);
        if (value && *value)
            return std::string(value);
    }
    return std::string();
}

} // namespace platform
