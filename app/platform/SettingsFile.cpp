// Reading and writing the lines of a settings section file.
#include "app/platform/SettingsFile.h"

namespace {
constexpr char kEscape = '\\';
constexpr char kSeparator = '=';
constexpr char kComment = '#';

void AppendEscaped(String& out, const String& text, bool key) {
    for (const char c : text) {
        switch (c) {
        case kEscape:
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case kSeparator:
        case kComment:
            // A key's '=' would end it early, and a key's leading '#' would make a comment.
            if (key)
                out += kEscape;
            out += c;
            break;
        default:
            out += c;
        }
    }
}

// Undoes the escapes of `text`; false at an unknown escape or a lone '\' at the end.
bool Unescape(std::string_view text, String& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape) {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case kEscape:
            out += kEscape;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case kSeparator:
        case kComment:
            out += text[i];
            break;
        default:
            return false;
        }
    }
    return true;
}

// The position of the first '=' that no '\' escapes, or npos.
size_t FindSeparator(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == kEscape)
            ++i;
        else if (line[i] == kSeparator)
            return i;
    }
    return std::string_view::npos;
}
} // namespace

void SettingsFile::Parse(std::string_view text) {
    mLines.clear();
    mDamagedLines = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view whole = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A file edited on another system may end its lines with "\r\n"; the values' own line breaks
        // are escaped, so a raw '\r' there is only that. A line kept as text keeps it: rewriting the
        // file gives the line back byte for byte, and so, as often as it is rewritten, the same file.
        std::string_view raw = whole;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        Line line;
        const size_t separator = FindSeparator(raw);
        if (!raw.empty() && raw.front() != kComment && separator != std::string_view::npos &&
            Unescape(raw.substr(0, separator), line.mKey) &&
            Unescape(raw.substr(separator + 1), line.mValue)) {
            line.mbEntry = true;
        } else {
            line.mKey.clear();
            line.mValue.clear();
            line.mText = String(whole);
            if (!raw.empty() && raw.front() != kComment)
                ++mDamagedLines;
        }
        mLines.push_back(std::move(line));
    }
}

String SettingsFile::Format() const {
    String out;
    for (const Line& line : mLines) {
        if (line.mbEntry) {
            AppendEscaped(out, line.mKey, true);
            out += kSeparator;
            AppendEscaped(out, line.mValue, false);
        } else {
            out += line.mText;
        }
        out += '\n';
    }
    return out;
}

bool SettingsFile::Find(const String& key, String& value) const {
    for (const Line& line : mLines)
        if (line.mbEntry && line.mKey.EqualsIgnoreCase(key.View())) {
            value = line.mValue;
            return true;
        }
    return false;
}

void SettingsFile::Set(const String& key, const String& value) {
    bool found = false;
    for (auto it = mLines.begin(); it != mLines.end();) {
        if (!it->mbEntry || !it->mKey.EqualsIgnoreCase(key.View())) {
            ++it;
        } else if (!found) {
            it->mValue = value;
            found = true;
            ++it;
        } else {
            it = mLines.erase(it);
        }
    }
    if (!found) {
        Line line;
        line.mbEntry = true;
        line.mKey = key;
        line.mValue = value;
        mLines.push_back(std::move(line));
    }
}
