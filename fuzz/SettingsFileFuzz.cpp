// Fuzz target: the text of a settings section file read, changed, rewritten and read again.
#include "app/platform/SettingsFile.h"
#include "fuzz/support/FuzzTarget.h"

#include <string_view>

// The input is the file's text; its last line, split at its first 0xFF byte, is also a key and a value
// to store. A rewrite keeps every line it does not understand and every entry: reading what was written
// gives the same file again, and the stored key finds its value, whatever bytes either holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SettingsFile first;
    first.Parse(text);
    const String written = first.Format();
    SettingsFile second;
    second.Parse(written.View());
    if (second.Format() != written)
        FuzzFail("a rewritten settings file reads back differently");
    if (second.GetDamagedLineCount() != first.GetDamagedLineCount())
        FuzzFail("a rewrite changed which lines read as entries");

    const std::string_view last =
        text.substr(text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1);
    const size_t cut = last.find('\xFF');
    const String key(last.substr(0, cut));
    const String value(cut == std::string_view::npos ? std::string_view() : last.substr(cut + 1));
    second.Set(key, value);
    SettingsFile third;
    third.Parse(second.Format().View());
    String found;
    if (!third.Find(key, found) || found != value)
        FuzzFail("a stored value does not read back under its key");
    return 0;
}

// Files the store writes, with escapes, comments, a damaged line and line ends of another system.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    SettingsFile file;
    file.Set("Volume", "0.8");
    file.Set("Key = with # marks", "value\\with\nbreaks\r");
    const String written = file.Format();
    const std::string_view more = "# a comment\r\n\r\nno separator here\r\nbad\\escape=1\r\nvolume=again\r\n"
                                  "New Key\xFFnew=value";
    for (const std::string_view text : {written.View(), more})
        out.emplace_back(text.begin(), text.end());
}
