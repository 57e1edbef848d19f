// Which backend makes the process's graphics system, and the small helpers that stand beside the
// device calls (the version of compiled shader code).
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class GraphicsSystem;

// Makes a graphics system for an interface version; null when it cannot (a wrong version, or no
// graphics available). The caller owns the one reference of the result.
using GraphicsSystemFactory = GraphicsSystem* (*)(uint32_t sdkVersion);

// The backend that CreateGraphicsSystem uses from now on; null goes back to the default, a recording
// backend with the full shader-model-3 profile that keeps no call log (the engine's headless device
// until a display backend installs itself).
void SetGraphicsSystemFactory(GraphicsSystemFactory factory);
GraphicsSystem* CreateGraphicsSystem(uint32_t sdkVersion);
// Whether a graphics system can be made at all (the process asks once before it starts the engine).
bool CanCreateGraphicsSystem();

// The version token of compiled shader code (its first 32-bit word, little-endian), or 0 when the code
// is shorter than one token.
uint32_t GetShaderVersion(const void* byteCode, size_t byteSize);

} // namespace platform
