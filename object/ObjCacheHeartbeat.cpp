// The object cache's loading heartbeat: load bursts measured on the cache's clock, the loading callbacks,
// and the script text that keeps a loading screen alive during long loads.
#include <algorithm>

#include "foundation/FrameTiming.h"
#include "foundation/ScratchBuffer.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"

void ObjCacheManager::Restart(Stopwatch& watch) const {
    if (mClock)
        watch.mSeconds = mClock();
    else
        watch.mTicks = Timer::Get().ReadTicks();
}

double ObjCacheManager::SecondsSince(const Stopwatch& watch) const {
    return mClock ? mClock() - watch.mSeconds : Timer::Get().SecondsSince(watch.mTicks);
}

void ObjCacheManager::LoadHeartbeat(bool force) {
    if (!IsRenderDeviceReady())
        return;
    const int32_t frame = FrameClock::Get().GetFrameNumber();
    if (!mbHeartbeatStarted) {
        Restart(mLastHeartbeat);
        Restart(mBurstStart);
        mHeartbeatFrame = frame;
        mbHeartbeatStarted = true;
    }
    // A pause between heartbeats of different frames ends a burst of loading.
    if (frame != mHeartbeatFrame && SecondsSince(mLastHeartbeat) > kBurstGapSeconds) {
        mbBusy = false;
        Restart(mBurstStart);
    }
    if (force)
        mbBusy = true;
    mHeartbeatFrame = frame;
    Restart(mLastHeartbeat);
    if (!mbBusy && SecondsSince(mBurstStart) < kBurstQuietSeconds)
        return;
    const int zero = 0;
    mLoadingCallbacks.Call(&zero);
    if (!mLoadingCall.empty() && !FastTempBuffer::IsLocked())
        RunLoadingCall();
}

void ObjCacheManager::SetLoadingCall(const String& text) {
    Restart(mLoadingCallClock);
    // Clearing a running loading call waits for the next rendered frame (CommitLoadingCall).
    if (!mLoadingCall.empty() && text.empty()) {
        mPendingLoadingCall = text;
        mbLoadingCallPending = true;
        return;
    }
    if (mbLoadingCallPending)
        mPendingLoadingCall = text;
    else
        mLoadingCall = text;
    SetRenderDelayCount(std::max(GetRenderDelayCount(), kLoadingCallRenderDelay));
}

void ObjCacheManager::CommitLoadingCall() {
    if (!mbLoadingCallPending)
        return;
    mLoadingCall = mPendingLoadingCall;
    mbLoadingCallPending = false;
}

void ObjCacheManager::ClearLoadingCall() {
    mLoadingCall.clear();
    mPendingLoadingCall.clear();
    mbLoadingCallPending = false;
}

void ObjCacheManager::RunLoadingCall() {
    if (mbRunningLoadingCall || SecondsSince(mLoadingCallClock) <= kLoadingCallSeconds)
        return;
    mbRunningLoadingCall = true;
    // The loading screen's script must run to its end now: no script threads, and no frame held back.
    const bool threadCalls = GetScriptThreadCalls();
    SetScriptThreadCalls(false);
    const int32_t savedDelay = GetRenderDelayCount();
    SetRenderDelayCount(0);
    // The script may set a new loading call while it runs.
    if (const auto run = GetScriptHostCalls().mRunString)
        run(String(mLoadingCall));
    SetScriptThreadCalls(threadCalls);
    Restart(mLoadingCallClock);
    SetRenderDelayCount(std::max({kLoadingCallRenderDelay, savedDelay, GetRenderDelayCount()}));
    mbRunningLoadingCall = false;
}
