// The recording backend's front: systems, the installed backend, what tests look at and script.
#include "platform/graphics/recording/RecordingBackend.h"

#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "platform/graphics/recording/RecordingSystem.h"

namespace platform {
namespace {

// Routes the creation of graphics systems to one backend and gives tests a handle on what those
// systems do. Install stores the backend in a single global pointer and registers a plain function
// that forwards to it. The accessors hand out the core that is also passed to new systems, so a
// change made through them is seen by calls that consult the core later.
RecordingBackend* gpInstalled = nullptr;

GraphicsSystem* CreateFromInstalled(uint32_t sdkVersion) {
    return gpInstalled ? gpInstalled->CreateSystem(sdkVersion) : nullptr;
}

} // namespace

RecordingBackend::RecordingBackend(const CapsProfile& profile, const RecordingOptions& options)
    : mpCore(std::make_shared<RecordingCore>(profile, options)) {}

RecordingBackend::~RecordingBackend() {
    // Only the backend installed last clears the factory; one replaced by a later Install must
    // leave its successor registered.
    if (gpInstalled == this) {
        gpInstalled = nullptr;
        SetGraphicsSystemFactory(nullptr);
    }
}

GraphicsSystem* RecordingBackend::CreateSystem(uint32_t sdkVersion) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateSystem, 0);
    rec.Unsigned(sdkVersion);
    // The script is asked before the version check, so a call with a wrong version still uses up a
    // rule's skip or count.
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure)) {
        rec.Done(failure);
        return nullptr;
    }
    if (sdkVersion != kGraphicsSdkVersion) {
        rec.Done(D3DERR_NOTAVAILABLE);
        return nullptr;
    }
    RecordingSystem* const system = new RecordingSystem(mpCore);
    rec.Done(D3D_OK, system->GetId());
    return system;
}

void RecordingBackend::Install() {
    gpInstalled = this;
    SetGraphicsSystemFactory(&CreateFromInstalled);
}

CapsProfile& RecordingBackend::GetProfile() {
    return mpCore->mProfile;
}

RecordingOptions& RecordingBackend::GetOptions() {
    return mpCore->mOptions;
}

CallLog& RecordingBackend::GetLog() {
    return mpCore->mLog;
}

FailureScript& RecordingBackend::GetFailures() {
    return mpCore->mFailures;
}

RecordingLiveCounts RecordingBackend::GetLiveCounts() const {
    return mpCore->mLive;
}

RecordingDevice* RecordingBackend::GetLastDevice() const {
    return mpCore->mDevices.empty() ? nullptr : mpCore->mDevices.back();
}

void RecordingBackend::LoseDevices(uint32_t lostTestCalls) {
    for (RecordingDevice* device : mpCore->mDevices)
        device->Lose(lostTestCalls);
}

void RecordingBackend::LoseDeviceAtPresent(uint32_t nthPresent, uint32_t lostTestCalls) {
    // Replaces any loss scheduled earlier; 0 cancels it, because Present counts down only from a
    // positive value.
    mpCore->mPresentsUntilLoss = nthPresent;
    mpCore->mScheduledLostTests = lostTestCalls;
}

} // namespace platform
