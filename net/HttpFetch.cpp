// HttpFetchString: one request whose response body comes back as text, and the authorization a service
// may hand out with it.
#include "foundation/Md5.h"
#include "net/HttpLayer.h"
#include "net/HttpRequest.h"
#include "net/HttpTransferRun.h"

#include <string_view>

namespace {

constexpr long kFetchTimeoutSeconds = 30;
// The longest body a fetch keeps: a script's answer is text of a few kilobytes, while a server that
// sends without end would fill memory for the whole 30 seconds (gigabytes on a fast line). A longer
// body stops the transfer as a write error.
constexpr size_t kMaxFetchBodyBytes = size_t(32) << 20;
const char* const kAuthorizationHeader = "CVG_Authorization";
const char* const kTransferErrorPrefix = "FetchString Curl Error Code: ";

struct HttpStringResponse {
    uint32_t mByteTotal = 0;
    Md5Context mMd5;
    String mBody;
};

size_t OnBody(void* context, const char* bytes, size_t count) {
    HttpStringResponse& response = *static_cast<HttpStringResponse*>(context);
    if (count > kMaxFetchBodyBytes - response.mBody.size())
        return 0;
    response.mBody.append(bytes, count);
    response.mByteTotal += static_cast<uint32_t>(count);
    Md5Update(&response.mMd5, bytes, count);
    return count;
}

// The authorization a response hands out: its blanks and line ends trimmed; nothing when it holds any
// other control character (it would end up inside a header line of a later request).
bool ReadHandedOutAuthorization(const String& raw, String& value) {
    const char* const blanks = " \t\r\n";
    const size_t first = raw.find_first_not_of(blanks);
    if (first == String::npos)
        return false;
    const size_t last = raw.find_last_not_of(blanks);
    const std::string_view text(raw.data() + first, last - first + 1);
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    value = String(text);
    return true;
}

} // namespace

String HttpFetchString(HttpRequest& request, const String& url, int method, const String* body,
                       const List<String>* headerLines) {
    HttpTransferRun run(request, url, headerLines);
    HttpStringResponse response;
    Md5Init(&response.mMd5);
    run.mSpec.mTimeoutSeconds = kFetchTimeoutSeconds;
    run.mSpec.mConnectTimeoutSeconds = kHttpConnectTimeoutSeconds;
    run.mSpec.mWrite = &OnBody;
    run.mSpec.mpWriteContext = &response;
    run.mSpec.mMethod = method == eHttpPost  ? platform::HttpMethod::Post
                        : method == eHttpPut ? platform::HttpMethod::Put
                                             : platform::HttpMethod::Get;
    if (body)
        run.mSpec.mBody = std::string(*body);
    const platform::HttpTransferResult result = run.Perform();
    if (result.mCode != platform::kHttpTransferOk) {
        HttpSetLastError(kTransferErrorPrefix + String(result.mCode));
        return String();
    }
    if (result.mResponseCode != 0 && result.mResponseCode / 100 != kHttpSuccessClass) {
        if (response.mByteTotal > 0)
            HttpSetLastError(response.mBody);
        return String();
    }
    if (response.mByteTotal == 0)
        return String();
    // Only a service reached over https may set the authorization of later requests.
    const auto handedOut = run.ResponseHeaders().find(String(kAuthorizationHeader));
    String authorization;
    if (run.IsServiceHost() && handedOut != run.ResponseHeaders().end() &&
        ReadHandedOutAuthorization(handedOut->second, authorization))
        HttpSetStoredAuthorization(authorization);
    return response.mBody;
}
