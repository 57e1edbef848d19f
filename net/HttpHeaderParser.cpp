// Response header lines into a name-to-text map, and the ETag.
#include "net/HttpHeaderParser.h"

#include "foundation/Map.h"
#include "net/HttpRequest.h"

#include <cctype>

namespace {

bool IsBlankLine(std::string_view line) {
    return line == "\r\n" || line == "\n";
}

// isspace over bytes: a byte above 127 is not white space whatever its sign.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

size_t HttpHeaderParser::OnHeaderLine(const char* bytes, size_t count) {
    const std::string_view line(bytes, count);
    // After the empty line that ends a block, a status line starts the next answer: the block just
    // ended was an informational one ("100 Continue", "103 Early Hints"), and the map keeps the headers
    // of the answer the body belongs to only.
    const bool nextAnswer =
        mbBlockEnded && line.substr(0, kHttpStatusLineStart.size()) == kHttpStatusLineStart;
    if (mStatusLine.empty() || nextAnswer) {
        if (nextAnswer)
            mTarget.clear();
        mStatusLine = String(line);
        mCurrentName.clear();
        mbBlockEnded = false;
        return count;
    }
    mbBlockEnded = IsBlankLine(line);
    std::string_view kept = line;
    if (line.empty() || !IsSpace(line.front())) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            mCurrentName = String(line);
            kept = std::string_view();
        } else {
            mCurrentName = String(line.substr(0, colon));
            kept = line.substr(colon + 1);
        }
    }
    if (!mCurrentName.empty())
        mTarget[mCurrentName].append(kept.data(), kept.size());
    return count;
}

String HttpParseETagValue(const Map<String, String>& headers) {
    const auto found = headers.find(String("ETag"));
    if (found == headers.end())
        return String();
    const String& raw = found->second;
    const char* const blanks = " \t\r\n";
    const size_t first = raw.find_first_not_of(blanks);
    if (first == String::npos)
        return String();
    const size_t last = raw.find_last_not_of(blanks);
    const std::string_view value(raw.data() + first, last - first + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return String();
    return String(value.substr(1, value.size() - 2));
}

String HttpParseETag(const HttpRequest& request) {
    return HttpParseETagValue(request.GetResponseHeaders());
}
