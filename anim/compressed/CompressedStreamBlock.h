// The length-prefixed block in which an animation stores each compressed key stream: an unsigned byte n,
// or 255 followed by an unsigned 16-bit n; then n bytes of stream.
#pragma once
#include <cstdint>

struct AnimationSerializeContext;

// The 8-bit length that says a 16-bit length follows.
inline constexpr uint8_t kStreamBlockWideLength = 255;

// Reading: the block's bytes, placed in the animation's value buffer, and their count; false (no bytes,
// n = 0, the stream marked failed) when the length passes the bytes the stream or the buffer still hold.
// Writing (streams are never written): the length byte 0 and no bytes.
bool SerializeCompressedStreamBlock(AnimationSerializeContext& context, const uint8_t*& bytes, uint32_t& n);
