// The loading heartbeat on a hand-moved clock: bursts of loading, the loading callbacks, and the loading
// call with its rate limit, render delay and thread-call switch.
#include <gtest/gtest.h>

#include "foundation/Callbacks.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;

namespace {

int gBeats = 0;
void CountBeat(int value) {
    EXPECT_EQ(value, 0);
    ++gBeats;
}

struct ScriptRun {
    String mText;
    bool mThreadCalls = true;
    int32_t mRenderDelay = -1;
};
std::vector<ScriptRun> gRuns;
int32_t gDelaySetByScript = 0;
void RunScript(const String& text) {
    gRuns.push_back({text, GetScriptThreadCalls(), GetRenderDelayCount()});
    SetRenderDelayCount(gDelaySetByScript);
}

// A world whose renderer is ready, with a counting loading callback and a recording script host.
struct HeartbeatWorld : CacheWorld {
    HeartbeatWorld() {
        SetRenderDeviceReady(true);
        mCache.GetLoadingCallbacks().Add(NewCallback(&CountBeat));
        SetScriptHostCalls({nullptr, &RunScript});
        SetRenderDelayCount(0);
        SetScriptThreadCalls(true);
        gBeats = 0;
        gRuns.clear();
        gDelaySetByScript = 0;
    }
    ~HeartbeatWorld() {
        SetRenderDeviceReady(false);
        SetScriptHostCalls({});
        SetRenderDelayCount(0);
    }
    void NextFrame() { FrameClock::Get().UpdateFrameTime(); }
};

} // namespace

// Nothing happens until the render device exists.
TEST(ObjCacheHeartbeat, WaitsForTheRenderDevice) {
    HeartbeatWorld w;
    SetRenderDeviceReady(false);
    w.mCache.LoadHeartbeat(true);
    cvtest::gCacheNow = 10.0;
    w.mCache.LoadHeartbeat(true);
    EXPECT_EQ(gBeats, 0);
}

// A burst of loading calls the callbacks once it has lasted 3 seconds, or at once when forced; a pause
// of more than 0.5 s before a heartbeat of a new frame starts a new burst.
TEST(ObjCacheHeartbeat, Bursts) {
    HeartbeatWorld w;
    struct Step {
        double time;
        bool newFrame;
        bool force;
        int beats; // total after the step
    };
    const Step steps[] = {
        {0.0, false, false, 0},                         // the first heartbeat starts the clocks
        {1.0, false, false, 0}, {3.1, false, false, 1}, // the burst has lasted 3 s
        {3.2, true, false, 2},                          // a short gap continues the burst
        {4.0, true, false, 2},                          // a long gap in a new frame: new burst
        {4.1, false, true, 3},  {4.2, false, false, 4}, // forced: busy until the next burst
        {4.9, false, false, 5},                         // a long gap in the same frame goes on
        {5.5, true, false, 5},
    };
    for (const Step& s : steps) {
        cvtest::gCacheNow = s.time;
        if (s.newFrame)
            w.NextFrame();
        w.mCache.LoadHeartbeat(s.force);
        EXPECT_EQ(gBeats, s.beats) << s.time;
    }
}

// Loading through a stream beats the heart: the default serialiser calls it; without a cache nothing
// is called.
TEST(ObjCacheHeartbeat, StreamsBeatTheHeart) {
    HeartbeatWorld w;
    ASSERT_TRUE(w.WriteResource("beat.tres", 1));
    w.mCache.LoadHeartbeat(true);
    const int before = gBeats;
    Handle<cvtest::TestResource> h(String("beat.tres"));
    ASSERT_NE(h.GetObject(), nullptr);
    EXPECT_GE(gBeats, before + 2); // before the load and from the serialiser
    h.Clear();
    w.mCache.Shutdown();
    const int after = gBeats;
    ASSERT_TRUE(w.WriteResource("beat2.tres", 1));
    EXPECT_EQ(gBeats, after);
}

// The loading call runs from a busy heartbeat at most once per 0.15 s, as a plain call (thread calls
// off, restored after) with rendering released meanwhile; afterwards rendering waits at least 4 frames,
// or longer when the delay before or the script asked for more. A locked scratch buffer defers it.
TEST(ObjCacheHeartbeat, LoadingCall) {
    HeartbeatWorld w;
    w.mCache.SetLoadingCall("ShowLoading()");
    EXPECT_EQ(w.mCache.GetLoadingCall(), "ShowLoading()");
    EXPECT_EQ(GetRenderDelayCount(), 4);

    cvtest::gCacheNow = 0.1;
    w.mCache.LoadHeartbeat(true);
    EXPECT_TRUE(gRuns.empty()); // 0.15 s have not passed since it was set

    cvtest::gCacheNow = 0.2;
    SetRenderDelayCount(7);
    w.mCache.LoadHeartbeat(false);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].mText, "ShowLoading()");
    EXPECT_FALSE(gRuns[0].mThreadCalls);
    EXPECT_EQ(gRuns[0].mRenderDelay, 0);
    EXPECT_TRUE(GetScriptThreadCalls());
    EXPECT_EQ(GetRenderDelayCount(), 7);

    cvtest::gCacheNow = 0.3;
    w.mCache.LoadHeartbeat(false);
    EXPECT_EQ(gRuns.size(), 1u);

    cvtest::gCacheNow = 0.4;
    SetRenderDelayCount(0);
    gDelaySetByScript = 9;
    w.mCache.LoadHeartbeat(false);
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_EQ(GetRenderDelayCount(), 9);

    cvtest::gCacheNow = 1.0;
    RecordMainThread();
    ASSERT_NE(FastTempBuffer::Lock(), nullptr);
    w.mCache.LoadHeartbeat(false);
    FastTempBuffer::Unlock();
    EXPECT_EQ(gRuns.size(), 2u);
    w.mCache.LoadHeartbeat(false);
    EXPECT_EQ(gRuns.size(), 3u);
}

// Clearing a set loading call takes effect at the next rendered frame; a text set meanwhile replaces
// the pending one; ClearLoadingCall empties both at once.
TEST(ObjCacheHeartbeat, ClearingWaitsForTheNextFrame) {
    HeartbeatWorld w;
    w.mCache.SetLoadingCall("A()");
    w.mCache.SetLoadingCall("");
    EXPECT_EQ(w.mCache.GetLoadingCall(), "A()");
    w.mCache.CommitLoadingCall();
    EXPECT_EQ(w.mCache.GetLoadingCall(), "");

    w.mCache.SetLoadingCall("B()");
    w.mCache.SetLoadingCall("");
    w.mCache.SetLoadingCall("C()");
    EXPECT_EQ(w.mCache.GetLoadingCall(), "B()");
    w.mCache.CommitLoadingCall();
    EXPECT_EQ(w.mCache.GetLoadingCall(), "C()");
    w.mCache.CommitLoadingCall(); // nothing pending
    EXPECT_EQ(w.mCache.GetLoadingCall(), "C()");

    w.mCache.SetLoadingCall("");
    w.mCache.ClearLoadingCall();
    EXPECT_EQ(w.mCache.GetLoadingCall(), "");
    w.mCache.CommitLoadingCall();
    EXPECT_EQ(w.mCache.GetLoadingCall(), "");
}
