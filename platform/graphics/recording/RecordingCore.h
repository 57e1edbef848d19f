// What a recording backend's system, devices and objects share: the profile and options, the call
// log and the failure script, object numbering, the counts of live objects, the scheduled device loss;
// and CallRecorder, which builds one call's log record while the call runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsStructs.h"
#include "platform/graphics/recording/CallLog.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/FailureScript.h"

namespace platform {

class RecordingDevice;

struct RecordingOptions {
    // Direct3D 9's rules where its runtime fails a call or the renderer relies on them: a reset is
    // refused while D3DPOOL_DEFAULT objects live; setting render target 0 resets the viewport; draws,
    // clears, locks, copies and bindings are checked (see RecordingDevice.h).
    bool mbStrict = true;
    bool mbLogging = true;
};

// Objects alive now. Pools count textures, standalone surfaces and buffers; swap-chain surfaces (the
// back buffer and the automatic depth surface) count only while someone holds a reference to them.
struct RecordingLiveCounts {
    int32_t mPool[kGraphicsPoolCount] = {};
    int32_t mDeclarations = 0;
    int32_t mShaders = 0;
    int32_t mDevices = 0;
    int32_t mSystems = 0;
    int32_t mHeldSwapChainSurfaces = 0;

    int32_t GetTotal() const;
};

class RecordingCore {
public:
    RecordingCore(const CapsProfile& profile, const RecordingOptions& options)
        : mProfile(profile), mOptions(options) {}

    uint32_t NewId() { return mNextId++; }
    // Windows are numbered in the order they are first seen (null is 0).
    uint32_t GetWindowId(void* window);

    CapsProfile mProfile;
    RecordingOptions mOptions;
    CallLog mLog;
    FailureScript mFailures;
    RecordingLiveCounts mLive;
    std::vector<RecordingDevice*> mDevices; // devices that exist, oldest first
    // Loss scheduled at a later Present: presents still to go (0: none), and how many
    // TestCooperativeLevel calls then answer D3DERR_DEVICELOST.
    uint32_t mPresentsUntilLoss = 0;
    uint32_t mScheduledLostTests = 0;

private:
    uint32_t mNextId = 1;
    std::vector<void*> mWindows;
};

// Builds the record of one call: the call's arguments are added in order, Done appends the record
// with the result. Nothing is built while logging is off.
class CallRecorder {
public:
    CallRecorder(RecordingCore& core, GraphicsCall call, uint32_t target);
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    CallRecorder& Unsigned(uint32_t v) { return Add(CallArg::eUnsigned, v); }
    CallRecorder& Signed(int32_t v) { return Add(CallArg::eSigned, uint32_t(v)); }
    CallRecorder& Hex(uint32_t v) { return Add(CallArg::eHex, v); }
    CallRecorder& Float(float v);
    CallRecorder& Format(uint32_t format) { return Add(CallArg::eFormat, format); }
    CallRecorder& Bool(bool v) { return Add(CallArg::eBool, v ? 1 : 0); }
    CallRecorder& Object(uint32_t id) { return Add(CallArg::eObject, id); }
    CallRecorder& Window(void* window);
    CallRecorder& Bytes(const void* data, size_t size) {
        if (mbLogging)
            AddBytes(data, size);
        return *this;
    }
    CallRecorder& Text(const char16_t* text) {
        if (mbLogging)
            AddText(text);
        return *this;
    }
    // The fourteen members in declaration order.
    CallRecorder& PresentParameters(const GraphicsPresentParameters& p);

    // True, with the result, when the failure script makes this call fail. Inline, as the two steps
    // below: every call of a device asks, and almost every run scripts and logs nothing.
    bool TakeScriptedFailure(GraphicsResult& result) {
        return !mCore.mFailures.IsEmpty() && mCore.mFailures.Take(mRecord.mCall, result);
    }
    // Appends the record; returns the result.
    GraphicsResult Done(GraphicsResult result, uint32_t returned = 0) {
        if (mbLogging)
            Append(result, returned);
        return result;
    }

private:
    CallRecorder& Add(CallArg::Kind kind, uint32_t value) {
        if (mbLogging)
            AddLogged(kind, value);
        return *this;
    }
    void AddLogged(CallArg::Kind kind, uint32_t value);
    void AddBytes(const void* data, size_t size);
    void AddText(const char16_t* text);
    void Append(GraphicsResult result, uint32_t returned);

    RecordingCore& mCore;
    CallRecord mRecord;
    bool mbLogging;
};

} // namespace platform
