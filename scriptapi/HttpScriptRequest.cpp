// A script's HTTP request: its header lines on the main thread, its transfer on the worker, and the
// waiting thread's results.
#include "scriptapi/HttpScriptRequest.h"

#include "net/HttpHeaderLines.h"
#include "net/HttpRequest.h"
#include "script/lua/Lua.h"

void HttpPrepareScriptRequest(HttpScriptRequest& request) {
    request.mHeaderLines.clear();
    HttpBuildEngineHeaderLines(request.mHeaderLines);
}

void HttpPerformScriptRequest(HttpScriptRequest& request) {
    HttpUseStoredAuthorization(request.mHeaderLines);
    HttpRequest http;
    request.mResponse =
        HttpFetchString(http, request.mUrl, request.mMethod, &request.mBody, &request.mHeaderLines);
}

void HttpGetSleepHandler::PushResults(lua_State* L) {
    lua_pushlstring(L, mRequest.mResponse.data(), mRequest.mResponse.size());
}
