// The renderer's rule for device creation calls: up to three tries, the object cache freeing twice the
// object's size after each out-of-memory answer; any other failure ends the tries.
#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsCodes.h"
#include "render/RenderDevice.h"

inline constexpr int kDeviceCreateAttempts = 3;

// Runs `call` (answering a GraphicsResult) under that rule and answers the last result.
template <class Call> platform::GraphicsResult CreateWithRetries(uint32_t bytes, Call call) {
    platform::GraphicsResult result = platform::D3DERR_INVALIDCALL;
    for (int attempt = 0; attempt < kDeviceCreateAttempts; ++attempt) {
        result = call();
        if (platform::Succeeded(result) || !RenderDevice::HandleOutOfMemory(result, bytes))
            break;
    }
    return result;
}
