// Copies of a few kilobytes between buffers whose alignments differ, such as rows read from a stream
// whose row pitch is not a multiple of 64.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies `bytes` bytes in 64-byte pieces, then the tail; the buffers must not overlap. The C library
// moves copies of a few kilobytes with the processor's string move, which some processors run far
// below their copy speed when the source and the destination are aligned differently; vector moves
// keep the full speed there. Each piece moves through the widest registers the processor has (64, 32
// or 16 bytes, found once), as the C library moves its large copies: a copy from memory in narrower
// moves slows down much more while other processors load the shared cache. Large copies (a whole
// level in one piece) are as fast through memcpy.
void CopyRowBytes(uint8_t* to, const uint8_t* from, size_t bytes);

// The widest move CopyRowBytes makes on this processor: 64, 32 or 16 bytes.
size_t GetRowMoveBytes();
// The same copy through moves of at most `moveBytes` (and at most GetRowMoveBytes()), so that every
// width can be checked on one processor.
void CopyRowBytesInMoves(size_t moveBytes, uint8_t* to, const uint8_t* from, size_t bytes);
