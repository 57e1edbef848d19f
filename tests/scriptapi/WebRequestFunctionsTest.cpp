// The HTTP script functions against the loopback server: a waiting thread resumes with the body, the
// Signed twins send the same request, asynchronous callbacks run in order on a later frame, a killed
// waiting thread's handler lives until its job ends, and failures read through HttpGetLastError.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "foundation/ThreadPool.h"
#include "net/HttpLayer.h"
#include "script/ScriptObjectRegistry.h"
#include "app/platform/Platform.h"
#include "tests/net/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

using ::testing::ElementsAre;

namespace {

constexpr int kMaxFrames = 500;

class WebRequestFunctions : public cvtest::ScriptApiTest {
protected:
    WebRequestFunctions() {
        CreateDefaultThreadPool();
        HttpInitialize();
    }
    ~WebRequestFunctions() override { ThreadPool::DestroyDefault(); }

    // Frames, a little apart, until the condition holds (false when it never did).
    template <class Condition> bool RunFramesUntil(Condition condition) {
        for (int i = 0; i < kMaxFrames; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            RunFrames(1);
        }
        return condition();
    }
    void Global(const char* name, const std::string& value) {
        Eval(std::string(name) + " = '" + value + "'");
    }

    cvtest::NoProxyScope mNoProxy;
    cvtest::LoopbackHttpServer mServer;
};

size_t AbandonedHandlers() {
    return GetScriptObjectRegistry().mAbandonedHandlers.size();
}

} // namespace

// The thread sleeps until the request ends and resumes with the body, "%" and all; the Signed twin sends
// the same request; a failed POST resumes with "" and the error body.
TEST_F(WebRequestFunctions, WaitingThreadResumesWithBody) {
    mServer.Respond("/status", cvtest::ScriptedResponse{200, {}, "50% done"});
    mServer.Respond("/fail", cvtest::ScriptedResponse{500, {}, "no luck"});
    Global("status", mServer.Url("/status"));
    Global("fail", mServer.Url("/fail"));
    ASSERT_TRUE(RunInThread("Log(HttpGetAndWait(status)) Log(HttpSignedGetAndWait(status, 9))"
                            " Log('[' .. HttpPostAndWait(fail, 'x=1') .. ']') Log(HttpGetLastError())"));
    EXPECT_TRUE(Log().empty());
    ASSERT_TRUE(RunFramesUntil([] { return Log().size() == 4; }));
    EXPECT_EQ(Log()[0].substr(0, 9), "50% done@");
    EXPECT_EQ(Log()[1].substr(0, 9), "50% done@");
    EXPECT_EQ(Log()[2].substr(0, 3), "[]@");
    EXPECT_EQ(Log()[3].substr(0, 8), "no luck@");
    EXPECT_NE(Log()[0], "50% done@0");
    const std::vector<cvtest::RecordedRequest> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].mHeaderLines, requests[1].mHeaderLines);
    EXPECT_EQ(requests[0].mTarget, requests[1].mTarget);
    EXPECT_EQ(requests[2].mMethod, "POST");
    EXPECT_EQ(requests[2].mBody, "x=1");
    // A later successful request empties the error.
    ASSERT_TRUE(RunInThread("HttpGetAndWait(status) Log('<' .. HttpGetLastError() .. '>')"));
    ASSERT_TRUE(RunFramesUntil([] { return Log().size() == 5; }));
    EXPECT_EQ(Log()[4].substr(0, 3), "<>@");
}

// Outside a script thread a waiting function does not wait: nil, and the misuse is reported.
TEST_F(WebRequestFunctions, WaitingOutsideThread) {
    Global("status", mServer.Url("/status"));
    TakeReports("ScriptError");
    EXPECT_EQ(Eval("return HttpGetAndWait(status)"), "nil");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(mServer.Requests().size(), 0u);
}

// Two asynchronous requests call their functions in the order queued, on a later frame, each once; one
// without a function still runs.
TEST_F(WebRequestFunctions, AsyncCallbacksInOrder) {
    mServer.Respond("/a", cvtest::ScriptedResponse{200, {}, "first"});
    mServer.Respond("/b", [](const cvtest::RecordedRequest& r) {
        return cvtest::ScriptedResponse{200, {}, "second:" + r.mBody};
    });
    Global("a", mServer.Url("/a"));
    Global("b", mServer.Url("/b"));
    Eval("function OnA(text) Log('A ' .. text) end function OnB(text) Log('B ' .. text) end");
    Eval("HttpGetAsync(a) HttpGetAsync(a, 'OnA') HttpGetAsync(b, 'OnB') HttpSignedPostAsync(b, 'OnB', 3, "
         "'p=2')");
    EXPECT_TRUE(Log().empty());
    ASSERT_TRUE(RunFramesUntil([] { return Log().size() == 3; }));
    EXPECT_EQ(Log()[0].substr(0, 8), "A first@");
    EXPECT_EQ(Log()[1].substr(0, 10), "B second:@");
    EXPECT_EQ(Log()[2].substr(0, 13), "B second:p=2@");
    EXPECT_NE(Log()[0], "A first@0");
    RunFrames(3);
    EXPECT_EQ(Log().size(), 3u);
    EXPECT_EQ(mServer.Requests().size(), 4u);
}

