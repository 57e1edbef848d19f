// The benchmarks' recording device: the render seams installed, a game window and the device made on the
// recording backend (shader model 3), an object cache; everything given back, and every seam reset, when
// the rig goes. Objects that hold device resources go before it.
#pragma once
#include <memory>

#include "object/ObjCacheManager.h"
#include "platform/graphics/recording/RecordingCore.h"

class GameWindow_Native;
namespace platform {
class RecordingBackend;
}

struct RecordingDeviceRig {
    explicit RecordingDeviceRig(const platform::RecordingOptions& options = {});
    ~RecordingDeviceRig();
    RecordingDeviceRig(const RecordingDeviceRig&) = delete;
    RecordingDeviceRig& operator=(const RecordingDeviceRig&) = delete;

    ObjCacheManager mCache;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Native> mpWindow;
    bool mbReady = false; // the device was made
};
