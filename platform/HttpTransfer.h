// HTTP and HTTPS transfers on libcurl's easy interface: the one place that sees libcurl. A transfer is
// described by plain values and callbacks; the engine's request layer (net/) builds on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// libcurl's process-wide set-up (TLS, sockets), once on the main thread before any transfer runs on
// another thread; false when it failed. The clean-up undoes one set-up.
bool HttpTransferGlobalInit();
void HttpTransferGlobalCleanup();

// Transfer results the callers tell apart (libcurl's own numbers, which the engine reports as text).
inline constexpr int kHttpTransferOk = 0;
inline constexpr int kHttpTransferWriteError = 23;
// A resumed transfer whose server answered with the whole file instead of the asked-for rest.
inline constexpr int kHttpTransferRangeError = 33;
inline constexpr int kHttpTransferAborted = 42;

enum class HttpMethod { Get, Post, Put };

struct HttpTransferSpec {
    std::string mUrl;
    HttpMethod mMethod = HttpMethod::Get;
    // The request body of a POST or PUT (empty: an empty body); a GET sends none.
    std::string mBody;
    // Complete header lines (name, colon, blank, value), no line ends; one without a colon or a value is
    // not sent.
    std::vector<std::string> mHeaderLines;
    // Asks for the bytes from this offset on (a resumed download); 0 asks for everything.
    int64_t mResumeFrom = 0;
    // 0 means no limit.
    long mTimeoutSeconds = 0;
    long mConnectTimeoutSeconds = 0;
    // The transfer gives up after mLowSpeedSeconds below mLowSpeedBytesPerSecond (0: never).
    long mLowSpeedBytesPerSecond = 0;
    long mLowSpeedSeconds = 0;
    // A CA certificate file trusted besides the system's certificates; empty: the system's only.
    std::string mExtraCaFile;

    // Each received piece of the body; returning less than count aborts with kHttpTransferWriteError.
    size_t (*mWrite)(void* context, const char* bytes, size_t count) = nullptr;
    void* mpWriteContext = nullptr;
    // Each raw header line with its line end (the status line first); returns count to go on.
    size_t (*mHeader)(void* context, const char* bytes, size_t count) = nullptr;
    void* mpHeaderContext = nullptr;
    // Progress reports (bytes expected and received so far of this transfer); non-zero aborts with
    // kHttpTransferAborted. Null: no reports.
    int (*mProgress)(void* context, double downloadTotal, double downloadNow) = nullptr;
    void* mpProgressContext = nullptr;
};

struct HttpTransferResult {
    int mCode = kHttpTransferOk;
    // The status of the last response; -1 when none was read, 0 when none arrived.
    long mResponseCode = -1;
};

// One transfer handle, reusable for transfer after transfer on one thread at a time. Only http and
// https are spoken (HTTP/1.1, so header names keep the case the server gave them), redirects are not
// followed, TLS peers and host names are always verified.
class HttpTransferHandle {
public:
    HttpTransferHandle();
    ~HttpTransferHandle();
    HttpTransferHandle(const HttpTransferHandle&) = delete;
    HttpTransferHandle& operator=(const HttpTransferHandle&) = delete;

    bool IsValid() const { return mpCurl != nullptr; }
    // Runs the transfer to its end on the calling thread. Every option of an earlier transfer is
    // forgotten first.
    HttpTransferResult Perform(const HttpTransferSpec& transfer);

private:
    void* mpCurl = nullptr;
};

// The certificates a transfer with an extra CA file trusts, as one bundle: the system's bundle file (none
// when it is missing or empty), then the extra file. A CA bundle given to libcurl replaces its default
// file, so the extra certificate is added this way. False, out empty, when the extra file cannot be read.
bool CombineCaBundles(const std::string& systemBundle, const std::string& extraFile, std::string& out);

} // namespace platform
