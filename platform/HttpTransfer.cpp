// HTTP and HTTPS transfers over libcurl's easy interface.
#include "platform/HttpTransfer.h"

#include "platform/WholeFile.h"

#include <curl/curl.h>

namespace platform {
namespace {

// A CA bundle larger than this is no certificate file (the system's holds a few hundred kilobytes).
constexpr size_t kMaxCaBundleBytes = size_t(16) << 20;

// Only these schemes, for the request and for anything a response could point at.
const char* const kAllowedProtocols = "http,https";

size_t OnWrite(char* bytes, size_t size, size_t count, void* userData) {
    const HttpTransferSpec& transfer = *static_cast<const HttpTransferSpec*>(userData);
    const size_t total = size * count;
    return transfer.mWrite ? transfer.mWrite(transfer.mpWriteContext, bytes, total) : total;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* userData) {
    const HttpTransferSpec& transfer = *static_cast<const HttpTransferSpec*>(userData);
    const size_t total = size * count;
    return transfer.mHeader ? transfer.mHeader(transfer.mpHeaderContext, bytes, total) : total;
}

int OnProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    const HttpTransferSpec& transfer = *static_cast<const HttpTransferSpec*>(userData);
    return transfer.mProgress(transfer.mpProgressContext, static_cast<double>(downloadTotal),
                              static_cast<double>(downloadNow));
}

// A line without a colon, or whose value is empty or blank, stays in the caller's list but is not sent
// (handed to libcurl, "Name:" would also switch off a header libcurl adds of its own).
bool IsSendable(const std::string& line) {
    const size_t colon = line.find(':');
    return colon != std::string::npos && line.find_first_not_of(" \t", colon + 1) != std::string::npos;
}

} // namespace

bool CombineCaBundles(const std::string& systemBundle, const std::string& extraFile, std::string& out) {
    out.clear();
    std::string extra;
    if (ReadWholeFile(extraFile, kMaxCaBundleBytes, extra) != ReadWholeFileResult::eRead)
        return false;
    const bool system = !systemBundle.empty() &&
                        ReadWholeFile(systemBundle, kMaxCaBundleBytes, out) == ReadWholeFileResult::eRead;
    if (system && !out.empty() && out.back() != '\n')
        out += '\n';
    out += extra;
    return true;
}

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

HttpTransferResult HttpTransferHandle::Perform(const HttpTransferSpec& transfer) {
    HttpTransferResult result;
    CURL* const curl = static_cast<CURL*>(mpCurl);
    if (!curl) {
        result.mCode = CURLE_FAILED_INIT;
        return result;
    }
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, transfer.mUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 only: over HTTP/2 every response header name arrives in lower case, and the engine looks
    // its headers ("ETag", "CVG_Authorization") up by their exact names.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The extra CA is trusted besides the system's certificates, not instead of them. An extra file that
    // cannot be read is handed over by name, so that libcurl refuses the transfer as for a bad CA file.
    if (!transfer.mExtraCaFile.empty()) {
        const curl_version_info_data* const version = curl_version_info(CURLVERSION_NOW);
        const std::string systemBundle = version && version->cainfo ? version->cainfo : "";
        std::string trusted;
        if (CombineCaBundles(systemBundle, transfer.mExtraCaFile, trusted)) {
            curl_blob blob{trusted.data(), trusted.size(), CURL_BLOB_COPY};
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        } else {
            curl_easy_setopt(curl, CURLOPT_CAINFO, transfer.mExtraCaFile.c_str());
        }
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, transfer.mTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, transfer.mConnectTimeoutSeconds);
    if (transfer.mLowSpeedSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, transfer.mLowSpeedBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, transfer.mLowSpeedSeconds);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (transfer.mProgress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }
    // A GET sends no body. A POST or PUT always sends its fields, empty ones too: without them libcurl
    // would read the body from standard input.
    if (transfer.mMethod != HttpMethod::Get) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.mBody.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, transfer.mBody.c_str());
    }
    switch (transfer.mMethod) {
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
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(transfer.mResumeFrom));
    curl_slist* headers = nullptr;
    bool headersComplete = true;
    for (const std::string& line : transfer.mHeaderLines) {
        if (!IsSendable(line))
            continue;
        curl_slist* const longer = curl_slist_append(headers, line.c_str());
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
    // The handle must not keep pointers into this call's transfer and list.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return result;
}

} // namespace platform
