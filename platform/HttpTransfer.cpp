// HTTP and HTTPS transfers over libcurl's easy interface.
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

namespace platform {
namespace {

// Only these schemes, for the request and for anything a response could point at.
const char* const kAllowedProtocols = "http,https";

size_t OnWrite(char* bytes, size_t size, size_t count, void* userData) {
    const HttpTransferSpec& spec = *static_cast<const HttpTransferSpec*>(userData);
    const size_t total = size * count;
    return spec.mWrite ? spec.mWrite(spec.mpWriteContext, bytes, total) : total;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* userData) {
    const HttpTransferSpec& spec = *static_cast<const HttpTransferSpec*>(userData);
    const size_t total = size * count;
    return spec.mHeader ? spec.mHeader(spec.mpHeaderContext, bytes, total) : total;
}

int OnProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    const HttpTransferSpec& spec = *static_cast<const HttpTransferSpec*>(userData);
    return spec.mProgress(spec.mpProgressContext, static_cast<double>(downloadTotal),
                          static_cast<double>(downloadNow));
}

// libcurl drops a header whose value is empty ("Name:" disables a header of its own); "Name;" is its way
// of sending one with no value.
std::string SendableLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find_first_not_of(" \t", colon + 1) != std::string::npos)
        return line;
    return line.substr(0, colon) + ";";
}

} // namespace

bool HttpTransferGlobalInit() {
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void HttpTransferGlobalCleanup() {
    curl_global_cleanup();
}

HttpTransferHandle::HttpTransferHandle() : mpCurl(curl_easy_init()) {}

HttpTransferHandle::~HttpTransferHandle() {
    if (mpCurl)
        curl_easy_cleanup(static_cast<CURL*>(mpCurl));
}

HttpTransferResult HttpTransferHandle::Perform(const HttpTransferSpec& spec) {
    HttpTransferResult result;
    CURL* const curl = static_cast<CURL*>(mpCurl);
    if (!curl) {
        result.mCode = CURLE_FAILED_INIT;
        return result;
    }
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, spec.mUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 only: over HTTP/2 every response header name arrives in lower case, and the engine looks
    // its headers ("ETag", "CVG_Authorization") up by their exact names.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!spec.mExtraCaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, spec.mExtraCaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, spec.mTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, spec.mConnectTimeoutSeconds);
    if (spec.mLowSpeedSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, spec.mLowSpeedBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, spec.mLowSpeedSeconds);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &spec);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &spec);
    if (spec.mProgress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &spec);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }
    // A GET sends no body. A POST or PUT always sends its fields, empty ones too: without them libcurl
    // would read the body from standard input.
    if (spec.mMethod != HttpMethod::Get) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.mBody.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, spec.mBody.c_str());
    }
    switch (spec.mMethod) {
    case HttpMethod::Post:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        break;
    case HttpMethod::Put:
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case HttpMethod::Get:
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        break;
    }
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(spec.mResumeFrom));
    curl_slist* headers = nullptr;
    bool headersComplete = true;
    for (const std::string& line : spec.mHeaderLines) {
        curl_slist* const longer = curl_slist_append(headers, SendableLine(line).c_str());
        if (!longer) {
            headersComplete = false;
            break;
        }
        headers = longer;
    }
    if (!headersComplete) {
        curl_slist_free_all(headers);
        result.mCode = CURLE_OUT_OF_MEMORY;
        return result;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    result.mCode = curl_easy_perform(curl);
    if (result.mCode == CURLE_OK) {
        long code = -1;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
            result.mResponseCode = code;
    }
    // The handle must not keep pointers into this call's spec and list.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return result;
}

} // namespace platform
