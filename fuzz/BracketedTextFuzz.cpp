// Fuzz target: a line's text from data stripped of its markup, and its marked segments found and
// extracted with markers that the input chooses (the first two bytes give their lengths).
#include "foundation/BracketedText.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzTarget.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {
const size_t kMaxMarker = 4;

bool MarkerAt(std::string_view text, size_t at, std::string_view marker) {
    return at + marker.size() <= text.size() && EqualsIgnoreCaseAscii(text.substr(at, marker.size()), marker);
}
} // namespace

// Stripping never lengthens a text. The segments are found in one scan: a segment starts at an opening
// marker and ends with the first closing marker that starts at a later position, which may lie inside
// the opening marker (markers "aaa" and "aaaa" on "aaaaaaa" give 0..4 and 2..6); the next segment starts
// at the first opening marker after that closing marker's start, and a segment left open is dropped.
// Each extracted text is what lies between the markers, empty when they overlap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    if (size < 2)
        return 0;
    const size_t openLength = 1 + data[0] % kMaxMarker;
    const size_t closeLength = 1 + data[1] % kMaxMarker;
    if (size < 2 + openLength + closeLength)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    std::string open(bytes, openLength);
    std::string close(bytes + openLength, closeLength);
    const String text(
        std::string_view(bytes + openLength + closeLength, size - 2 - openLength - closeLength));

    String stripped(text);
    StripBracketedText(stripped);
    if (stripped.size() > text.size())
        FuzzFail("stripping lengthened the text");
    String removed(text);
    removed.RemoveEnclosed(open.c_str(), close.c_str(), true);
    if (removed.size() > text.size())
        FuzzFail("removal lengthened the text");

    // The markers and the text stop at their first zero byte, as the helpers take C strings.
    open.resize(std::strlen(open.c_str()));
    close.resize(std::strlen(close.c_str()));
    DCArray<String> found;
    DCArray<Range> ranges;
    ExtractDelimitedText(text, found, open.c_str(), close.c_str(), &ranges);
    if (found.GetSize() != ranges.GetSize())
        FuzzFail("one extracted text per range");
    const std::string_view scanned(text.c_str());
    if (open.empty() || close.empty()) {
        if (!ranges.IsEmpty())
            FuzzFail("a range found with an empty marker");
        return 0;
    }
    // Where the scan goes on looking for an opening marker.
    size_t outsideFrom = 0;
    for (int i = 0; i < ranges.GetSize(); ++i) {
        const Range r = ranges[i];
        if (r.start < 0 || r.end < r.start || static_cast<size_t>(r.end) >= scanned.size() ||
            static_cast<size_t>(r.end) + 1 < close.size())
            FuzzFail("a range outside the text");
        const size_t start = static_cast<size_t>(r.start);
        const size_t closeAt = static_cast<size_t>(r.end) + 1 - close.size();
        if (start < outsideFrom || closeAt <= start)
            FuzzFail("a range out of order, or closed before it opens");
        for (size_t at = outsideFrom; at < start; ++at)
            if (MarkerAt(scanned, at, open))
                FuzzFail("an opening marker passed over");
        if (!MarkerAt(scanned, start, open) || !MarkerAt(scanned, closeAt, close))
            FuzzFail("a range that does not start and end with its markers");
        for (size_t at = start + 1; at < closeAt; ++at)
            if (MarkerAt(scanned, at, close))
                FuzzFail("a range that runs past its first closing marker");
        const size_t length = static_cast<size_t>(r.end - r.start) + 1;
        const std::string_view between =
            length > open.size() + close.size()
                ? scanned.substr(start + open.size(), length - open.size() - close.size())
                : std::string_view();
        if (found[i].View() != between)
            FuzzFail("an extracted text other than what lies between its markers");
        outsideFrom = closeAt + 1;
    }
    // After the last segment, an opening marker followed by a closing one would have made another.
    for (size_t at = outsideFrom; at < scanned.size(); ++at) {
        if (!MarkerAt(scanned, at, open))
            continue;
        for (size_t after = at + 1; after < scanned.size(); ++after)
            if (MarkerAt(scanned, after, close))
                FuzzFail("a closed segment left out");
        break;
    }
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using namespace std::string_view_literals;
    for (const std::string_view seed :
         {"\x00\x00[]Hello [smiles] there {nod}"sv, "\x02\x03<b></b>a <B>x</B> [y]"sv})
        out.emplace_back(seed.begin(), seed.end());
}
