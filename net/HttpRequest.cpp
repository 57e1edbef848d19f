// A request's handle (shared or its own) and what every transfer of it does at its start and end.
#include "net/HttpRequest.h"

#include "app/platform/Platform.h"
#include "net/HttpHeaderLines.h"
#include "net/HttpHeaderParser.h"
#include "net/HttpLayer.h"
#include "net/HttpTransferRun.h"

namespace {

// A header line with a line end inside would reach the server as more lines than one (an ETag that a
// response handed out, two of its header lines run together): it is not sent.
bool IsOneLine(std::string_view line) {
    return line.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace

HttpRequest::HttpRequest() {
    mpHandle = HttpTakeSharedHandle();
    mbUsesSharedHandle = mpHandle != nullptr;
    if (!mpHandle)
        mpHandle = new platform::HttpTransferHandle;
    HttpSetLastError(String());
}

HttpRequest::~HttpRequest() {
    if (mbUsesSharedHandle)
        HttpGiveBackSharedHandle();
    else
        delete mpHandle;
}

HttpTransferRun::HttpTransferRun(HttpRequest& request, const String& url, const List<String>* headerLines)
    : mRequest(request), mParser(request.mResponseHeaders) {
    mRequest.mResultHash.clear();
    mRequest.mResponseHeaders.clear();
    const Platform::HttpSettings settings = Platform::GetHttpSettings();
    mbServiceHost = HttpUrlIsServiceHost(url, settings.mServiceHosts);
    mSpec.mUrl = std::string(url);
    mSpec.mExtraCaFile = std::string(settings.mExtraCaFile);
    if (!mRequest.mETag.empty() && IsOneLine(std::string_view(mRequest.mETag)))
        mSpec.mHeaderLines.push_back("If-None-Match: \"" + std::string(mRequest.mETag) + "\"");
    const List<String>& lines = headerLines ? *headerLines : mRequest.BuildHeaders();
    for (const String& line : lines) {
        // Credentials go only over https to a service host: anywhere else the line stays home.
        if ((!mbServiceHost && HttpIsCredentialLine(line)) || !IsOneLine(std::string_view(line)))
            continue;
        mSpec.mHeaderLines.push_back(std::string(line));
    }
}

HttpTransferRun::~HttpTransferRun() {
    mRequest.mbHasExpectedSize = false;
    mRequest.mExpectedSize = 0;
    mRequest.mETag.clear();
}

int HttpTransferRun::OnProgress(void* self, double downloadTotal, double downloadNow) {
    const HttpTransferRun& run = *static_cast<const HttpTransferRun*>(self);
    if (HttpIsAborting())
        return 1;
    return run.mProgress ? run.mProgress(run.mpProgressContext, downloadTotal, downloadNow) : 0;
}

size_t HttpTransferRun::OnHeader(void* self, const char* bytes, size_t count) {
    HttpTransferRun& run = *static_cast<HttpTransferRun*>(self);
    // Every status line, informational answers ("HTTP/1.1 103 Early Hints") included: the last one is
    // the response the body belongs to. No header name holds '/', so no header line starts like it.
    const std::string_view line(bytes, count);
    if (line.substr(0, kHttpStatusLineStart.size()) == kHttpStatusLineStart)
        run.mResponseStatus = StatusOf(line);
    return run.mParser.OnHeaderLine(bytes, count);
}

int HttpTransferRun::StatusOf(std::string_view line) {
    // "HTTP/1.1 200 OK": the digits after the first blank.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    int status = 0;
    for (size_t i = blank + 1; i < line.size() && i < blank + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
        status = status * 10 + (line[i] - '0');
    return status;
}

platform::HttpTransferResult HttpTransferRun::Perform(HttpProgressFunction progress, void* progressContext) {
    platform::HttpTransferResult result;
    if (HttpIsAborting()) {
        result.mCode = platform::kHttpTransferAborted;
        return result;
    }
    mProgress = progress;
    mpProgressContext = progressContext;
    mSpec.mHeader = &OnHeader;
    mSpec.mpHeaderContext = this;
    // Always reported: the shutdown's abort is read there.
    mSpec.mProgress = &OnProgress;
    mSpec.mpProgressContext = this;
    return mRequest.mpHandle->Perform(mSpec);
}
