// The recording backend: graphics without hardware, the renderer's test oracle and the engine's
// headless device. It logs every call with its arguments (CallLog.h), keeps the contents of every
// surface and buffer, counts live objects per pool, answers from a caps profile (CapsProfile.h), fails
// calls on a script (FailureScript.h) and loses its devices on request; in strict mode it refuses what
// Direct3D 9 refuses (RecordingDevice.h).
//
//   RecordingBackend backend(MakeCapsProfile(CapsProfileKind::eShaderModel2Minimum));
//   backend.Install();                      // CreateGraphicsSystem now makes its systems
//   backend.GetFailures().FailCreation(2, 1, E_OUTOFMEMORY);   // the 3rd creation runs out of memory
//   backend.LoseDeviceAtPresent(5);          // the 5th Present reports the device lost
//   ... run the renderer ...
//   backend.GetLog().Filter(GraphicsCall::Reset), backend.GetLiveCounts().mPool[D3DPOOL_DEFAULT]
//
// The backend may go before the objects it made; they keep what they share with it.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/graphics/recording/CallLog.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/FailureScript.h"
#include "platform/graphics/recording/RecordingCore.h"

namespace platform {

class GraphicsSystem;
class RecordingDevice;

class RecordingBackend {
public:
    explicit RecordingBackend(const CapsProfile& profile, const RecordingOptions& options = {});
    ~RecordingBackend();
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    // A new system (logged as "CreateSystem"); null for another interface version than
    // kGraphicsSdkVersion or when the failure script fails the call.
    GraphicsSystem* CreateSystem(uint32_t sdkVersion);
    // Makes this backend the one CreateGraphicsSystem uses, until it is destroyed.
    void Install();

    // Changes reach the calls made afterwards (a device keeps the caps it was made with).
    CapsProfile& GetProfile();
    RecordingOptions& GetOptions();
    CallLog& GetLog();
    FailureScript& GetFailures();
    RecordingLiveCounts GetLiveCounts() const;

    // The newest device that still exists, or null.
    RecordingDevice* GetLastDevice() const;
    // Every device is lost now; see RecordingDevice::Lose.
    void LoseDevices(uint32_t lostTestCalls);
    // The nth Present from now (counted over every device, 1 = the next) reports the device lost.
    void LoseDeviceAtPresent(uint32_t nthPresent, uint32_t lostTestCalls = 0);

private:
    std::shared_ptr<RecordingCore> mpCore;
};

} // namespace platform
