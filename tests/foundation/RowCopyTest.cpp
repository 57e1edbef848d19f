// Row copies: every byte of the row arrives, whatever the length (whole pieces, a tail, less than
// one piece, none), however the two buffers are aligned and through every move width the processor
// has, and nothing past the row is written.
#include "foundation/RowCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kRowCopyGuard = 0xA5;

uint8_t RowCopySourceByte(size_t at) {
    return uint8_t(at * 7 + 3);
}

TEST(RowCopy, EveryLengthAndAlignmentArrivesWhole) {
    const size_t lengths[] = {0, 1, 15, 63, 64, 65, 127, 128, 131, 200, 8192};
    const size_t offsets[] = {0, 1, 3, 4, 16, 33, 63};
    constexpr size_t kRoom = 8192 + 256;
    std::vector<uint8_t> source(kRoom);
    for (size_t i = 0; i < kRoom; ++i)
        source[i] = RowCopySourceByte(i);
    // 0: the processor's own choice (CopyRowBytes); then each width it has.
    for (const size_t move : {size_t(0), size_t(16), size_t(32), size_t(64)}) {
        if (move > GetRowMoveBytes())
            continue;
        for (const size_t bytes : lengths)
            for (const size_t fromOffset : offsets)
                for (const size_t toOffset : offsets) {
                    std::vector<uint8_t> target(kRoom, kRowCopyGuard);
                    uint8_t* const to = target.data() + toOffset;
                    const uint8_t* const from = source.data() + fromOffset;
                    if (move == 0)
                        CopyRowBytes(to, from, bytes);
                    else
                        CopyRowBytesInMoves(move, to, from, bytes);
                    size_t wrong = 0;
                    for (size_t i = 0; i < kRoom; ++i) {
                        const bool inRow = i >= toOffset && i < toOffset + bytes;
                        const uint8_t expected =
                            inRow ? RowCopySourceByte(i - toOffset + fromOffset) : kRowCopyGuard;
                        wrong += target[i] != expected;
                    }
                    EXPECT_EQ(wrong, 0u) << bytes << " bytes from offset " << fromOffset << " to offset "
                                         << toOffset << " in moves of " << move;
                }
    }
}

TEST(RowCopy, ATailAfterWholePiecesKeepsItsPlace) {
    // 131 bytes: two pieces of 64 and a tail of 3, read from 4 bytes into the source.
    std::vector<uint8_t> source(140);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    std::vector<uint8_t> target(140, kRowCopyGuard);
    CopyRowBytes(target.data() + 1, source.data() + 4, 131);
    EXPECT_EQ(target[0], 0xA5);
    EXPECT_EQ(target[1], 4);
    EXPECT_EQ(target[64], 67);
    EXPECT_EQ(target[128], 131);
    EXPECT_EQ(target[131], 134);
    EXPECT_EQ(target[132], 0xA5);
}

TEST(RowCopy, TheWidestMoveIsOneOfThreeWidths) {
    const size_t widest = GetRowMoveBytes();
    EXPECT_TRUE(widest == 16 || widest == 32 || widest == 64) << widest;
}

} // namespace
