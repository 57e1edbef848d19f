// The archive's Huffman coder: tree and codes as the format defines them, tables, decoding.
#include <gtest/gtest.h>

#include <string>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/FileMemory.h"
#include "foundation/BitBuffer.h"
#include "foundation/ByteOrder.h"

namespace {

std::string TableBytes(const std::vector<std::pair<uint64_t, uint32_t>>& entries, int32_t count) {
    std::string out(4 + 12 * entries.size(), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    StoreLE32(p, static_cast<uint32_t>(count));
    for (size_t i = 0; i < entries.size(); ++i) {
        StoreLE64(p + 4 + 12 * i, entries[i].first);
        StoreLE32(p + 12 + 12 * i, entries[i].second);
    }
    return out;
}

struct TableFile {
    FileMemory mFile;
    explicit TableFile(const std::string& bytes) {
        mFile.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        mFile.Seek(0, 0);
    }
};

std::string Contents(FileMemory& f) {
    std::string out(static_cast<size_t>(f.GetSize()), '\0');
    f.CopyToBuffer(out.data());
    return out;
}

} // namespace

// A:5, B:2, C:2, D:1: equal counts are taken in insertion order, so the codes are exactly these.
TEST(ArchiveHuffmanCoder, WorkedExample) {
    ArchiveHuffmanCoder coder;
    const Symbol a(uint64_t(0xA)), b(uint64_t(0xB)), c(uint64_t(0xC)), d(uint64_t(0xD));
    coder.AddCount(a, 5);
    coder.AddCount(b, 2);
    coder.AddCount(c, 2);
    coder.AddCount(d, 1);
    ASSERT_TRUE(coder.Build());
    struct Case {
        Symbol symbol;
        uint32_t length;
        uint32_t code;
    };
    const Case cases[] = {{a, 1, 0}, {c, 2, 1}, {d, 3, 3}, {b, 3, 7}};
    for (const Case& k : cases) {
        const ArchiveHuffmanCoder::Node* leaf = coder.FindLeaf(k.symbol);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->mCodeLength, k.length) << k.symbol.GetCRC();
        EXPECT_EQ(leaf->mCode, k.code) << k.symbol.GetCRC();
    }
    EXPECT_EQ(coder.FindLeaf(Symbol(uint64_t(0xE))), nullptr);

    // Encoding then decoding a sequence gives it back, across 32-bit word boundaries.
    const Symbol sequence[] = {b, a, d, c, c, b, a, a, d, b, b, b, b, b, b, b, b, b, b, c, d};
    BitBuffer bits;
    ASSERT_TRUE(bits.Allocate(200));
    for (const Symbol& s : sequence)
        ASSERT_TRUE(coder.Encode(bits, s));
    const uint32_t end = bits.GetPosition();
    EXPECT_GT(end, 32u);
    bits.SetPosition(0);
    for (const Symbol& s : sequence) {
        Symbol got;
        ASSERT_TRUE(coder.Decode(bits, got));
        EXPECT_EQ(got, s);
    }
    EXPECT_EQ(bits.GetPosition(), end);
}

// Tables: repeated symbols add up, n <= 0 means none, a table read and written again keeps its bytes,
// and one symbol decodes without reading a bit.
TEST(ArchiveHuffmanCoder, Tables) {
    {
        TableFile t(TableBytes({{7, 3}, {9, 1}, {7, 4}}, 3));
        ArchiveHuffmanCoder coder;
        ASSERT_TRUE(coder.ReadTable(&t.mFile));
        EXPECT_EQ(coder.GetLeafCount(), 2);
        EXPECT_EQ(coder.FindLeaf(Symbol(uint64_t(7)))->mCount, 7u);
        EXPECT_EQ(coder.GetFirstLeaf()->mSymbol, Symbol(uint64_t(7)));
    }
    for (const int32_t n : {0, -1}) {
        TableFile t(TableBytes({}, n));
        ArchiveHuffmanCoder coder;
        EXPECT_TRUE(coder.ReadTable(&t.mFile));
        EXPECT_EQ(coder.GetRoot(), nullptr);
        BitBuffer bits;
        Symbol s;
        EXPECT_FALSE(coder.Decode(bits, s));
    }
    {
        const std::string bytes = TableBytes({{0x1122334455667788ull, 40}, {2, 1}, {3, 9}, {4, 9}}, 4);
        TableFile t(bytes);
        ArchiveHuffmanCoder coder;
        ASSERT_TRUE(coder.ReadTable(&t.mFile));
        FileMemory again;
        ASSERT_TRUE(coder.WriteTable(&again));
        EXPECT_EQ(Contents(again), bytes);
    }
    {
        TableFile t(TableBytes({{42, 5}}, 1));
        ArchiveHuffmanCoder coder;
        ASSERT_TRUE(coder.ReadTable(&t.mFile));
        BitBuffer empty;
        Symbol s;
        ASSERT_TRUE(coder.Decode(empty, s));
        EXPECT_EQ(s, Symbol(uint64_t(42)));
    }
}

// Damaged tables fail cleanly: cut short, counts beyond the file or the cap, and counts so skewed that a
// code would not fit 32 bits. Decoding stops at the end of its bits.
TEST(ArchiveHuffmanCoder, DamagedInput) {
    const std::string good = TableBytes({{1, 5}, {2, 6}, {3, 7}}, 3);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        TableFile t(good.substr(0, cut));
        ArchiveHuffmanCoder coder;
        EXPECT_FALSE(coder.ReadTable(&t.mFile)) << cut;
        EXPECT_EQ(coder.GetLeafCount(), 0);
    }
    for (const int32_t n : {4, 0x7FFFFFFF, ArchiveHuffmanCoder::kMaxTableEntries + 1}) {
        TableFile t(TableBytes({{1, 5}, {2, 6}, {3, 7}}, n));
        ArchiveHuffmanCoder coder;
        EXPECT_FALSE(coder.ReadTable(&t.mFile)) << n;
        EXPECT_EQ(coder.GetLeafCount(), 0);
    }
    // Fibonacci counts make a chain one level deeper per symbol.
    std::vector<std::pair<uint64_t, uint32_t>> skewed;
    uint32_t f0 = 1, f1 = 1;
    for (uint64_t i = 1; i <= 40; ++i) {
        skewed.push_back({i, f0});
        const uint32_t next = f0 + f1;
        f0 = f1;
        f1 = next;
    }
    TableFile deep(TableBytes(skewed, 40));
    ArchiveHuffmanCoder coder;
    EXPECT_FALSE(coder.ReadTable(&deep.mFile));
    EXPECT_EQ(coder.GetRoot(), nullptr);

    ArchiveHuffmanCoder small;
    small.AddCount(Symbol(uint64_t(1)), 1);
    small.AddCount(Symbol(uint64_t(2)), 1);
    ASSERT_TRUE(small.Build());
    const uint8_t one = 0xFF;
    BitBuffer bits;
    bits.Attach(&one, 1);
    Symbol s;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(small.Decode(bits, s));
    EXPECT_FALSE(small.Decode(bits, s));
}
