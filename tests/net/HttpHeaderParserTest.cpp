// Response header lines into the map (names as received, raw text after the colon, continuation lines
// and repeats appended) and the ETag read from it.
#include "foundation/Map.h"
#include "net/HttpHeaderParser.h"

#include <gtest/gtest.h>

// The status line is kept apart; the block's closing empty line lands on the last header.
TEST(HttpHeaderParser, LinesIntoMap) {
    Map<String, String> headers;
    HttpHeaderParser parser(headers);
    const char* const lines[] = {
        "HTTP/1.1 200 OK\r\n", "ETag: \"v1\"\r\n", "X-Long: first\r\n", "  second\r\n",
        "X-Long:third\r\n",    "NoColon\r\n",      "Set: a:b\r\n",      "\r\n"};
    for (const char* line : lines)
        EXPECT_EQ(parser.OnHeaderLine(line, std::strlen(line)), std::strlen(line));
    EXPECT_EQ(parser.GetStatusLine(), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(headers[String("ETag")], " \"v1\"\r\n");
    EXPECT_EQ(headers[String("X-Long")], " first\r\n  second\r\nthird\r\n");
    EXPECT_EQ(headers.count(String("NoColon\r\n")), 1u);
    EXPECT_EQ(headers[String("NoColon\r\n")], "");
    EXPECT_EQ(headers[String("Set")], " a:b\r\n\r\n");
    EXPECT_EQ(headers.count(String("etag")), 0u);
}

// An informational answer's headers do not reach the final answer's map; lines after the final block
// (trailers) still land on the map, and a status-like line inside a block is an ordinary line.
TEST(HttpHeaderParser, InformationalAnswerLeavesNoHeaders) {
    Map<String, String> headers;
    HttpHeaderParser parser(headers);
    const char* const lines[] = {"HTTP/1.1 103 Early Hints\r\n",
                                 "Link: </style.css>\r\n",
                                 "ETag: \"early\"\r\n",
                                 "\r\n",
                                 "HTTP/1.1 200 OK\r\n",
                                 "ETag: \"v2\"\r\n",
                                 "HTTP/1.1 201 Inside\r\n",
                                 "\r\n",
                                 "X-Trailer: t\r\n"};
    for (const char* line : lines)
        EXPECT_EQ(parser.OnHeaderLine(line, std::strlen(line)), std::strlen(line));
    EXPECT_EQ(parser.GetStatusLine(), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(headers.count(String("Link")), 0u);
    EXPECT_EQ(headers[String("ETag")], " \"v2\"\r\n");
    EXPECT_EQ(HttpParseETagValue(headers), "v2");
    EXPECT_EQ(headers.count(String("HTTP/1.1 201 Inside\r\n")), 1u);
    EXPECT_EQ(headers[String("HTTP/1.1 201 Inside\r\n")], "\r\n");
    EXPECT_EQ(headers[String("X-Trailer")], " t\r\n");
}

// Quoted values lose their quotes and the blanks around them; anything else gives "".
TEST(HttpHeaderParser, ETag) {
    struct Case {
        const char* raw;
        const char* etag;
    };
    const Case cases[] = {
        {" \"abc\"\r\n", "abc"},
        {"  \"a b\"  \r\n\r\n", "a b"},
        {" W/\"abc\"\r\n", ""},
        {" abc\r\n", ""},
        {" \"\"\r\n", ""},
        {" \"\r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Map<String, String> headers;
        headers[String("ETag")] = String(c.raw);
        EXPECT_EQ(HttpParseETagValue(headers), c.etag) << c.raw;
    }
    EXPECT_EQ(HttpParseETagValue(Map<String, String>()), "");
}
