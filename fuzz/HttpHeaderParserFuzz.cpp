// Fuzz target: the bytes as a response's header lines (cut after each line end) into the header parser,
// then the ETag read from the map. The map never holds more bytes than the lines brought.
#include "foundation/Map.h"
#include "fuzz/support/FuzzTarget.h"
#include "net/HttpHeaderParser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    Map<String, String> headers;
    HttpHeaderParser parser(headers);
    const char* const text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        const size_t count = (end < size ? end + 1 : end) - at;
        if (parser.OnHeaderLine(text + at, count) != count)
            FuzzFail("a header line was not taken whole");
        at += count;
    }
    size_t held = parser.GetStatusLine().size();
    for (const auto& entry : headers)
        held += entry.first.size() + entry.second.size();
    if (held > size)
        FuzzFail("the header map holds more bytes than the lines brought");
    const String etag = HttpParseETagValue(headers);
    if (etag.size() > size)
        FuzzFail("the ETag is longer than the lines");
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const char* const seeds[] = {
        "HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nX-Long: first\r\n  second\r\nCVG_Authorization: token\r\n\r\n",
        "HTTP/1.1 304 Not Modified\r\nETag: W/\"weak\"\r\nNoColon\r\n\r\n",
        "HTTP/1.1 200 OK\nETag:\"\"\n\tcontinued\n",
        "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\nETag: \"v\"\r\n\r\n",
    };
    for (const char* seed : seeds)
        out.emplace_back(seed, seed + std::char_traits<char>::length(seed));
}
