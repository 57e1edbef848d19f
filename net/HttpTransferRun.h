// What the download and the fetch share: a request's state at the start and end of a transfer, and the
// transfer itself with its header lines, credential rule, trusted CA file and shutdown abort.
#pragma once
#include "foundation/String.h"
#include "net/HttpHeaderParser.h"
#include "net/HttpRequest.h"
#include "platform/HttpTransfer.h"

#include <string_view>

// Both transfers give up connecting after this long; a status whose hundreds are kHttpSuccessClass is a
// success.
inline constexpr long kHttpConnectTimeoutSeconds = 3;
inline constexpr int kHttpSuccessClass = 2;

struct HttpTransferRun {
    // The request, the address and its header lines (null: the request's BuildHeaders list).
    HttpTransferRun(HttpRequest& request, const String& url, const List<String>* headerLines);
    // The request forgets its expected size and ETag.
    ~HttpTransferRun();
    HttpTransferRun(const HttpTransferRun&) = delete;
    HttpTransferRun& operator=(const HttpTransferRun&) = delete;

    // Runs the transfer (filled with the address and the lines at construction; the caller adds its
    // callbacks and limits). The response headers land in the request's map. A transfer after shutdown
    // began fails at once with kHttpTransferAborted.
    platform::HttpTransferResult Perform(HttpProgressFunction progress = nullptr,
                                         void* progressContext = nullptr);

    // Whether the address may carry credentials and hand out an authorization.
    bool IsServiceHost() const { return mbServiceHost; }
    // The status the latest status line gives so far, an informational answer's until the response's
    // own arrives (0 before any arrived or when it has none).
    int ResponseStatus() const { return mResponseStatus; }
    Map<String, String>& ResponseHeaders() { return mRequest.mResponseHeaders; }
    bool HasExpectedSize() const { return mRequest.mbHasExpectedSize; }
    int32_t GetExpectedSize() const { return mRequest.mExpectedSize; }
    void SetResultHash(const String& hash) { mRequest.mResultHash = hash; }

    platform::HttpTransferSpec mSpec;

private:
    HttpRequest& mRequest;
    HttpHeaderParser mParser;
    bool mbServiceHost = false;
    int mResponseStatus = 0;
    HttpProgressFunction mProgress = nullptr;
    void* mpProgressContext = nullptr;

    static int OnProgress(void* self, double downloadTotal, double downloadNow);
    static size_t OnHeader(void* self, const char* bytes, size_t count);
    static int StatusOf(std::string_view line);
};
