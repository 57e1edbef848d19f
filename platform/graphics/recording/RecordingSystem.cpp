// The recording system object.
#include "platform/graphics/recording/RecordingSystem.h"

#include "platform/graphics/recording/RecordingCore.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "platform/graphics/recording/RecordingRules.h"

#include <algorithm>

namespace platform {

// Answers questions about adapters, formats and display modes from the core's profile, and makes
// devices that share the same core. Each interface call opens a CallRecorder, hands it the
// arguments and returns through its Done, which carries the result into the record. Calls that
// answer a GraphicsResult ask for a scripted failure before judging their arguments, so a test can
// make even a valid call fail. Outputs are written only on success.
RecordingSystem::RecordingSystem(std::shared_ptr<RecordingCore> core)
    : mpCore(std::move(core)), mId(mpCore->NewId()) {
    ++mpCore->mLive.mSystems;
}

// Balances the constructor's increment, so mSystems tells how many of these objects still exist.
RecordingSystem::~RecordingSystem() {
    --mpCore->mLive.mSystems;
}

uint32_t RecordingSystem::AddRef() {
    CallRecorder rec(*mpCore, GraphicsCall::AddRef, mId);
    return uint32_t(rec.Done(int32_t(++mRefs)));
}

uint32_t RecordingSystem::Release() {
    CallRecorder rec(*mpCore, GraphicsCall::Release, mId);
    // Stays at 0 instead of wrapping to UINT32_MAX.
    if (mRefs > 0)
        --mRefs;
    // The count is recorded and kept in a local before the delete, because mRefs is gone with the
    // object.
    const uint32_t count = uint32_t(rec.Done(int32_t(mRefs)));
    if (count == 0)
        delete this;
    return count;
}

// Makes no record of its own, so the calls that use it stay single entries. The adapter is judged
// first: a bad adapter with a wrong device type answers D3DERR_INVALIDCALL, not
// D3DERR_NOTAVAILABLE.
GraphicsResult RecordingSystem::CheckAdapter(uint32_t adapter, uint32_t deviceType) const {
    if (adapter >= mpCore->mProfile.mAdapterCount)
        return D3DERR_INVALIDCALL;
    return deviceType == D3DDEVTYPE_HAL ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Returns a plain count with no room for an error code, so no scripted failure is asked for.
uint32_t RecordingSystem::GetAdapterCount() {
    CallRecorder rec(*mpCore, GraphicsCall::GetAdapterCount, mId);
    return uint32_t(rec.Done(int32_t(mpCore->mProfile.mAdapterCount)));
}

GraphicsResult RecordingSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                                     GraphicsAdapterIdentifier* identifier) {
    CallRecorder rec(*mpCore, GraphicsCall::GetAdapterIdentifier, mId);
    rec.Unsigned(adapter).Hex(flags);
    GraphicsResult failure;
    // Comes after the arguments are handed over, so a scripted failure is recorded with them, and
    // before the null check, so it wins over D3DERR_INVALIDCALL.
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!identifier || adapter >= mpCore->mProfile.mAdapterCount)
        return rec.Done(D3DERR_INVALIDCALL);
    *identifier = mpCore->mProfile.mIdentifier;
    return rec.Done(D3D_OK);
}

GraphicsResult RecordingSystem::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GraphicsCaps* caps) {
    CallRecorder rec(*mpCore, GraphicsCall::GetDeviceCaps, mId);
    rec.Unsigned(adapter).Unsigned(deviceType);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    // A null caps is settled before the adapter and device type are looked at.
    const GraphicsResult result = caps ? CheckAdapter(adapter, deviceType) : D3DERR_INVALIDCALL;
    if (Failed(result))
        return rec.Done(result);
    *caps = mpCore->mProfile.mCaps;
    // One set of caps serves all adapters, so the ordinal is put in after the copy, which would
    // otherwise overwrite it.
    caps->AdapterOrdinal = adapter;
    return rec.Done(D3D_OK);
}

// The answer depends on checkFormat, usage and resourceType; adapterFormat is recorded but does
// not affect it.
GraphicsResult RecordingSystem::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType,
                                                  uint32_t adapterFormat, uint32_t usage,
                                                  uint32_t resourceType, uint32_t checkFormat) {
    CallRecorder rec(*mpCore, GraphicsCall::CheckDeviceFormat, mId);
    rec.Unsigned(adapter)
        .Unsigned(deviceType)
        .Format(adapterFormat)
        .Hex(usage)
        .Unsigned(resourceType)
        .Format(checkFormat);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    const GraphicsResult result = CheckAdapter(adapter, deviceType);
    if (Failed(result))
        return rec.Done(result);
    return rec.Done(mpCore->mProfile.Supports(checkFormat, usage, resourceType) ? D3D_OK
                                                                                : D3DERR_NOTAVAILABLE);
}

