// Fetches as text: bodies, methods, status bodies as the last error, a closed port's transport code, the
// shared handle passing between requests, and the shutdown's abort.
#include "tests/net/HttpTestFixture.h"

#include "net/HttpHeaderParser.h"
#include "net/HttpRequest.h"

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using HttpFetch = cvtest::HttpTest;

// A port on 127.0.0.1 that nothing listens on: bound by the system, then closed.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

} // namespace

// GET, POST and PUT reach the server with their bodies (a GET sends none); "%" travels unchanged.
TEST_F(HttpFetch, MethodsAndBodies) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/echo", [](const cvtest::RecordedRequest& r) {
        return cvtest::ScriptedResponse{200, {}, r.mMethod + ":" + r.mBody + ":100%"};
    });
    struct Case {
        int method;
        const char* body;
        const char* answer;
    };
    const Case cases[] = {
        {eHttpGet, "ignored", "GET::100%"},
        {eHttpPost, "a=1&b=%41", "POST:a=1&b=%41:100%"},
        {eHttpPost, "", "POST::100%"},
        {eHttpPut, "{\"x\":1}", "PUT:{\"x\":1}:100%"},
        {7, "", "GET::100%"},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        const String body(c.body);
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/echo")), c.method, &body, nullptr), c.answer);
        EXPECT_EQ(HttpLastError(), "");
    }
}

// A non-2xx answer gives "" and its body as the last error; a refused connection the transport code 7;
// the next request empties the error again.
TEST_F(HttpFetch, Failures) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/fail", cvtest::ScriptedResponse{500, {}, "server says no"});
    server.Respond("/empty", cvtest::ScriptedResponse{200, {}, ""});
    {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/fail")), eHttpGet, nullptr, nullptr), "");
        EXPECT_EQ(HttpLastError(), "server says no");
    }
    {
        HttpRequest request;
        EXPECT_EQ(HttpLastError(), "");
        const String url("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
        EXPECT_EQ(HttpFetchString(request, url, eHttpGet, nullptr, nullptr), "");
        EXPECT_EQ(HttpLastError(), "FetchString Curl Error Code: 7");
    }
    {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/empty")), eHttpGet, nullptr, nullptr), "");
        EXPECT_EQ(HttpLastError(), "");
        const String other("ftp://127.0.0.1/x");
        EXPECT_EQ(HttpFetchString(request, other, eHttpGet, nullptr, nullptr), "");
        EXPECT_EQ(HttpLastError(), "FetchString Curl Error Code: 1");
    }
}

// A second live request gets a handle of its own; once the first is gone the next takes the shared one.
TEST_F(HttpFetch, SharedHandlePasses) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/x", cvtest::ScriptedResponse{200, {}, "x"});
    auto first = std::make_unique<HttpRequest>();
    HttpRequest second;
    EXPECT_TRUE(first->UsesSharedHandle());
    EXPECT_FALSE(second.UsesSharedHandle());
    EXPECT_EQ(HttpFetchString(second, String(server.Url("/x")), eHttpGet, nullptr, nullptr), "x");
    first.reset();
    HttpRequest third;
    EXPECT_TRUE(third.UsesSharedHandle());
    EXPECT_EQ(HttpFetchString(third, String(server.Url("/x")), eHttpGet, nullptr, nullptr), "x");
}

// After the shutdown's abort no transfer reaches the network; the next start-up lifts it.
TEST_F(HttpFetch, AbortStopsTransfers) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/x", cvtest::ScriptedResponse{200, {}, "x"});
    HttpAbortTransfers();
    {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/x")), eHttpGet, nullptr, nullptr), "");
        EXPECT_EQ(HttpLastError(), "FetchString Curl Error Code: 42");
    }
    EXPECT_EQ(server.Requests().size(), 0u);
    HttpShutdown();
    HttpInitialize();
    HttpRequest request;
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/x")), eHttpGet, nullptr, nullptr), "x");
}

