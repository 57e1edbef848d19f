// The response headers of one transfer, line by line into the request's map, and the ETag read from them.
#pragma once
#include "foundation/ContainersFwd.h"
#include "foundation/String.h"

#include <cstddef>
#include <string_view>

// How a status line begins ("HTTP/1.1 200 OK"); no header name holds '/', so no header line begins so.
inline constexpr std::string_view kHttpStatusLineStart = "HTTP/";

class HttpRequest;

class HttpHeaderParser {
public:
    explicit HttpHeaderParser(Map<String, String>& target) : mTarget(target) {}

    // One raw line with its line end; answers its full length. The first line is the status line. A
    // line that does not begin with white space starts a header: its name is the text before the first
    // ':' (the whole line without one) and the text after that colon (leading blanks and line end
    // included) is kept; a line that begins with white space is kept whole. Kept text is appended to the
    // map's value for the current name, so repeated headers run together and the empty line that ends
    // the block appends its line end to the last header. A status line after that empty line begins the
    // next answer (the one before was informational): the map starts again empty.
    size_t OnHeaderLine(const char* bytes, size_t count);

    const String& GetStatusLine() const { return mStatusLine; }

private:
    Map<String, String>& mTarget;
    String mStatusLine;
    String mCurrentName;
    bool mbBlockEnded = false;
};

// The value of the "ETag" header (the name exactly so) without blanks and line ends around it and
// without its double quotes; the empty text unless it is quoted (so a weak W/"..." tag gives nothing).
String HttpParseETag(const HttpRequest& request);
String HttpParseETagValue(const Map<String, String>& headers);
