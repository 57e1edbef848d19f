// The recording backend's system object: adapters, capabilities, format checks and display modes
// answered from the caps profile, and recording devices.
#pragma once
#include <memory>

#include "platform/graphics/GraphicsDevice.h"

namespace platform {

// Declares a reference-counted GraphicsSystem that holds one shared RecordingCore. The core is
// handed in at construction and kept by shared ownership, so it lives at least as long as the
// system object. Lifetime runs through AddRef and Release instead of delete, since the destructor
// is private and the count starts at one. Queries fill the structures the caller points to and
// report success or failure through a GraphicsResult.
class RecordingCore;

class RecordingSystem final : public GraphicsSystem {
public:
    explicit RecordingSystem(std::shared_ptr<RecordingCore> core);

    uint32_t GetId() const { return mId; }

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetAdapterCount() override;
    GraphicsResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                        GraphicsAdapterIdentifier* identifier) override;
    GraphicsResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GraphicsCaps* caps) override;
    GraphicsResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                     uint32_t usage, uint32_t resourceType, uint32_t checkFormat) override;
    GraphicsResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                          uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    GraphicsResult GetAdapterDisplayMode(uint32_t adapter, GraphicsDisplayMode* mode) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
    GraphicsResult EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode,
                                    GraphicsDisplayMode* displayMode) override;
    GraphicsResult CreateDevice(uint32_t adapter, uint32_t deviceType, void* focusWindow,
                                uint32_t behaviorFlags, GraphicsPresentParameters* parameters,
                                GraphicsDevice** device) override;

private:
    // Private, so code outside the class cannot delete a RecordingSystem directly or put one on
    // the stack.
    ~RecordingSystem() override;
    // D3D_OK for an adapter of the profile and the hardware device type.
    GraphicsResult CheckAdapter(uint32_t adapter, uint32_t deviceType) const;

    std::shared_ptr<RecordingCore> mpCore;
    uint32_t mId;
    // Starts at 1: the creator already holds a reference and gives it back with Release, without
    // an AddRef first.
    uint32_t mRefs = 1;
};

} // namespace platform