// A transfer in flight, waiting for an answer that does not come, stops at its next progress report once
// the shutdown's abort is raised.
TEST_F(HttpFetch, AbortStopsTransferInFlight) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    cvtest::LoopbackHttpServer server;
    server.Respond("/slow", [released](const cvtest::RecordedRequest&) {
        released.wait();
        return cvtest::ScriptedResponse{200, {}, "late"};
    });
    std::promise<std::string> answer;
    std::future<std::string> answered = answer.get_future();
    std::thread worker([&] {
        HttpRequest request;
        const String body = HttpFetchString(request, String(server.Url("/slow")), eHttpGet, nullptr, nullptr);
        answer.set_value(std::string(body) + "|" + std::string(HttpLastError()));
    });
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    HttpAbortTransfers();
    const bool stopped = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(answered.get(), "|FetchString Curl Error Code: 42");
    HttpShutdown();
    HttpInitialize();
}

// An ETag a response handed out travels back as If-None-Match; one that holds a line end (two ETag
// header lines run together) cannot add header lines of its own to that later request.
TEST_F(HttpFetch, HandedOutETagCannotAddHeaderLines) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/manifest", cvtest::ScriptedResponse{200, {"ETag: \"a", "ETag:X-Injected: 1\""}, "{}"});
    HttpRequest request;
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/manifest")), eHttpGet, nullptr, nullptr), "{}");
    const String etag = HttpParseETag(request);
    EXPECT_EQ(etag, "a\r\nX-Injected: 1");
    request.SetETag(etag);
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/manifest")), eHttpGet, nullptr, nullptr), "{}");
    request.SetETag(String("plain"));
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/manifest")), eHttpGet, nullptr, nullptr), "{}");
    // Caller-given lines too: one with a line end inside stays home, its neighbours go.
    List<String> lines;
    lines.push_back(String("X-First: 1"));
    lines.push_back(String("X-Game: harbour\nX-Injected: 2"));
    lines.push_back(String("X-Last: 3"));
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/manifest")), eHttpGet, nullptr, &lines), "{}");
    const std::vector<cvtest::RecordedRequest> sent = server.Requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_FALSE(sent[3].HasHeader("X-Injected"));
    EXPECT_FALSE(sent[3].HasHeader("X-Game"));
    EXPECT_EQ(sent[3].Header("X-First"), "1");
    EXPECT_EQ(sent[3].Header("X-Last"), "3");
    EXPECT_FALSE(sent[1].HasHeader("X-Injected"));
    EXPECT_FALSE(sent[1].HasHeader("If-None-Match"));
    EXPECT_EQ(sent[1].mHeaderLines.size(), sent[0].mHeaderLines.size());
    EXPECT_EQ(sent[2].Header("If-None-Match"), "\"plain\"");
}

// What the test server recorded stays whole while later requests arrive: a request held from an earlier
// answer, and a loop over a request's lines taken straight from the server.
TEST_F(HttpFetch, RecordedRequestsStayWhole) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/a", cvtest::ScriptedResponse{200, {}, "a"});
    server.Respond("/b", cvtest::ScriptedResponse{200, {}, "b"});
    HttpRequest first;
    EXPECT_EQ(HttpFetchString(first, String(server.Url("/a")), eHttpGet, nullptr, nullptr), "a");
    const cvtest::RecordedRequest& held = server.Requests()[0];
    HttpRequest second;
    EXPECT_EQ(HttpFetchString(second, String(server.Url("/b")), eHttpGet, nullptr, nullptr), "b");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(held.mTarget, "/a");
    int hostLines = 0;
    for (const std::string& line : server.Requests()[1].mHeaderLines)
        hostLines += line.rfind("Host: 127.0.0.1:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(hostLines, 1);
}

// A body of 32 MiB is the longest a fetch keeps: one byte more stops the transfer as a write error
// instead of filling memory for as long as the server goes on sending.
TEST_F(HttpFetch, OverlongBodyStopsTheTransfer) {
    constexpr size_t kLimit = size_t(32) << 20;
    cvtest::LoopbackHttpServer server;
    server.Respond("/limit", cvtest::ScriptedResponse{200, {}, std::string(kLimit, 'x')});
    server.Respond("/over", cvtest::ScriptedResponse{200, {}, std::string(kLimit + 1, 'x')});
    server.Respond("/error", cvtest::ScriptedResponse{500, {}, std::string(kLimit + 1, 'e')});
    {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/limit")), eHttpGet, nullptr, nullptr).size(),
                  kLimit);
        EXPECT_EQ(HttpLastError(), "");
    }
    for (const char* path : {"/over", "/error"}) {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url(path)), eHttpGet, nullptr, nullptr), "") << path;
        EXPECT_EQ(HttpLastError(), "FetchString Curl Error Code: 23") << path;
    }
}
