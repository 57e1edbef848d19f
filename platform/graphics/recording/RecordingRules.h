// The recording backend's checks and sizes that more than one of its files need: presentation
// parameters against a profile, vertices per primitive count, bytes per declaration type.
#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsCodes.h"

namespace platform {

struct CapsProfile;
struct GraphicsPresentParameters;

// Checks a device's presentation parameters and fills what may be left 0 (a windowed back buffer of
// size 0 takes the desktop's size, format UNKNOWN the desktop's format; a back-buffer count of 0 is 1).
// Multisampling is not emulated: asking for it answers D3DERR_NOTAVAILABLE.
GraphicsResult CheckPresentParameters(const CapsProfile& profile, GraphicsPresentParameters& parameters);

// Every resource lives in process memory, and its size may come from a damaged file: one larger than the
// adapter's memory (the profile's VideoMemoryBytes) is refused as hardware refuses it, in the default
// pool with D3DERR_OUTOFVIDEOMEMORY, elsewhere with E_OUTOFMEMORY; D3D_OK when it fits.
GraphicsResult CheckResourceBytes(const CapsProfile& profile, uint64_t bytes, uint32_t pool);
// The storage of a width x height surface of a format; UINT64_MAX when a row does not fit 32 bits, 0 for
// a format without storage or an unknown one.
uint64_t GetSurfaceStorageBytes(uint32_t format, uint32_t width, uint32_t height);

// Vertices (or indices) a draw of primitiveCount primitives reads; 0 for an unknown type.
uint64_t GetPrimitiveVertexCount(uint32_t primitiveType, uint32_t primitiveCount);

// Bytes of one vertex element of a declaration type; 0 for a type that is not one.
uint32_t GetDeclTypeBytes(uint32_t declType);
// A little-endian word of 1 to 4 bytes (an index, a shader token).
uint32_t ReadIndex(const uint8_t* data, uint32_t bytes);
// The caps bit a declaration type needs (D3DDTCAPS_*), 0 for the types every device takes.
uint32_t GetDeclTypeCapsBit(uint32_t declType);

} // namespace platform
