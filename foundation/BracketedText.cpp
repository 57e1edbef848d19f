// Inline markup of spoken and shown texts.
#include "foundation/BracketedText.h"

#include "foundation/DCArray.h"
#include "foundation/String.h"

#include <cstring>
#include <string_view>

namespace {
// Strips marked segments from a text, or finds and extracts them for any pair of markers. The
// strip functions edit the string in place, then trim it. Extraction builds on
// FindDelimitedRanges, which scans once, switching between seeking an opening and a closing
// marker, and records inclusive positions from which the inner text is cut.
const char* const kCommentOpen = "[";
const char* const kCommentClose = "]";
const char* const kDirectionOpen = "{";
const char* const kDirectionClose = "}";

// Whether `marker` starts at `at`, ignoring ASCII letter case; never reads past the text's end.
bool MarkerAt(std::string_view text, size_t at, std::string_view marker) {
    // The length test comes first and needs at to be no greater than the text's size, or the
    // unsigned subtraction would wrap.
    return text.size() - at >= marker.size() && EqualsIgnoreCaseAscii(text.substr(at, marker.size()), marker);
}
} // namespace

String& StripBracketedText(String& text) {
    // Square brackets go first, so a brace inside such a segment is gone before braces are paired.
    text.RemoveEnclosed(kCommentOpen, kCommentClose, true);
    text.RemoveEnclosed(kDirectionOpen, kDirectionClose, true);
    return text.Trim();
}

String& StripSquareBracketText(String& text) {
    text.RemoveEnclosed(kCommentOpen, kCommentClose, true);
    return text.Trim();
}

String& StripCurlyBraceText(String& text) {
    text.RemoveEnclosed(kDirectionOpen, kDirectionClose, true);
    return text.Trim();
}

void FindDelimitedRanges(const char* text, DCArray<Range>& ranges, const char* open, const char* close) {
    ranges.Clear();
    // An empty marker would match at every position. The ranges are already cleared, so callers
    // see no stale results.
    if (!text || !open || !close || !*open || !*close)
        return;
    const std::string_view view(text);
    const std::string_view openMarker(open);
    const std::string_view closeMarker(close);
    bool inside = false;
    size_t start = 0;
    // Positions fit a Range: engine strings are far shorter than 2^31 characters.
    for (size_t at = 0; at < view.size(); ++at) {
        // Testing one marker per state lets open and close be the same string, such as a quote
        // mark.
        if (!inside) {
            if (MarkerAt(view, at, openMarker)) {
                inside = true;
                start = at;
            }
        } else if (MarkerAt(view, at, closeMarker)) {
            ranges.PushBack(
                Range{static_cast<int32_t>(start), static_cast<int32_t>(at + closeMarker.size() - 1)});
            inside = false;
        }
    }
}

void ExtractDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                          DCArray<Range>* ranges) {
    out.Clear();
    DCArray<Range> scratch;
    DCArray<Range>& found = ranges ? *ranges : scratch;
    FindDelimitedRanges(text.c_str(), found, open, close);
    // Also guards the strlen calls below: null markers yield no ranges.
    if (found.IsEmpty())
        return;
    const int64_t markers = static_cast<int64_t>(std::strlen(open) + std::strlen(close));
    for (const Range& r : found) {
        // A closing marker may begin inside a longer opening one: such a segment holds no text.
        const int64_t length = static_cast<int64_t>(r.end) - r.start + 1 - markers;
        // For "a [b] c" the range is 2..4, so length is 4 - 2 + 1 - 2 = 1 and first is 3, giving
        // "b".
        const size_t first = static_cast<size_t>(r.start) + std::strlen(open);
        out.PushBack(length > 0 ? String(text.View().substr(first, static_cast<size_t>(length))) : String());
    }
}
