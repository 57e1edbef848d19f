// The decoder of compressed position streams: the animated values own the position coding that their
// compressed vertex keys share with mesh files, and install it here at start-up.
#pragma once
#include <cstdint>

class BitBuffer;

// Writes numVerts positions of three floats, stride bytes apart, from a bit stream positioned at its
// start. False on damaged data (a decoder must stop at the end of the bits; the buffer marks overruns).
using CompressedPositionDecodeFn = bool (*)(BitBuffer& bits, int32_t numVerts, float* out, uint32_t stride);

// Null uninstalls; meshes with compressed positions then fail to read their positions, cleanly.
void SetCompressedPositionDecoder(CompressedPositionDecodeFn decoder);
CompressedPositionDecodeFn GetCompressedPositionDecoder();
