// HttpRequest: one transfer context of the HTTP layer (its handle, ETag, result hash, response headers,
// expected size and header lines), and the transfers it runs: a download into a file of the file system
// with resume and MD5, and a fetch of the response body as text.
#pragma once
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/String.h"

#include <cstdint>

class FileSys_Directory;
namespace platform {
class HttpTransferHandle;
}

// A transfer's progress: bytes expected and received so far of the current transfer; non-zero stops it.
using HttpProgressFunction = int (*)(void* context, double downloadTotal, double downloadNow);

class HttpRequest {
public:
    // Takes the shared handle when no other request holds it, else makes a handle of its own; empties
    // the last-error text.
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // A resumable download of n bytes: a local file of n bytes is complete, a shorter one is resumed.
    void SetExpectedSize(int32_t n) {
        mbHasExpectedSize = true;
        mExpectedSize = n;
    }
    // When not empty, the next transfer sends If-None-Match with it; cleared after every transfer.
    void SetETag(const String& etag) { mETag = etag; }
    const String& GetETag() const { return mETag; }
    // After a successful download: the lower-case hexadecimal MD5 of the whole local file.
    const String& GetResultHash() const { return mResultHash; }
    // Header name as received to the raw text after its colon (repeated headers run together).
    const Map<String, String>& GetResponseHeaders() const { return mResponseHeaders; }
    bool UsesSharedHandle() const { return mbUsesSharedHandle; }

    // The engine's identification lines, built once (main thread: it reads the platform and the
    // preferences) and reused by later transfers of this request.
    List<String>& BuildHeaders();

private:
    friend struct HttpTransferRun;

    platform::HttpTransferHandle* mpHandle = nullptr;
    String mETag;
    String mResultHash;
    Map<String, String> mResponseHeaders;
    bool mbHasExpectedSize = false;
    int32_t mExpectedSize = 0;
    bool mbUsesSharedHandle = false;
    List<String> mHeaderLines;
};

// Downloads url into the named file of the directory. Header lines: null for the request's own
// BuildHeaders list. True on success, with the result hash set; on failure the last-error text tells
// "ErrorConnection" (no 2xx answer or nothing received, a 304 included) or "ErrorFile" (the file could
// not be written).
bool HttpDownloadToFile(HttpRequest& request, const String& url, FileSys_Directory* directory,
                        const String& fileName, const List<String>* headerLines,
                        HttpProgressFunction progress = nullptr, void* progressContext = nullptr);

// The methods of HttpFetchString.
enum HttpFetchMethod : int { eHttpGet = 0, eHttpPost = 1, eHttpPut = 2 };

// Performs the request (method eHttpPost, eHttpPut, anything else GET; the body is sent by POST and PUT)
// and answers the response body; the empty text on failure, with the last-error text set to
// "FetchString Curl Error Code: <n>" for a failed transfer or to the body of a non-2xx answer. Header
// lines: null for the request's own BuildHeaders list. A fetch has a 30-second limit and a 3-second
// connection limit; a body longer than 32 MiB fails it as a write error (code 23).
String HttpFetchString(HttpRequest& request, const String& url, int method, const String* body,
                       const List<String>* headerLines);
