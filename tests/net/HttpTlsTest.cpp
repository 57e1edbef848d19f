// A TLS listener with a certificate the test made: refused while only the system's certificates are
// trusted, accepted once the CA setting names it.
#include "tests/net/HttpTestFixture.h"

#include "net/HttpHeaderParser.h"
#include "net/HttpRequest.h"
#include "tests/support/TempDir.h"

namespace {

using HttpTls = cvtest::HttpTest;

} // namespace

TEST_F(HttpTls, CertificateVerified) {
    const cvtest::TestTlsIdentity identity = cvtest::TestTlsIdentity::Make();
    cvtest::TempDir dir;
    const std::string caFile = dir.WriteFile("ca.pem", identity.mCertificatePem);
    cvtest::LoopbackHttpServer server(&identity);
    server.Respond("/secure", cvtest::ScriptedResponse{200, {}, "over tls"});
    {
        HttpRequest request;
        EXPECT_EQ(HttpFetchString(request, String(server.Url("/secure")), eHttpGet, nullptr, nullptr), "");
        // 60: the peer's certificate could not be verified.
        EXPECT_EQ(HttpLastError(), "FetchString Curl Error Code: 60");
    }
    EXPECT_EQ(server.Requests().size(), 0u);
    SetHttp("", caFile);
    HttpRequest request;
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/secure")), eHttpGet, nullptr, nullptr),
              "over tls");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Response header names are looked up as sent ("ETag", "CVG_Authorization"): the client speaks HTTP/1.1
// only, also to a server that would pick HTTP/2 (whose header names are all lower case).
TEST_F(HttpTls, SpeaksHttp11ToAServerThatPrefersHttp2) {
    const cvtest::TestTlsIdentity identity = cvtest::TestTlsIdentity::Make();
    cvtest::TempDir dir;
    const std::string caFile = dir.WriteFile("ca.pem", identity.mCertificatePem);
    cvtest::LoopbackHttpServer server(&identity);
    server.Respond("/manifest", cvtest::ScriptedResponse{200, {"ETag: \"v7\""}, "{}"});
    SetHttp("", caFile);
    HttpRequest request;
    EXPECT_EQ(HttpFetchString(request, String(server.Url("/manifest")), eHttpGet, nullptr, nullptr), "{}");
    EXPECT_EQ(HttpParseETag(request), "v7");
    const std::vector<std::vector<std::string>> offered = server.OfferedProtocols();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], std::vector<std::string>{"http/1.1"});
}
