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
} // namespace

// Stripping never lengthens a text; every range lies inside the text, in order, without overlap, and
// starts and ends with its markers; each extracted text is what lies between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    const size_t scanned = std::strlen(text.c_str());
    int64_t previousEnd = -1;
    for (int i = 0; i < ranges.GetSize(); ++i) {
        const Range r = ranges[i];
        if (r.start <= previousEnd || r.end < r.start || static_cast<size_t>(r.end) >= scanned)
            FuzzFail("a range outside the text or out of order");
        previousEnd = r.end;
        const std::string_view segment = text.View().substr(r.start, r.end - r.start + 1);
        if (!EqualsIgnoreCaseAscii(segment.substr(0, open.size()), open) ||
            !EqualsIgnoreCaseAscii(segment.substr(segment.size() - close.size()), close))
            FuzzFail("a range that does not start and end with its markers");
        const std::string_view between =
            segment.size() > open.size() + close.size()
                ? segment.substr(open.size(), segment.size() - open.size() - close.size())
                : std::string_view();
        if (found[i].View() != between)
            FuzzFail("an extracted text other than what lies between its markers");
    }
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using namespace std::string_view_literals;
    for (const std::string_view seed :
         {"\x00\x00[]Hello [smiles] there {nod}"sv, "\x02\x03<b></b>a <B>x</B> [y]"sv})
        out.emplace_back(seed.begin(), seed.end());
}
