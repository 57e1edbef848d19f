// What the object cache uses of the layers above it: the defaults, until those layers take over.
#include "object/CacheServices.h"

#include <atomic>

namespace {
// The renderer may create and release resources off the main thread.
std::atomic<int64_t> gGraphicsMemoryInUse{0};
// Null until a release is installed; ReleasePooledRenderTargets tests it on each call, so passing
// null uninstalls it.
PooledRenderTargetRelease gPooledRenderTargetRelease = nullptr;
bool gRenderDeviceReady = false;
uint32_t gRenderPassCounter = 0;
int32_t gRenderDelayCount = 0;
bool gScriptThreadCalls = true;
ScriptHostCalls gScriptHostCalls;
PreferenceCalls gPreferenceCalls;
} // namespace

int64_t GetGraphicsMemoryInUse() {
    return gGraphicsMemoryInUse.load(std::memory_order_relaxed);
}
// Adds a signed change: +4096 followed by -4096 brings the total back to where it was. Nothing
// clamps the sum, so every raise needs a matching lowering. Relaxed order keeps the sum exact
// across threads but orders no other memory.
void ModifyGraphicsMemoryInUse(int64_t deltaBytes) {
    gGraphicsMemoryInUse.fetch_add(deltaBytes, std::memory_order_relaxed);
}

void SetPooledRenderTargetRelease(PooledRenderTargetRelease release) {
    gPooledRenderTargetRelease = release;
}
void ReleasePooledRenderTargets(int32_t minFramesUnused) {
    if (gPooledRenderTargetRelease)
        gPooledRenderTargetRelease(minFramesUnused);
}

bool IsRenderDeviceReady() {
    return gRenderDeviceReady;
}
void SetRenderDeviceReady(bool ready) {
    gRenderDeviceReady = ready;
}

uint32_t GetRenderPassCounter() {
    return gRenderPassCounter;
}
// Unsigned, so it wraps from 4294967295 to 0: compare stamps for equality, not for order.
void AdvanceRenderPassCounter() {
    ++gRenderPassCounter;
}

int32_t GetRenderDelayCount() {
    return gRenderDelayCount;
}
void SetRenderDelayCount(int32_t frames) {
    gRenderDelayCount = frames;
}

bool GetScriptThreadCalls() {
    return gScriptThreadCalls;
}
void SetScriptThreadCalls(bool on) {
    gScriptThreadCalls = on;
}

// Copies the whole table, so a member left null in the argument replaces a call installed earlier.
// References from GetScriptHostCalls see the new members at once.
void SetScriptHostCalls(const ScriptHostCalls& calls) {
    gScriptHostCalls = calls;
}
const ScriptHostCalls& GetScriptHostCalls() {
    return gScriptHostCalls;
}

void SetPreferenceCalls(const PreferenceCalls& calls) {
    gPreferenceCalls = calls;
}
const PreferenceCalls& GetPreferenceCalls() {
    return gPreferenceCalls;
}
