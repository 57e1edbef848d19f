// The HTTP layer's process-wide values behind one lock, and its start-up and shutdown.
#include "net/HttpLayer.h"

#include "foundation/CriticalSection.h"
#include "platform/HttpTransfer.h"

#include <atomic>

namespace {

// Keeps one instance of these values, and each accessor locks it for the length of its call, so
// texts are handed out by value. The shared handle doubles as the mark of a started layer:
// start-up and shutdown both test it, and a repeated call of either returns early. The abort flag
// stands outside the lock as an atomic.
struct HttpShared {
    CriticalSection mLock;
    platform::HttpTransferHandle* mpSharedHandle = nullptr; // owned
    bool mbSharedHandleInUse = false;
    bool mbGlobalReady = false;
    String mLastError;
    String mStoredAuthorization;
};

HttpShared& Shared() {
    static HttpShared shared;
    return shared;
}

std::atomic<bool> sbAborting{false};

} // namespace

void HttpInitialize() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    if (shared.mpSharedHandle)
        return;
    // Lowered only past the early return: a repeated HttpInitialize while the handle exists leaves
    // an abort in force.
    sbAborting.store(false);
    shared.mLastError.clear();
    // OpenSSL under libcurl locks itself; the global set-up only has to come before other threads.
    shared.mbGlobalReady = platform::HttpTransferGlobalInit();
    shared.mpSharedHandle = new platform::HttpTransferHandle;
    shared.mbSharedHandleInUse = false;
}

void HttpShutdown() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    if (!shared.mpSharedHandle)
        return;
    delete shared.mpSharedHandle;
    shared.mpSharedHandle = nullptr;
    shared.mbSharedHandleInUse = false;
    // The handle goes before the global clean-up, which runs only when the set-up reported
    // success.
    if (shared.mbGlobalReady)
        platform::HttpTransferGlobalCleanup();
    shared.mbGlobalReady = false;
}

void HttpAbortTransfers() {
    sbAborting.store(true);
}

bool HttpIsAborting() {
    return sbAborting.load();
}

String HttpLastError() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    return shared.mLastError;
}

void HttpSetLastError(const String& text) {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    shared.mLastError = text;
}

String HttpStoredAuthorization() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    return shared.mStoredAuthorization;
}

void HttpSetStoredAuthorization(const String& value) {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    shared.mStoredAuthorization = value;
}

platform::HttpTransferHandle* HttpTakeSharedHandle() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    // Test and set share one lock, so two requests made at once can't both get the handle; the
    // second gets null.
    if (!shared.mpSharedHandle || shared.mbSharedHandleInUse)
        return nullptr;
    shared.mbSharedHandleInUse = true;
    return shared.mpSharedHandle;
}

void HttpGiveBackSharedHandle() {
    HttpShared& shared = Shared();
    const CriticalSectionLock lock(&shared.mLock);
    // The layer still owns the handle, so only the flag changes; the call belongs to the request
    // that took it.
    shared.mbSharedHandleInUse = false;
}
