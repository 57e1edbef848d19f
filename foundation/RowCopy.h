// Copies of a few kilobytes between buffers whose alignments differ, such as rows read from a stream
// whose row pitch is not a multiple of 64.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies `bytes` bytes in 64-byte pieces, then the tail; the buffers must not overlap. The C library
// moves copies of a few kilobytes with the processor's string move, which some processors run far
// below their copy speed when the source and the destination are aligned differently; vector moves
// keep the full speed there. A processor with 64-byte vectors moves each piece with one load and one
// store (the build is chosen once, when the program loads), as the C library moves its large copies:
// with four 16-byte moves a piece a copy from memory keeps fewer bytes in flight and slows down much
// more while other processors load the shared cache. Large copies (a whole level in one piece) are as
// fast through memcpy.
void CopyRowBytes(uint8_t* to, const uint8_t* from, size_t bytes);
