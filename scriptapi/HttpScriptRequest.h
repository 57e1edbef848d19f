// One HTTP request of a script: what the waiting and the asynchronous functions hand to the worker, the
// handler a waiting script thread sleeps on, and the work that performs the request.
#pragma once
#include "foundation/List.h"
#include "foundation/String.h"
#include "script/ScriptSleepHandlerThreaded.h"

struct HttpScriptRequest {
    String mUrl;
    int mMethod = 0; // 0 GET, 1 POST
    String mBody;    // empty for GET
    String mResponse;
    // Only the asynchronous form: the global function called with the response (empty: none).
    String mFunctionName;
    // The engine's header lines, built on the main thread when the script asked (they read the platform
    // and the preferences, which belong to the main thread); an authorization handed out meanwhile
    // replaces their login when the request runs.
    List<String> mHeaderLines;
};

// Fills the header lines of a request about to be queued. Main thread.
void HttpPrepareScriptRequest(HttpScriptRequest& request);
// On the worker: a new HTTP request object (the last-error text is emptied), the fetch, the response
// text (empty on failure) kept in the record.
void HttpPerformScriptRequest(HttpScriptRequest& request);

class HttpGetSleepHandler final : public ScriptSleepHandlerThreaded {
public:
    explicit HttpGetSleepHandler(HttpScriptRequest&& request) : mRequest(std::move(request)) {}
    // The response text, unchanged, as the waiting call's one result.
    void PushResults(lua_State* L) override;

private:
    void DoJob() override { HttpPerformScriptRequest(mRequest); }

    HttpScriptRequest mRequest;
};
