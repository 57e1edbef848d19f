// The render and sampler states every device starts with and returns to on reset: Direct3D 9's
// defaults, shared by every backend so that they cannot drift apart.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// renderStates gets kGraphicsRenderStateCount entries; depth testing is on only when the device has an
// automatic depth surface.
void SetDefaultRenderStates(std::vector<uint32_t>& renderStates, bool hasAutoDepthStencil);
// samplerStates gets kGraphicsSamplerStateCount entries for each of the kGraphicsSamplerCount samplers.
void SetDefaultSamplerStates(std::vector<uint32_t>& samplerStates);

} // namespace platform