GraphicsResult RecordingSystem::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType,
                                                       uint32_t adapterFormat, uint32_t renderTargetFormat,
                                                       uint32_t depthStencilFormat) {
    CallRecorder rec(*mpCore, GraphicsCall::CheckDepthStencilMatch, mId);
    rec.Unsigned(adapter)
        .Unsigned(deviceType)
        .Format(adapterFormat)
        .Format(renderTargetFormat)
        .Format(depthStencilFormat);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    const GraphicsResult result = CheckAdapter(adapter, deviceType);
    if (Failed(result))
        return rec.Done(result);
    const auto& matches = mpCore->mProfile.mDepthStencilMatches;
    // The pair is ordered, render target first, and must be listed exactly; a combination absent
    // from the profile does not match, even if each format is supported alone. As above,
    // adapterFormat is only recorded.
    const bool found = std::find(matches.begin(), matches.end(),
                                 std::make_pair(renderTargetFormat, depthStencilFormat)) != matches.end();
    return rec.Done(found ? D3D_OK : D3DERR_NOTAVAILABLE);
}

GraphicsResult RecordingSystem::GetAdapterDisplayMode(uint32_t adapter, GraphicsDisplayMode* mode) {
    CallRecorder rec(*mpCore, GraphicsCall::GetAdapterDisplayMode, mId);
    rec.Unsigned(adapter);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!mode || adapter >= mpCore->mProfile.mAdapterCount)
        return rec.Done(D3DERR_INVALIDCALL);
    *mode = mpCore->mProfile.mDisplayMode;
    return rec.Done(D3D_OK);
}

// An adapter out of range has 0 modes rather than an error. The count uses the same format test as
// EnumAdapterModes, so the modes that call accepts run from 0 to count - 1.
uint32_t RecordingSystem::GetAdapterModeCount(uint32_t adapter, uint32_t format) {
    CallRecorder rec(*mpCore, GraphicsCall::GetAdapterModeCount, mId);
    rec.Unsigned(adapter).Format(format);
    uint32_t count = 0;
    if (adapter < mpCore->mProfile.mAdapterCount)
        for (const GraphicsDisplayMode& m : mpCore->mProfile.mDisplayModes)
            count += m.Format == format ? 1 : 0;
    return uint32_t(rec.Done(int32_t(count)));
}

GraphicsResult RecordingSystem::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode,
                                                 GraphicsDisplayMode* displayMode) {
    CallRecorder rec(*mpCore, GraphicsCall::EnumAdapterModes, mId);
    rec.Unsigned(adapter).Format(format).Unsigned(mode);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    if (!displayMode || adapter >= mpCore->mProfile.mAdapterCount)
        return rec.Done(D3DERR_INVALIDCALL);
    uint32_t index = 0;
    for (const GraphicsDisplayMode& m : mpCore->mProfile.mDisplayModes) {
        if (m.Format != format)
            continue;
        // mode counts only modes of the asked format, so index moves on only after the format
        // test. If the first and third listed modes have the format, mode 1 is the third and mode
        // 2 runs off the end into D3DERR_INVALIDCALL.
        if (index++ == mode) {
            *displayMode = m;
            return rec.Done(D3D_OK);
        }
    }
    return rec.Done(D3DERR_INVALIDCALL);
}

GraphicsResult RecordingSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow,
                                             uint32_t behaviorFlags, GraphicsPresentParameters* parameters,
                                             GraphicsDevice** device) {
    CallRecorder rec(*mpCore, GraphicsCall::CreateDevice, mId);
    rec.Unsigned(adapter).Unsigned(deviceType).Window(focusWindow).Hex(behaviorFlags);
    // The parameters are recorded as the caller gave them, before defaults are filled in; null
    // ones are left out here and refused below.
    if (parameters)
        rec.PresentParameters(*parameters);
    GraphicsResult failure;
    if (rec.TakeScriptedFailure(failure))
        return rec.Done(failure);
    GraphicsResult result = (parameters && device) ? CheckAdapter(adapter, deviceType) : D3DERR_INVALIDCALL;
    if (Failed(result))
        return rec.Done(result);
    const bool hardware = (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
    const bool software = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    // Equal flags mean that both or neither kind of vertex processing was asked for, and exactly
    // one is needed. A pure device also needs the hardware kind.
    if (hardware == software || ((behaviorFlags & D3DCREATE_PUREDEVICE) && !hardware))
        return rec.Done(D3DERR_INVALIDCALL);
    // Flags that contradict each other are an invalid call; a sound request that this profile
    // cannot meet is only unavailable.
    if (hardware && !mpCore->mProfile.mbHardwareVertexProcessing)
        return rec.Done(D3DERR_NOTAVAILABLE);
    // CheckPresentParameters may fill fields and then fail, so it works on a copy. The caller sees
    // the completed values only on success: a windowed 0 x 0 back buffer on a 1920 x 1080 desktop
    // comes back as 1920 x 1080.
    GraphicsPresentParameters checked = *parameters;
    result = CheckPresentParameters(mpCore->mProfile, checked);
    if (Failed(result))
        return rec.Done(result);
    *parameters = checked;
    // Built from the completed parameters, once nothing is left to refuse, so no failure path has
    // a device to give back. Its id goes into the record with the result, which ties later calls
    // on the device to this one.
    RecordingDevice* const made = new RecordingDevice(mpCore, adapter, behaviorFlags, focusWindow, checked);
    *device = made;
    return rec.Done(D3D_OK, made->GetId());
}

} // namespace platform
