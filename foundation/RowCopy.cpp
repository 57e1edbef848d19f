#include "foundation/RowCopy.h"

#include <cstring>

namespace {

constexpr size_t kRowPiece = 64;

} // namespace

// Two builds of the same loop: one for processors with 64-byte vectors (a piece is one load and one
// store), one for every other (four 16-byte moves a piece).
__attribute__((target_clones("avx512f", "default"))) void CopyRowBytes(uint8_t* to, const uint8_t* from,
                                                                       size_t bytes) {
    size_t at = 0;
    for (; at + kRowPiece <= bytes; at += kRowPiece)
        __builtin_memcpy(to + at, from + at, kRowPiece);
    std::memcpy(to + at, from + at, bytes - at);
}
