// The identification lines a server receives, their order, and where credentials go: only over https to
// a named service host, which alone may hand out the authorization of later requests.
#include "tests/net/HttpTestFixture.h"

#include "net/HttpHeaderLines.h"
#include "net/HttpRequest.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using HttpHeaderLines = cvtest::HttpTest;

// The engine's own lines as the server saw them, in order (libcurl's Host and Accept left out).
std::vector<std::string> EngineLines(const cvtest::RecordedRequest& request) {
    std::vector<std::string> lines;
    for (const std::string& line : request.mHeaderLines)
        if (line.rfind("X-CVG-", 0) == 0 || line.rfind("User-Agent:", 0) == 0 ||
            line.rfind("Authorization:", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::string Fetch(const std::string& url) {
    HttpRequest request;
    return std::string(HttpFetchString(request, String(url), eHttpGet, nullptr, nullptr));
}

const char* const kLinesWithoutCredentials[] = {
    "X-CVG-client: machine-7",
    "X-CVG-user: 0",
    "User-Agent: XAUTH_CV_PC_UA",
    // The game line has no value without a project name: it is not sent.
    "X-CVG-platform: pc",
    "X-CVG-build: 1.2.3",
    "X-CVG-raw-platform: PC;Linux test",
};

struct TlsServer {
    cvtest::TestTlsIdentity mIdentity = cvtest::TestTlsIdentity::Make();
    cvtest::TempDir mDir;
    std::string mCaFile = mDir.WriteFile("ca.pem", mIdentity.mCertificatePem);
    cvtest::LoopbackHttpServer mServer{&mIdentity};
};

} // namespace

// Plain http with no service host named: the identification lines in their order and no Authorization.
TEST_F(HttpHeaderLines, OrderWithoutCredentials) {
    SetLogin("alice", "secret12");
    cvtest::LoopbackHttpServer server;
    server.Respond("/hello", cvtest::ScriptedResponse{200, {}, "hi"});
    EXPECT_EQ(Fetch(server.Url("/hello")), "hi");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_THAT(EngineLines(server.Requests()[0]), ElementsAreArray(kLinesWithoutCredentials));
    EXPECT_EQ(server.Requests()[0].mMethod, "GET");
}

// Over https to the named service host the login goes along ("CVG 5:8 " and the two values back to back);
// the authorization the host hands out (blanks trimmed) replaces it in the lines of later requests.
TEST_F(HttpHeaderLines, CredentialsToTheServiceHost) {
    SetLogin("alice", "secret12");
    TlsServer tls;
    SetHttp("example.invalid, 127.0.0.1", tls.mCaFile);
    tls.mServer.Respond("/login", cvtest::ScriptedResponse{200, {"CVG_Authorization:  token-42 "}, "ok"});
    tls.mServer.Respond("/next", cvtest::ScriptedResponse{200, {}, "next"});
    EXPECT_EQ(Fetch(tls.mServer.Url("/login")), "ok");
    EXPECT_EQ(HttpStoredAuthorization(), "token-42");
    EXPECT_EQ(Fetch(tls.mServer.Url("/next")), "next");
    const std::vector<cvtest::RecordedRequest> requests = tls.mServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> first(std::begin(kLinesWithoutCredentials), std::end(kLinesWithoutCredentials));
    first.push_back("Authorization: CVG 5:8 alicesecret12");
    EXPECT_EQ(EngineLines(requests[0]), first);
    std::vector<std::string> second(std::begin(kLinesWithoutCredentials), std::end(kLinesWithoutCredentials));
    second.push_back("Authorization: token-42");
    EXPECT_EQ(EngineLines(requests[1]), second);
}

// No credentials over plain http (even to a named host), to a host the list does not name, or with no
// list; and such answers cannot set the authorization.
TEST_F(HttpHeaderLines, NoCredentialsElsewhere) {
    SetLogin("alice", "secret12");
    cvtest::LoopbackHttpServer plain;
    plain.Respond("/a", cvtest::ScriptedResponse{200, {"CVG_Authorization: stolen"}, "a"});
    TlsServer tls;
    tls.mServer.Respond("/a", cvtest::ScriptedResponse{200, {"CVG_Authorization: stolen"}, "a"});
    struct Case {
        const char* hosts;
        bool tls;
    };
    const Case cases[] = {{"127.0.0.1", false}, {"localhost", true}, {"", true}, {"127.0.0.10", true}};
    for (const Case& c : cases) {
        SetHttp(c.hosts, tls.mCaFile);
        EXPECT_EQ(Fetch(c.tls ? tls.mServer.Url("/a") : plain.Url("/a")), "a") << c.hosts;
        EXPECT_EQ(HttpStoredAuthorization(), "") << c.hosts;
    }
    for (const cvtest::RecordedRequest& request : plain.Requests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
    for (const cvtest::RecordedRequest& request : tls.mServer.Requests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_EQ(plain.Requests().size() + tls.mServer.Requests().size(), 4u);
}

// A handed-out value holding a control character is refused; an empty one is not kept.
TEST_F(HttpHeaderLines, AuthorizationWithControlCharactersRefused) {
    TlsServer tls;
    SetHttp("127.0.0.1", tls.mCaFile);
    tls.mServer.Respond("/bad", cvtest::ScriptedResponse{200,
                                                         {"CVG_Authorization: a\x01"
                                                          "b"},
                                                         "x"});
    tls.mServer.Respond("/empty", cvtest::ScriptedResponse{200, {"CVG_Authorization:   "}, "x"});
    EXPECT_EQ(Fetch(tls.mServer.Url("/bad")), "x");
    EXPECT_EQ(HttpStoredAuthorization(), "");
    EXPECT_EQ(Fetch(tls.mServer.Url("/empty")), "x");
    EXPECT_EQ(HttpStoredAuthorization(), "");
}

// With the Steam client the User-Agent comes before the user line, which carries the Steam id.
TEST_F(HttpHeaderLines, SteamClientLines) {
    HttpHeaderIdentity identity;
    identity.mMachineId = "m";
    identity.mbSteamRunning = true;
    identity.mSteamUserId = 76561197960287930ull;
    identity.mUserAgent = "plain-ua";
    identity.mSteamUserAgent = "steam-ua";
    identity.mPlatformKind = "pc";
    identity.mProjectName = "game";
    identity.mVersion = "v";
    identity.mDeviceType = "PC";
    identity.mOsDescription = "os";
    identity.mStoredAuthorization = "stored";
    List<String> lines;
    HttpBuildHeaderLines(identity, lines);
    EXPECT_THAT(std::vector<String>(lines.begin(), lines.end()),
                ElementsAre("X-CVG-client: m", "User-Agent: steam-ua", "X-CVG-user: 76561197960287930",
                            "X-CVG-platform: pc", "X-CVG-game: game", "X-CVG-build: v",
                            "X-CVG-raw-platform: PC;os", "Authorization: stored"));
}

// A line whose value is empty or blank, or that has no colon, stays in the caller's list but never
// reaches the server; the lines around it go in their order.
TEST_F(HttpHeaderLines, LinesWithoutValueNotSent) {
    cvtest::LoopbackHttpServer server;
    server.Respond("/lines", cvtest::ScriptedResponse{200, {}, "ok"});
    List<String> lines;
    for (const char* line : {"X-CVG-a: 1", "X-CVG-empty:", "X-CVG-blank:   ", "X-CVG-nocolon", "X-CVG-b: 2"})
        lines.push_back(String(line));
    HttpRequest request;
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/lines")), eHttpGet, nullptr, &lines), "ok");
    EXPECT_EQ(lines.size(), 5u);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_THAT(EngineLines(server.Requests()[0]), ElementsAre("X-CVG-a: 1", "X-CVG-b: 2"));
    for (const char* name : {"X-CVG-empty", "X-CVG-blank", "X-CVG-nocolon"})
        EXPECT_FALSE(server.Requests()[0].HasHeader(name)) << name;
}

// Which addresses count as a named service host over https.
TEST_F(HttpHeaderLines, ServiceHostRule) {
    struct Case {
        const char* url;
        const char* hosts;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.com/x", "api.example.com", true},
        {"HTTPS://API.Example.com:8443/x?y", "api.example.com", true},
        {"https://user@api.example.com/", "other.example.com;api.example.com", true},
        {"http://api.example.com/x", "api.example.com", false},
        {"https://api.example.com.evil.net/", "api.example.com", false},
        {"https://evil.net/?api.example.com", "api.example.com", false},
        {"https://api.example.com@evil.net/", "api.example.com", false},
        {"https://api.example.com/", "", false},
        {"ftp://api.example.com/", "api.example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpUrlIsServiceHost(String(c.url), String(c.hosts)), c.allowed) << c.url;
}
