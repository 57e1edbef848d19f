// Copies of a few kilobytes between buffers whose alignments differ, such as rows read from a stream
// whose row pitch is not a multiple of 64.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `bytes` bytes in 64-byte pieces, then the tail. The C library moves copies of a few kilobytes
// with the processor's string move, which some processors run far below their copy speed when the
// source and the destination are aligned differently; plain vector moves keep the full speed there.
// Large copies (a whole level in one piece) are as fast through memcpy.
inline void CopyRowBytes(uint8_t* to, const uint8_t* from, size_t bytes) {
    constexpr size_t kPiece = 64;
    size_t at = 0;
    for (; at + kPiece <= bytes; at += kPiece)
        __builtin_memcpy(to + at, from + at, kPiece);
    std::memcpy(to + at, from + at, bytes - at);
}