// A thread killed while it waits lets go of its handler, which stays until its job has ended and is
// then freed at a poll; the thread never resumes.
TEST_F(WebRequestFunctions, KilledWaiterFreesHandlerAfterJob) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    mServer.Respond("/slow", [released](const cvtest::RecordedRequest&) {
        released.wait();
        return cvtest::ScriptedResponse{200, {}, "late"};
    });
    Global("slow", mServer.Url("/slow"));
    const size_t before = AbandonedHandlers();
    Eval("t = ThreadStart(function() HttpGetAndWait(slow) Log('woke') end)");
    ASSERT_TRUE(RunFramesUntil([this] { return mServer.Requests().size() == 1; }));
    Eval("ThreadKill(t)");
    RunFrames(2);
    EXPECT_EQ(AbandonedHandlers(), before + 1);
    release.set_value();
    ASSERT_TRUE(RunFramesUntil([before] { return AbandonedHandlers() == before; }));
    RunFrames(2);
    EXPECT_TRUE(Log().empty());
}

// A request queued while the login that hands out an authorization is still on its way sends that
// authorization once it runs, as every later request does.
TEST_F(WebRequestFunctions, QueuedRequestTakesTheAuthorizationHandedOutBeforeIt) {
    const cvtest::TestTlsIdentity identity = cvtest::TestTlsIdentity::Make();
    cvtest::TempDir dir;
    cvtest::LoopbackHttpServer tls(&identity);
    const Platform::HttpSettings saved = Platform::GetHttpSettings();
    Platform::HttpSettings settings = saved;
    settings.mServiceHosts = String("127.0.0.1");
    settings.mExtraCaFile = String(dir.WriteFile("ca.pem", identity.mCertificatePem));
    Platform::SetHttpSettings(settings);
    HttpSetStoredAuthorization(String());
    tls.Respond("/login", cvtest::ScriptedResponse{200, {"CVG_Authorization: token-42"}, "welcome"});
    tls.Respond("/next", cvtest::ScriptedResponse{200, {}, "next"});
    Global("login", tls.Url("/login"));
    Global("next", tls.Url("/next"));
    Eval("function OnNext(text) Log('next ' .. text) end");
    Eval("HttpPostAsync(login) HttpGetAsync(next, 'OnNext')");
    const bool answered = RunFramesUntil([] { return !Log().empty(); });
    HttpSetStoredAuthorization(String());
    Platform::SetHttpSettings(saved);
    ASSERT_TRUE(answered);
    const std::vector<cvtest::RecordedRequest> requests = tls.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].mTarget, "/login");
    EXPECT_THAT(requests[0].Header("Authorization"), ::testing::StartsWith("CVG "));
    EXPECT_EQ(requests[1].mTarget, "/next");
    EXPECT_EQ(requests[1].Header("Authorization"), "token-42");
}

// Without a thread pool no request can run: as for any failed request, the waiting thread resumes with ""
// and the asynchronous function is called with "" on a later frame, and HttpGetLastError tells why
// instead of keeping the text of an earlier request.
TEST_F(WebRequestFunctions, RequestsWithoutAPoolFailAsAFailedRequestDoes) {
    ThreadPool::DestroyDefault();
    HttpSetLastError("no luck");
    Global("status", mServer.Url("/status"));
    Eval("function OnDone(text) Log('done [' .. text .. '] ' .. HttpGetLastError()) end");
    Eval("HttpGetAsync(status, 'OnDone')");
    const String asyncError = HttpLastError();
    EXPECT_NE(asyncError, "no luck");
    EXPECT_NE(asyncError, "");
    RunFrames(2);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].substr(0, 8), "done [] ");
    Log().clear();
    HttpSetLastError("no luck");
    ASSERT_TRUE(RunInThread("Log('[' .. HttpGetAndWait(status) .. '] ' .. HttpGetLastError())"));
    RunFrames(2);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].substr(0, 3), "[] ");
    EXPECT_EQ(Log()[0].find("no luck"), std::string::npos);
    EXPECT_GT(Log()[0].size(), 4u) << "the error is told";
    EXPECT_EQ(mServer.Requests().size(), 0u);
}
