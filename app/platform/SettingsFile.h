// The text of one settings section file: a line per value, "key=value", with '\' escaping a '\', a
// line break ("\n", "\r") and, in keys, '=' and '#' ("\=", "\#"). Other lines (empty ones, "#" comments,
// lines that do not read) are kept as they are, so that rewriting a file loses nothing a person put there.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/String.h"

class SettingsFile {
public:
    // Reads a file's text. Never fails: a line that does not read is kept as text and counted.
    void Parse(std::string_view text);
    // The file's text: every line in its order, each ending in '\n'.
    String Format() const;

    // The value of the first entry whose key equals `key` without regard to ASCII case.
    bool Find(const String& key, String& value) const;
    // Replaces the first such entry's value (its key keeps its spelling) and drops later ones, or
    // appends an entry.
    void Set(const String& key, const String& value);

    // Lines kept as text because they do not read as an entry (comments and empty lines excluded).
    int32_t GetDamagedLineCount() const { return mDamagedLines; }

private:
    struct Line {
        bool mbEntry = false;
        String mKey;   // entries
        String mValue; // entries
        String mText;  // other lines, as read
    };
    std::vector<Line> mLines;
    int32_t mDamagedLines = 0;
};
