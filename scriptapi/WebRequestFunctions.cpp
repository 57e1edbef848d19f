// The script functions of the HTTP family: GET and POST requests that suspend the calling script thread
// until the response is there (AndWait) or call a named global function with it on a later frame
// (Async), their Signed twins (identical: every request carries the same headers), the last error, and
// JSON text to and from script values.
#include "foundation/Console.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/ThreadPool.h"
#include "net/HttpLayer.h"
#include "object/MetaIntrinsics.h"
#include "script/LuaCallback.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"
#include "scriptapi/HttpScriptRequest.h"
#include "scriptapi/JsonLua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <string>

namespace {

constexpr int kMethodGet = 0;
constexpr int kMethodPost = 1;

// A URL, body or function name: a string, else the empty text (numbers included).
String StringArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return String();
    size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    return String(std::string_view(text, length));
}

// A request that cannot be queued (no thread pool, or one that refuses the item) fails as a transfer
// does: the caller gets the empty response, and the last-error text tells why in place of an earlier
// request's.
void ReportUnqueuedRequest(const char* function) {
    const std::string text = std::string(function) + ": the request cannot be queued";
    HttpSetLastError(String(text.c_str()));
    ScriptFunctionFailed(text.c_str());
}

// The calling thread sleeps until the request has run on the pool, then resumes with the response text.
// Before start-up nothing waits (nil); outside a script thread, or inside a protected call, the call is
// reported and gives nil.
int WaitForRequest(lua_State* L, HttpScriptRequest&& request, const char* function) {
    lua_settop(L, 0);
    if (!FastTempBuffer::IsAllocated())
        return ScriptReturnNil(L);
    ScriptObject* const thread = ScriptManager::GetCurrentThread();
    if (!thread || !ScriptCanSuspend(L)) {
        ScriptFunctionFailed(
            (std::string(function) + ": only a script thread can wait for a request").c_str());
        return ScriptReturnNil(L);
    }
    HttpPrepareScriptRequest(request);
    HttpGetSleepHandler* const handler = new HttpGetSleepHandler(std::move(request));
    // Unqueued, the handler wakes the thread at the next poll with the empty response.
    if (!handler->QueueJob())
        ReportUnqueuedRequest(function);
    ScriptManager::SleepOnHandler(thread, handler);
    return ScriptYield(L);
}

// The response posted to the request's function (none without a name), for a later frame; the record goes.
void PostAsyncResponse(HttpScriptRequest* request) {
    // After shutdown began the script state is going: nothing is posted into it.
    if (!request->mFunctionName.empty() && !HttpIsAborting()) {
        LuaCallback* const callback = new LuaCallback(request->mFunctionName);
        if (callback->AddArgument(&request->mResponse, GetMetaClassDescription<String>()))
            LuaCallback::Post(callback);
        else
            delete callback;
    }
    delete request;
}

// On the worker: the request, then its response posted to the named function.
void RunAsyncRequest(void* data) {
    HttpScriptRequest* const request = static_cast<HttpScriptRequest*>(data);
    HttpPerformScriptRequest(*request);
    PostAsyncResponse(request);
}

int QueueRequest(lua_State* L, HttpScriptRequest* request, const char* function) {
    lua_settop(L, 0);
    HttpPrepareScriptRequest(*request);
    ThreadPool* const pool = ThreadPool::GetDefault();
    if (!pool || !pool->QueueWorkItem(&RunAsyncRequest, request)) {
        ReportUnqueuedRequest(function);
        request->mResponse.clear();
        PostAsyncResponse(request);
    }
    return 0;
}

HttpScriptRequest MakeRequest(const String& url, int method, const String& body) {
    HttpScriptRequest request;
    request.mUrl = url;
    request.mMethod = method;
    request.mBody = body;
    return request;
}

// HttpGetAndWait(url [, number]): the response text ("" on failure); the number has no effect.
int luaHttpGetAndWait(lua_State* L) {
    return WaitForRequest(L, MakeRequest(StringArg(L, 1), kMethodGet, String()), "HttpGetAndWait");
}

// HttpPostAndWait(url [, body [, number]]).
int luaHttpPostAndWait(lua_State* L) {
    return WaitForRequest(L, MakeRequest(StringArg(L, 1), kMethodPost, StringArg(L, 2)), "HttpPostAndWait");
}

// HttpGetAsync(url [, function [, number]]): later calls function(responseText); without a name the
// request still runs and its response is dropped.
int luaHttpGetAsync(lua_State* L) {
    HttpScriptRequest* const request =
        new HttpScriptRequest(MakeRequest(StringArg(L, 1), kMethodGet, String()));
    request->mFunctionName = StringArg(L, 2);
    return QueueRequest(L, request, "HttpGetAsync");
}

// HttpPostAsync(url [, function [, number [, body]]]).
int luaHttpPostAsync(lua_State* L) {
    HttpScriptRequest* const request =
        new HttpScriptRequest(MakeRequest(StringArg(L, 1), kMethodPost, StringArg(L, 4)));
    request->mFunctionName = StringArg(L, 2);
    return QueueRequest(L, request, "HttpPostAsync");
}

int luaHttpGetLastError(lua_State* L) {
    return ScriptReturnString(L, HttpLastError());
}

// HttpToJson(value): compact JSON text; "" when the value cannot be written (a number that is not
// finite).
int luaHttpToJson(lua_State* L) {
    JsonWriter writer;
    const String text = writer.Write(L, 1);
    return ScriptReturnString(L, text);
}

// HttpParseJson(text): the value of one complete JSON document; nil for no text or text that is not JSON.
int luaHttpParseJson(lua_State* L) {
    const String text = StringArg(L, 1);
    lua_settop(L, 0);
    JsonLuaParser parser(L);
    if (text.empty() || !JsonParseToLua(parser, text)) {
        ConsoleLine(eConsoleError, "") << "HttpParseJson: the text is not one JSON document";
        return ScriptReturnNil(L);
    }
    // The stack holds the document's value alone.
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(WebRequests, HttpGetAndWait, &luaHttpGetAndWait);
CV_SCRIPT_FUNCTION(WebRequests, HttpPostAndWait, &luaHttpPostAndWait);
CV_SCRIPT_FUNCTION(WebRequests, HttpSignedGetAndWait, &luaHttpGetAndWait);
CV_SCRIPT_FUNCTION(WebRequests, HttpSignedPostAndWait, &luaHttpPostAndWait);
CV_SCRIPT_FUNCTION(WebRequests, HttpGetAsync, &luaHttpGetAsync);
CV_SCRIPT_FUNCTION(WebRequests, HttpPostAsync, &luaHttpPostAsync);
CV_SCRIPT_FUNCTION(WebRequests, HttpSignedGetAsync, &luaHttpGetAsync);
CV_SCRIPT_FUNCTION(WebRequests, HttpSignedPostAsync, &luaHttpPostAsync);
CV_SCRIPT_FUNCTION(WebRequests, HttpGetLastError, &luaHttpGetLastError);
CV_SCRIPT_FUNCTION(WebRequests, HttpToJson, &luaHttpToJson);
CV_SCRIPT_FUNCTION(WebRequests, HttpParseJson, &luaHttpParseJson);
