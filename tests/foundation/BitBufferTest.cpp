// The bit buffer: least-significant-bit-first reads and writes, owned and attached bytes, bounded reads.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/BitBuffer.h"
#include "foundation/ByteOrder.h"

namespace {

// Two little-endian words as bytes.
struct Words {
    uint8_t bytes[8];
    Words(uint32_t a, uint32_t b) {
        StoreLE32(bytes, a);
        StoreLE32(bytes + 4, b);
    }
};

} // namespace

// Allocation rounds up to whole zeroed words; Free of an attached buffer leaves it untouched.
TEST(BitBuffer, OwningAndAttached) {
    BitBuffer b;
    ASSERT_TRUE(b.Allocate(9));
    EXPECT_EQ(b.GetSize(), 9u);
    EXPECT_TRUE(b.OwnsData());
    EXPECT_EQ(LoadLE32(b.GetData()), 0u);

    const uint8_t bytes[3] = {1, 2, 3};
    b.SetPosition(5);
    b.Attach(bytes, 3); // owned data freed first: every field zeroed, the position too
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_EQ(b.GetSize(), 24u);
    EXPECT_FALSE(b.OwnsData());
    b.SetPosition(7);
    b.Attach(bytes, 2); // owned nothing: keeps its position
    EXPECT_EQ(b.GetPosition(), 7u);
    b.Free();
    EXPECT_EQ(b.GetData(), bytes);
    EXPECT_EQ(b.GetSize(), 16u);
    EXPECT_EQ(b.GetPosition(), 7u);
}

// The worked examples of the format: appending writes, word-spanning reads, runs with empty widths.
TEST(BitBuffer, WorkedExamples) {
    BitBuffer w;
    ASSERT_TRUE(w.Allocate(32));
    w.WriteBits(5, 3);
    w.WriteBits(0x41, 7);
    EXPECT_EQ(w.GetData()[0], 0x0D);
    EXPECT_EQ(w.GetData()[1], 0x02);
    EXPECT_EQ(w.GetPosition(), 10u);

    const Words spanning(0xA0000000u, 0x000000FFu);
    EXPECT_EQ(ReadBitsAt(spanning.bytes, 28, 12), 0xFFAu);

    const Words run(0x0000001Fu, 0x12345678u);
    BitBuffer r;
    r.Attach(run.bytes, 8);
    const uint8_t widths[3] = {0, 5, 32};
    uint32_t values[3] = {9, 9, 9};
    EXPECT_EQ(r.ReadRun(0, values, widths, 3), 37u);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[1], 31u);
    EXPECT_EQ(values[2], 0xC0000000u);
    EXPECT_EQ(r.GetPosition(), 0u);
    EXPECT_EQ(ReadBitsAt(run.bytes, 32, 32), 0x12345678u); // a whole word at a word boundary

    const Words one(0x3F800000u, 0);
    BitBuffer f;
    f.Attach(one.bytes, 4);
    EXPECT_EQ(f.ReadFloat(), 1.0f);
    EXPECT_EQ(f.GetPosition(), 32u);
}

// Written values read back at every width and alignment, and appending one buffer to another keeps
// every bit, whole words and the tail alike.
TEST(BitBuffer, WriteReadAndAppend) {
    BitBuffer a;
    ASSERT_TRUE(a.Allocate(4000));
    uint32_t seed = 12345;
    std::vector<std::pair<uint32_t, uint32_t>> written;
    uint32_t used = 0;
    for (uint32_t w = 1; used + w <= 3000; w = w % 32 + 1) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t value = w == 32 ? seed : seed & ((1u << w) - 1);
        a.WriteBits(value, w);
        written.push_back({value, w});
        used += w;
    }
    a.SetPosition(0);
    for (const auto& [value, w] : written)
        ASSERT_EQ(a.ReadBits(w), value) << "width " << w;
    EXPECT_FALSE(a.HasOverrun());

    BitBuffer part, whole;
    ASSERT_TRUE(part.Allocate(77));
    part.WriteBits(0xDEADBEEF, 32);
    part.WriteBits(0x12345678, 32);
    part.WriteBits(0x1ABC, 13);
    ASSERT_TRUE(whole.Allocate(3 + 77));
    whole.WriteBits(5, 3);
    whole.AppendBuffer(part);
    whole.SetPosition(0);
    EXPECT_EQ(whole.ReadBits(3), 5u);
    EXPECT_EQ(whole.ReadBits(32), 0xDEADBEEFu);
    EXPECT_EQ(whole.ReadBits(32), 0x12345678u);
    EXPECT_EQ(whole.ReadBits(13), 0x1ABCu);
}

// Reads and writes past the end never touch a byte outside the buffer (sanitizer builds would see it):
// missing bits read as 0 and mark the overrun; an attached buffer is never written.
TEST(BitBuffer, NeverPastTheData) {
    const uint8_t three[3] = {0xFF, 0xFF, 0xFF};
    BitBuffer b;
    b.Attach(three, 3);
    b.SetPosition(20);
    EXPECT_EQ(b.ReadBits(4), 0xFu); // the last bits of byte 2, loaded without reading byte 3
    EXPECT_FALSE(b.HasOverrun());
    EXPECT_EQ(b.ReadBits(8), 0u);
    EXPECT_TRUE(b.HasOverrun());
    uint32_t out[1] = {7};
    const uint8_t widths[1] = {32};
    b.ReadRun(0, out, widths, 1);
    EXPECT_EQ(out[0], 0u);

    BitBuffer c;
    c.Attach(three, 3);
    c.WriteBits(0, 8);
    EXPECT_EQ(three[0], 0xFF);
    EXPECT_TRUE(c.HasOverrun());

    BitBuffer d;
    ASSERT_TRUE(d.Allocate(10));
    d.WriteBits(0x3FF, 10);
    d.WriteBits(1, 1);
    EXPECT_TRUE(d.HasOverrun());
}
