// What the object cache uses of the layers above it (renderer, scene, script host, engine object):
// counters and flags those layers raise, and calls they install. Each has a default here that tests
// drive; the owning layer takes it over when it starts.
#pragma once
#include <cstdint>

class HandleObjectInfo;
class String;

// Graphics memory in use, in bytes: the renderer raises it when it creates a device resource and lowers
// it when it releases one. The cache adds it to the heap's bytes when it measures used memory.
int64_t GetGraphicsMemoryInUse();
void ModifyGraphicsMemoryInUse(int64_t deltaBytes);

// Frees every pooled render target not in use whose last use lies at least `minFramesUnused` frames
// back. Nothing happens until the renderer installs its pool's release (null uninstalls).
using PooledRenderTargetRelease = void (*)(int32_t minFramesUnused);
void SetPooledRenderTargetRelease(PooledRenderTargetRelease release);
void ReleasePooledRenderTargets(int32_t minFramesUnused);

// Cleared when the renderer starts creating its device and set when the device exists; false until
// then. The cache's loading heartbeat does nothing while it is clear.
bool IsRenderDeviceReady();
void SetRenderDeviceReady(bool ready);

// The render-pass counter: raised before each rendered frame (and by the scene when a new scene's
// resource is present, and by the cache at shutdown). A record stamped with the current value is in
// use by the frame being drawn. The frame counter it goes with is foundation's GetFrameCounter.
uint32_t GetRenderPassCounter();
void AdvanceRenderPassCounter();

// Frames not to render: the script function "RenderDelay" raises it, the cache raises it to at least 4
// while a loading call is set or has run, and the frame step counts it down.
int32_t GetRenderDelayCount();
void SetRenderDelayCount(int32_t frames);

// The script host's thread-call switch, on from start-up: while on, script functions called from the
// engine run as script threads that may yield; the cache turns it off around its loading call.
bool GetScriptThreadCalls();
void SetScriptThreadCalls(bool on);

// The script host's calls: a full garbage collection before the cache unloads resources, running a
// script text (its results dropped), and the word that a property value is about to go (its key removed,
// its set destroyed, another type put in its place), so that a script object standing for it lets go of
// it before its memory is freed. Null members do nothing.
struct ScriptHostCalls {
    void (*mCollectGarbage)() = nullptr;
    void (*mRunString)(const String& text) = nullptr;
    void (*mValueReleased)(void* value) = nullptr;
};
void SetScriptHostCalls(const ScriptHostCalls& calls);
const ScriptHostCalls& GetScriptHostCalls();

// The engine object's preferences: the record of "prefs.prop" and the writer of every preference file.
// Saving that record through the cache writes the preferences instead. Null members: no such record.
struct PreferenceCalls {
    HandleObjectInfo* (*mGetPrefsRecord)() = nullptr;
    bool (*mSavePreferences)(bool force) = nullptr;
};
void SetPreferenceCalls(const PreferenceCalls& calls);
const PreferenceCalls& GetPreferenceCalls();
