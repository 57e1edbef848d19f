// The tests' loopback HTTP server: one thread, one connection at a time, "Connection: close" answers.
#include "tests/net/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace cvtest {
namespace {

// Runs an HTTP/1.1 server on its own thread for tests to script and inspect. The constructor sets
// up TLS if asked, then the listening socket and wake pipe, and starts Serve(), which hands
// accepted sockets one after another to HandleConnection(). That reads a request through a
// Channel, records it, looks up the answer by exact target and writes it. Test threads and the
// server thread share the scripts and records under mLock, while the sockets and the TLS context
// are set before the thread starts and released after it is joined. TestTlsIdentity supplies the
// certificate, and NoProxyScope keeps proxy settings away from a test's clients.
constexpr int kPollMilliseconds = 5000;
constexpr size_t kMaxRequestBytes = 1 << 20;
// Both spellings are listed because names of environment variables are case-sensitive and HTTP
// clients differ in which one they read.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks only has no first character to keep, so it ends here; below,
    // find_last_not_of() is then sure to find something. For " 5 " both searches give 1, and the
    // length is 1 - 1 + 1 = 1.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    // A scripted status outside this list still needs some text for the status line.
    default:
        return "Status";
    }
}

// Reads and writes bytes of one connection, over TLS when it has a session.
struct Channel {
    int mSocket;
    SSL* mpSsl = nullptr;

    long Read(char* buffer, size_t count) {
        pollfd p{mSocket, POLLIN, 0};
        // Bytes that OpenSSL has already decrypted no longer show on the socket, so polling for
        // them could wait out the whole timeout. Only an empty session, or a plain connection,
        // waits here. A timeout gives -1, which callers treat like an ended connection.
        if (!mpSsl || SSL_pending(mpSsl) == 0)
            if (poll(&p, 1, kPollMilliseconds) <= 0)
                return -1;
        return mpSsl ? SSL_read(mpSsl, buffer, int(count)) : long(::recv(mSocket, buffer, count, 0));
    }
    void Write(const std::string& text) {
        size_t at = 0;
        // One call may take only part of the text, so the loop goes on from the first unsent byte.
        // An error drops the rest silently: a client that hung up early is a normal case in tests.
        // MSG_NOSIGNAL spares the plain path a SIGPIPE.
        while (at < text.size()) {
            const long n = mpSsl ? SSL_write(mpSsl, text.data() + at, int(text.size() - at))
                                 : long(::send(mSocket, text.data() + at, text.size() - at, MSG_NOSIGNAL));
            if (n <= 0)
                return;
            at += size_t(n);
        }
    }
};

} // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const std::string& line : mHeaderLines) {
        const size_t colon = line.find(':');
        // The colon must stand right after the name, or a prefix would match: "Content" agrees
        // with the first 7 characters of "Content-Length: 5", but the colon there is at 14.
        if (colon != std::string::npos && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
            colon == name.size())
            return Trim(line.substr(colon + 1));
    }
    return std::string();
}

// Tells a header sent with an empty value from one not sent at all, which Header() answers alike.
bool RecordedRequest::HasHeader(const std::string& name) const {
    for (const std::string& line : mHeaderLines)
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
            return true;
    return false;
}

