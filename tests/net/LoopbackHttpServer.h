// A small HTTP/1.1 server inside the test process, on 127.0.0.1 at a port the system picks, plain or
// over TLS with a certificate the test made: it records every request and answers each path as told.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvtest {

struct RecordedRequest {
    std::string mMethod;
    std::string mTarget;
    // Every header line as sent, in order, without its line end.
    std::vector<std::string> mHeaderLines;
    std::string mBody;

    // The value of the first header of that name (any case), "" without one.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct ScriptedResponse {
    int mStatus = 200;
    std::vector<std::string> mHeaderLines;
    std::string mBody;
    // A "Range: bytes=N-" request gets 206 and the body from N on.
    bool mbServesRanges = false;
};

// A self-signed certificate for 127.0.0.1 and its key, made by the test (PEM texts).
struct TestTlsIdentity {
    std::string mCertificatePem;
    std::string mKeyPem;
    // Makes a fresh one (an EC P-256 key, a CA certificate whose subject names 127.0.0.1).
    static TestTlsIdentity Make();
};

class LoopbackHttpServer {
public:
    // Plain HTTP, or TLS with the identity.
    explicit LoopbackHttpServer(const TestTlsIdentity* tls = nullptr);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return mPort; }
    // "http://127.0.0.1:<port><path>" (https for a TLS server).
    std::string Url(const std::string& path) const;
    // How the path is answered (a path nobody set gets 404 with the body "missing").
    void Respond(const std::string& path, const ScriptedResponse& response);
    // A path answered by a function of the request.
    void Respond(const std::string& path, std::function<ScriptedResponse(const RecordedRequest&)> responder);
    // Raw informational answers sent ahead of the path's response ("HTTP/1.1 103 Early Hints" and its
    // lines, ended by an empty line).
    void SendAhead(const std::string& path, const std::string& interim);
    // Every request recorded so far. The answer stays as it is while the server lives, however many
    // requests come later: `for (auto& line : server.Requests()[0].mHeaderLines)` reads no freed memory.
    const std::vector<RecordedRequest>& Requests() const;
    // Connections whose TLS handshake failed (the client refused the certificate).
    int FailedHandshakes() const;
    // The application protocols each TLS client offered (ALPN), one list per handshake. Like most
    // servers, this one picks "h2" when it is offered, and then cannot answer it.
    std::vector<std::vector<std::string>> OfferedProtocols() const;

private:
    struct Connection;
    void Serve();
    void HandleConnection(int socket);

    int mListen = -1;
    int mPort = 0;
    int mWakePipe[2] = {-1, -1};
    void* mpTlsContext = nullptr; // SSL_CTX
    std::thread mThread;
    mutable std::mutex mLock;
    std::map<std::string, std::function<ScriptedResponse(const RecordedRequest&)>> mResponders;
    std::map<std::string, std::string> mInterims;
    std::vector<RecordedRequest> mRequests;
    // What Requests() answered, one copy per count of requests seen; never shrinks before the server
    // ends, so every answer handed out stays whole.
    mutable std::deque<std::vector<RecordedRequest>> mAnswered;
    int mFailedHandshakes = 0;
    std::vector<std::vector<std::string>> mOfferedProtocols;

    static int SelectProtocol(void* ssl, const unsigned char** out, unsigned char* outLength,
                              const unsigned char* in, unsigned int inLength, void* self);
};

// Clears the proxy variables for a test's life, so that no request leaves through a proxy.
class NoProxyScope {
public:
    NoProxyScope();
    ~NoProxyScope();
    NoProxyScope(const NoProxyScope&) = delete;
    NoProxyScope& operator=(const NoProxyScope&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> mSaved;
};

} // namespace cvtest
