/*
 * Copies a row in vector moves whose width is chosen at run time. CopyPieces is instantiated once
 * per width, and CopyInMoves picks one of those functions, capped at what the processor supports.
 * CopyRowBytes keeps its choice from the first call; CopyRowBytesInMoves chooses again each time.
 */
#include "foundation/RowCopy.h"

#include <cstring>

namespace {

constexpr size_t kRowPiece = 64;
constexpr size_t kWideMove = 64;
constexpr size_t kHalfMove = 32;
constexpr size_t kNarrowMove = 16;

// Whole pieces through registers of kMove bytes, then the tail. Each build below inlines it, so the
// moves take the widest registers that build may use.
template <size_t kMove>
[[gnu::always_inline]] inline void CopyPieces(uint8_t* to, const uint8_t* from, size_t bytes) {
    typedef uint8_t Move __attribute__((vector_size(kMove)));
    size_t at = 0;
    // For 150 bytes, two pieces move 128 and the memcpy below takes the last 22.
    for (; at + kRowPiece <= bytes; at += kRowPiece)
#pragma GCC unroll 4
        for (size_t part = 0; part < kRowPiece; part += kMove) {
            // Going through memcpy lets either buffer have any alignment; a dereferenced Move
            // pointer would need kMove alignment.
            Move move;
            __builtin_memcpy(&move, from + at + part, kMove);
            __builtin_memcpy(to + at + part, &move, kMove);
        }
    std::memcpy(to + at, from + at, bytes - at);
}

[[gnu::target("avx512f")]] void CopyInWideMoves(uint8_t* to, const uint8_t* from, size_t bytes) {
    CopyPieces<kWideMove>(to, from, bytes);
}

[[gnu::target("avx2")]] void CopyInHalfMoves(uint8_t* to, const uint8_t* from, size_t bytes) {
    CopyPieces<kHalfMove>(to, from, bytes);
}

void CopyInNarrowMoves(uint8_t* to, const uint8_t* from, size_t bytes) {
    CopyPieces<kNarrowMove>(to, from, bytes);
}

size_t WidestMove() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return kWideMove;
    return __builtin_cpu_supports("avx2") ? kHalfMove : kNarrowMove;
}

using RowCopy = void (*)(uint8_t*, const uint8_t*, size_t);

RowCopy CopyInMoves(size_t moveBytes) {
    // The cap keeps unsupported instructions from running: 64 asked of a 32-byte processor gives
    // CopyInHalfMoves, and 48 also rounds down to it.
    const size_t move = moveBytes < GetRowMoveBytes() ? moveBytes : GetRowMoveBytes();
    if (move >= kWideMove)
        return CopyInWideMoves;
    return move >= kHalfMove ? CopyInHalfMoves : CopyInNarrowMoves;
}

} // namespace

size_t GetRowMoveBytes() {
    static const size_t widest = WidestMove();
    return widest;
}

void CopyRowBytesInMoves(size_t moveBytes, uint8_t* to, const uint8_t* from, size_t bytes) {
    CopyInMoves(moveBytes)(to, from, bytes);
}

void CopyRowBytes(uint8_t* to, const uint8_t* from, size_t bytes) {
    static const RowCopy copy = CopyInMoves(GetRowMoveBytes());
    copy(to, from, bytes);
}
