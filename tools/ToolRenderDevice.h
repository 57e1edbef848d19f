// The renderer as a command-line tool needs it: resources are filled and written through device locks,
// so a tool that writes textures and meshes works on a headless recording device of its own.
#pragma once
#include <memory>

class GameWindow_Native;

namespace platform {
class RecordingBackend;
} // namespace platform

// For as long as it lives: a bare engine (preferences and object cache) with the renderer over a
// recording device that keeps no call log. When a device exists already (a tool's code run inside the
// engine or its tests), that one is used and nothing is made.
class ToolRenderDevice {
public:
    ToolRenderDevice();
    ~ToolRenderDevice();
    ToolRenderDevice(const ToolRenderDevice&) = delete;
    ToolRenderDevice& operator=(const ToolRenderDevice&) = delete;

    // Whether a device is there to fill and read resources.
    bool IsReady() const;

private:
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Native> mpWindow;
    bool mbOwnEngine = false;
};