TestTlsIdentity TestTlsIdentity::Make() {
    EVP_PKEY* const key = EVP_EC_gen("P-256");
    X509* const cert = X509_new();
    if (!key || !cert)
        throw std::runtime_error("cannot make a test key");
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starts a minute in the past, so that a clock read slightly earlier still finds the
    // certificate valid; it ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This pointer belongs to the certificate: the entry added through it lands in the
    // certificate, and it must not be freed here. The issuer name below is a copy, so the entry
    // has to be added first.
    X509_NAME* const name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer and subject. The "hash" key identifier is computed from
    // the subject's public key, so the key must be set before the extensions are made.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const char* const extensions[][2] = {
        {"basicConstraints", "critical,CA:TRUE"},
        {"keyUsage", "critical,digitalSignature,keyCertSign"},
        {"subjectAltName", "IP:127.0.0.1"},
        {"subjectKeyIdentifier", "hash"},
    };
    for (const auto& e : extensions) {
        X509_EXTENSION* const ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        if (!ext)
            throw std::runtime_error("cannot make a certificate extension");
        // X509_add_ext() stores a copy, so the extension made here is still ours to free.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers every field and extension, so signing comes after the last change.
    X509_sign(cert, key, EVP_sha256());
    TestTlsIdentity identity;
    BIO* const certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    BUF_MEM* buffer = nullptr;
    BIO_get_mem_ptr(certBio, &buffer);
    // The buffer belongs to the BIO, so the text is copied out before BIO_free().
    identity.mCertificatePem.assign(buffer->data, buffer->length);
    BIO* const keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_get_mem_ptr(keyBio, &buffer);
    identity.mKeyPem.assign(buffer->data, buffer->length);
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

LoopbackHttpServer::LoopbackHttpServer(const TestTlsIdentity* tls) {
    if (tls) {
        // TLS writes go through write(): an answer to a client that aborted its transfer must not end the
        // test process with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        SSL_CTX* const context = SSL_CTX_new(TLS_server_method());
        BIO* const certBio = BIO_new_mem_buf(tls->mCertificatePem.data(), int(tls->mCertificatePem.size()));
        BIO* const keyBio = BIO_new_mem_buf(tls->mKeyPem.data(), int(tls->mKeyPem.size()));
        X509* const cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* const key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        if (!context || !cert || !key || SSL_CTX_use_certificate(context, cert) != 1 ||
            SSL_CTX_use_PrivateKey(context, key) != 1)
            throw std::runtime_error("cannot set up the TLS listener");
        // The context holds its own references to the certificate and the key, so the local ones
        // can go.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        // A lambda without captures converts to the C function pointer OpenSSL wants; the server
        // travels as the callback's argument instead. That pointer stays good because the server
        // can be neither copied nor moved.
        SSL_CTX_set_alpn_select_cb(
            context,
            [](SSL* ssl, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
               unsigned int inLength,
               void* self) { return SelectProtocol(ssl, out, outLength, in, inLength, self); },
            this);
        mpTlsContext = context;
    }
    mListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks
    socklen_t length = sizeof(address);
    // The order matters: bind() makes the system choose the port, and getsockname() then reads it
    // back into address. Once listen() has succeeded, a client may connect even before the thread
    // reaches accept().
    if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(mListen, 16) != 0 ||
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(mWakePipe) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    mPort = ntohs(address.sin_port);
    // Started last, because Serve() reads the sockets, the pipe and the TLS context without a
    // lock.
    mThread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    const char stop = 1;
    // The byte wakes Serve() from its endless poll. Without it join() would never return, and a
    // destructor cannot report the failure by throwing.
    if (::write(mWakePipe[1], &stop, 1) != 1)
        std::abort();
    // Waits for a connection in progress to finish. The descriptors and the TLS context are
    // released only afterwards, since the thread uses them until it returns.
    mThread.join();
    ::close(mListen);
    ::close(mWakePipe[0]);
    ::close(mWakePipe[1]);
    if (mpTlsContext)
        SSL_CTX_free(static_cast<SSL_CTX*>(mpTlsContext));
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return std::string(mpTlsContext ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

void LoopbackHttpServer::Respond(const std::string& path, const ScriptedResponse& response) {
    // Wraps the fixed answer in a function holding its own copy, so that HandleConnection() knows
    // one kind of responder only.
    Respond(path, [response](const RecordedRequest&) { return response; });
}

void LoopbackHttpServer::Respond(const std::string& path,
                                 std::function<ScriptedResponse(const RecordedRequest&)> responder) {
    const std::lock_guard<std::mutex> lock(mLock);
    // Replaces an earlier answer for the path; a test may do so between requests while the server
    // runs.
    mResponders[path] = std::move(responder);
}

void LoopbackHttpServer::SendAhead(const std::string& path, const std::string& interim) {
    const std::lock_guard<std::mutex> lock(mLock);
    mInterims[path] = interim;
}

const std::vector<RecordedRequest>& LoopbackHttpServer::Requests() const {
    const std::lock_guard<std::mutex> lock(mLock);
    // Requests are only ever appended, whole: the same count is the same list.
    if (mAnswered.empty() || mAnswered.back().size() != mRequests.size())
        mAnswered.push_back(mRequests);
    // Adding at the end of a deque leaves references to its elements valid, which a vector would
    // not; this is what keeps earlier answers usable.
    return mAnswered.back();
}

int LoopbackHttpServer::FailedHandshakes() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mFailedHandshakes;
}

std::vector<std::vector<std::string>> LoopbackHttpServer::OfferedProtocols() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mOfferedProtocols;
}

int LoopbackHttpServer::SelectProtocol(void*, const unsigned char** out, unsigned char* outLength,
                                       const unsigned char* in, unsigned int inLength, void* self) {
    // Length-prefixed names, the server's preference first.
    static const unsigned char kServerProtocols[] = "\x02h2\x08http/1.1";
    std::vector<std::string> offered;
    // Each name follows a byte with its length: in "\x02h2\x08http/1.1" the name at 0 is "h2", the
    // next length byte is at 3, and 3 + 1 + 8 = 12 ends the list. The second condition stops at a
    // name that would run past the input.
    for (unsigned int at = 0; at < inLength && at + 1 + in[at] <= inLength; at += 1u + in[at])
        offered.emplace_back(reinterpret_cast<const char*>(in + at + 1), in[at]);
    {
        LoopbackHttpServer& server = *static_cast<LoopbackHttpServer*>(self);
        // Runs on the server thread inside SSL_accept(), where HandleConnection() does not hold
        // the lock.
        const std::lock_guard<std::mutex> lock(server.mLock);
        server.mOfferedProtocols.push_back(offered);
    }
    unsigned char* chosen = nullptr;
    // The size leaves out the literal's closing zero, which is no part of the list. The choice can
    // point into kServerProtocols, which is therefore static and outlives the call. Without a
    // common protocol the handshake goes on with none selected.
    if (SSL_select_next_proto(&chosen, outLength, kServerProtocols, sizeof(kServerProtocols) - 1, in,
                              inLength) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

void LoopbackHttpServer::Serve() {
    for (;;) {
        pollfd waits[2] = {{mListen, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0)
            continue;
        // Checked before accept(), so a stop wins over connections still waiting.
        if (waits[1].revents)
            return;
        const int socket = ::accept(mListen, nullptr, nullptr);
        if (socket < 0)
            continue;
        HandleConnection(socket);
        ::close(socket);
    }
}

void LoopbackHttpServer::HandleConnection(int socket) {
    Channel channel{socket};
    if (mpTlsContext) {
        channel.mpSsl = SSL_new(static_cast<SSL_CTX*>(mpTlsContext));
        SSL_set_fd(channel.mpSsl, socket);
        if (SSL_accept(channel.mpSsl) != 1) {
            // The error queue belongs to the thread, which goes on to serve other connections;
            // leftovers could be taken for their errors.
            ERR_clear_error();
            SSL_free(channel.mpSsl);
            const std::lock_guard<std::mutex> lock(mLock);
            ++mFailedHandshakes;
            return;
        }
    }
    std::string data;
    char buffer[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = channel.Read(buffer, sizeof(buffer));
        // Leaving here keeps headEnd at npos, so a connection that ends, times out or grows too
        // long before the empty line is neither recorded nor answered.
        if (n <= 0 || data.size() > kMaxRequestBytes)
            break;
        data.append(buffer, size_t(n));
    }
    RecordedRequest request;
    if (headEnd != std::string::npos) {
        size_t at = 0;
        bool first = true;
        while (at < headEnd) {
            const size_t end = data.find("\r\n", at);
            const std::string line = data.substr(at, end - at);
            at = end + 2;
            if (first) {
                const size_t space = line.find(' ');
                request.mMethod = line.substr(0, space);
                // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target starts at 4 and
                // has 6 - 3 - 1 = 2 characters.
                request.mTarget = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
                first = false;
            } else {
                request.mHeaderLines.push_back(line);
            }
        }
        if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0)
            channel.Write("HTTP/1.1 100 Continue\r\n\r\n");
        // Without the header the text is empty and the length 0, so no body is waited for.
        const size_t length = size_t(std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10));
        // The reads for the head may already have brought part of the body; the loop fetches only
        // what is lacking. If the client stops early, the shorter body is recorded.
        request.mBody = data.substr(headEnd + 4);
        while (request.mBody.size() < length && length <= kMaxRequestBytes) {
            const long n = channel.Read(buffer, sizeof(buffer));
            if (n <= 0)
                break;
            request.mBody.append(buffer, size_t(n));
        }
        std::function<ScriptedResponse(const RecordedRequest&)> responder;
        std::string interim;
        {
            const std::lock_guard<std::mutex> lock(mLock);
            // Recorded before the answer goes out, so a client that has its answer finds the
            // request in Requests().
            mRequests.push_back(request);
            // The whole target is the key, query included: "/a?x=1" does not find an answer set
            // for "/a".
            const auto found = mResponders.find(request.mTarget);
            if (found != mResponders.end())
                responder = found->second;
            const auto ahead = mInterims.find(request.mTarget);
            if (ahead != mInterims.end())
                interim = ahead->second;
        }
        ScriptedResponse response;
        if (responder) {
            // Called on the copy, after the lock is released, so a responder may itself call the
            // server's locking methods.
            response = responder(request);
        } else {
            response.mStatus = 404;
            response.mBody = "missing";
        }
        std::string body = response.mBody;
        int status = response.mStatus;
        std::string extra;
        const std::string range = request.Header("Range");
        if (response.mbServesRanges && range.rfind("bytes=", 0) == 0) {
            // Parsing stops at the dash, and an end position is not read. For "bytes=4-" and a
            // body of 10 bytes, from is 4, the line says "bytes 4-9/10" and 6 bytes are sent.
            const size_t from = size_t(std::strtoul(range.c_str() + 6, nullptr, 10));
            extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                    "/" + std::to_string(body.size()) + "\r\n";
            body = from < body.size() ? body.substr(from) : std::string();
            status = 206;
        }
        std::string head = interim + "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
        for (const std::string& line : response.mHeaderLines)
            head += line + "\r\n";
        head += extra;
        // A 304 answer carries no body, so neither a length nor the scripted body is sent.
        if (status != 304)
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        channel.Write(head + (status == 304 ? std::string() : body));
    }
    if (channel.mpSsl) {
        // Tells the client that the TLS stream ended on purpose. The socket itself is closed by
        // Serve().
        SSL_shutdown(channel.mpSsl);
        SSL_free(channel.mpSsl);
    }
}

NoProxyScope::NoProxyScope() {
    for (const char* name : kProxyVariables) {
        // Copied before unsetenv(), which may invalidate the pointer. A variable set to an empty
        // value is saved too; one that was not set is not, and the destructor leaves it alone.
        if (const char* const value = std::getenv(name))
            mSaved.emplace_back(name, value);
        unsetenv(name);
    }
}

NoProxyScope::~NoProxyScope() {
    for (const auto& saved : mSaved)
        setenv(saved.first.c_str(), saved.second.c_str(), 1);
}

} // namespace cvtest
