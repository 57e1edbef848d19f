// The shared state of a recording backend and the building of log records.
#include "platform/graphics/recording/RecordingCore.h"

#include <cstring>

namespace platform {

// Sums the live counts, numbers windows and assembles log records. A recorder collects a call's
// arguments in the order they are added, and Append completes the record with result and returned
// id before handing it to the core's log.
int32_t RecordingLiveCounts::GetTotal() const {
    int32_t total = mDeclarations + mShaders + mDevices + mSystems + mHeldSwapChainSurfaces;
    for (int32_t n : mPool)
        total += n;
    return total;
}

uint32_t RecordingCore::GetWindowId(void* window) {
    if (!window)
        return 0;
    // The id is the position plus one, which keeps 0 free for null: the second distinct window
    // gets 2 and keeps it.
    for (size_t i = 0; i < mWindows.size(); ++i)
        if (mWindows[i] == window)
            return uint32_t(i + 1);
    mWindows.push_back(window);
    return uint32_t(mWindows.size());
}

// The logging switch is copied here, so changing the option during a call cannot leave a
// half-built record.
CallRecorder::CallRecorder(RecordingCore& core, GraphicsCall call, uint32_t target)
    : mCore(core), mbLogging(core.mOptions.mbLogging) {
    mRecord.mCall = call;
    mRecord.mTarget = target;
}

void CallRecorder::AddLogged(CallArg::Kind kind, uint32_t value) {
    mRecord.mArgs.push_back(CallArg{kind, value, {}});
}

CallRecorder& CallRecorder::Float(float v) {
    // The bit pattern is stored without rounding: 1.0f becomes 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Add(CallArg::eFloat, bits);
}

CallRecorder& CallRecorder::Window(void* window) {
    // Numbered even while logging is off, so that numbers do not depend on the switch.
    return Add(CallArg::eWindow, mCore.GetWindowId(window));
}

void CallRecorder::AddBytes(const void* data, size_t size) {
    mRecord.mArgs.push_back(CallArg{
        CallArg::eBytes, 0, data ? std::string(static_cast<const char*>(data), size) : std::string()});
}

void CallRecorder::AddText(const char16_t* text) {
    CallArg arg{CallArg::eText, 0, {}};
    for (const char16_t* p = text; p && *p; ++p) {
        // Low byte first whatever the host's byte order, so 'A' is stored as 41 00. The terminator
        // is not stored.
        arg.mBytes += char(uint16_t(*p) & 0xFF);
        arg.mBytes += char(uint16_t(*p) >> 8);
    }
    mRecord.mArgs.push_back(std::move(arg));
}

CallRecorder& CallRecorder::PresentParameters(const GraphicsPresentParameters& p) {
    return Unsigned(p.BackBufferWidth)
        .Unsigned(p.BackBufferHeight)
        .Format(p.BackBufferFormat)
        .Unsigned(p.BackBufferCount)
        .Unsigned(p.MultiSampleType)
        .Unsigned(p.MultiSampleQuality)
        .Unsigned(p.SwapEffect)
        .Window(p.hDeviceWindow)
        .Bool(p.Windowed)
        .Bool(p.EnableAutoDepthStencil)
        .Format(p.AutoDepthStencilFormat)
        .Hex(p.Flags)
        .Unsigned(p.FullScreen_RefreshRateInHz)
        .Hex(p.PresentationInterval);
}

void CallRecorder::Append(GraphicsResult result, uint32_t returned) {
    mRecord.mResult = result;
    mRecord.mReturned = returned;
    // The record is moved out, so a recorder can finish only one call.
    mCore.mLog.Append(std::move(mRecord));
}

} // namespace platform
