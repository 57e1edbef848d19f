// Symbol (CRC-64 of lower-cased text) and the CRC-32 family, checked against known values and zlib.
#include "foundation/CRC32.h"
#include "foundation/String.h"
#include "tests/foundation/StringPrinting.h"
#include "foundation/Symbol.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <vector>

// A wrong table, a reflected walk or a missing case fold each change these values.
TEST(Symbol, KnownValues) {
    struct Case {
        const char* text;
        uint64_t crc;
    };
    const Case cases[] = {
        {"123456789", 0x6C40DF5F0B497347ull},
        {"ABC", 0x66501A349A0E0855ull},
        {"abc", 0x66501A349A0E0855ull},
        {"abcdef", 0x242E9B2E16689F71ull},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Symbol(c.text).GetCRC(), c.crc) << c.text;
        EXPECT_EQ(Symbol(String(c.text)).GetCRC(), c.crc) << c.text;
    }
    const char* none = nullptr;
    EXPECT_EQ(Symbol(none), Symbol::EmptySymbol);
    EXPECT_EQ(Symbol(), Symbol::EmptySymbol);
    EXPECT_EQ(GetCRC64Table()[1], 0x42F0E1EBA9EA3693ull);
}

TEST(Symbol, CaseBlindAsciiOnly) {
    EXPECT_EQ(Symbol("Mesh.D3DMESH"), Symbol("mesh.d3dmesh"));
    EXPECT_NE(Symbol("\xC4rger"), Symbol("\xE4rger"));
    // Long texts take the eight-bytes-at-a-time path; the fold must apply there too.
    EXPECT_EQ(Symbol("Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"),
              Symbol("map<symbol,phonemetable::phonemeentry,less<symbol>>"));
}

// Concatenation continues the CRC, at every split point and across the eight-byte steps.
TEST(Symbol, ConcatEqualsWhole) {
    const std::string whole = "Walk Animation - Fade In Time";
    const Symbol expected(whole.c_str());
    for (size_t split = 0; split <= whole.size(); ++split) {
        Symbol s(whole.substr(0, split).c_str());
        s.Concat(String(whole.substr(split)));
        EXPECT_EQ(s, expected) << split;
    }
    Symbol abc("abc");
    EXPECT_EQ(abc.Concat("def").GetCRC(), 0x242E9B2E16689F71ull);
}

// A String's text ends at its first zero byte, whatever follows it, as a C string's does; texts without a
// zero keep their values.
TEST(Symbol, StringTextEndsAtItsFirstZero) {
    const String withZero(std::string_view("abc\0def", 7));
    EXPECT_EQ(Symbol(withZero).GetCRC(), 0x66501A349A0E0855ull);
    Symbol set;
    EXPECT_EQ(set.SetFromString(withZero).GetCRC(), 0x66501A349A0E0855ull);
    Symbol abc("abc");
    EXPECT_EQ(abc.Concat(String(std::string_view("def\0ghi", 7))).GetCRC(), 0x242E9B2E16689F71ull);
    // A long text past the eight-byte step, cut by a zero near its end.
    const std::string longText = std::string("Walk Animation - Fade In Time") + '\0' + "Out";
    EXPECT_EQ(Symbol(String(std::string_view(longText))), Symbol("walk animation - fade in time"));
    EXPECT_EQ(Symbol(String(std::string_view("\0x", 2))), Symbol::EmptySymbol);
}

TEST(Symbol, OrderAndHalves) {
    const Symbol hi = Symbol::FromHalves(0, 1);
    const Symbol lo = Symbol::FromHalves(0xFFFFFFFFu, 0);
    EXPECT_TRUE(SymbolLess()(lo, hi));
    EXPECT_FALSE(SymbolLess()(hi, lo));
    EXPECT_EQ(hi.GetHigh(), 1u);
    EXPECT_EQ(lo.GetLow(), 0xFFFFFFFFu);
    std::map<Symbol, int, SymbolLess> m;
    m[Symbol("Key")] = 1;
    EXPECT_EQ(m.count(Symbol("KEY")), 1u);
}

namespace {
std::vector<unsigned char> Bytes(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<unsigned char>(seed >> 16);
    }
    return v;
}
} // namespace

// CRC-32 must equal zlib's crc32 for every length around the eight-byte steps, chained at any split.
TEST(CRC32, EqualsZlib) {
    EXPECT_EQ(CRC32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(GetCRC32Table()[1], 0x77073096u);
    const std::vector<unsigned char> data = Bytes(200, 7);
    for (size_t n = 0; n <= 40; ++n)
        EXPECT_EQ(CRC32(0, data.data(), n), crc32(0, data.data(), static_cast<uInt>(n))) << n;
    const uLong whole = crc32(0, data.data(), static_cast<uInt>(data.size()));
    for (size_t split = 0; split <= data.size(); split += 13) {
        const uint32_t first = CRC32(0, data.data(), split);
        EXPECT_EQ(CRC32(first, data.data() + split, data.size() - split), whole) << split;
    }
}

TEST(CRC32, NullDataGivesZero) {
    EXPECT_EQ(CRC32(0x12345678u, nullptr, 10), 0u);
    EXPECT_EQ(CRC32Folded(0x12345678u, nullptr, 10), 0u);
}

// The fold flag reads backwards: false folds case, true takes the bytes as they are.
TEST(CRC32, StringFoldFlag) {
    EXPECT_EQ(String("ABC").CRC32(false), CRC32(0, "abc", 3));
    EXPECT_EQ(String("ABC").CRC32(true), CRC32(0, "ABC", 3));
    EXPECT_EQ(String("").CRC32(true), 0u);
    const String longName("Textures\\Characters\\Hero_Face_DIFFUSE.d3dtx");
    String lower = longName.LowerCopy();
    EXPECT_EQ(longName.CRC32(false),
              crc32(0, reinterpret_cast<const Bytef*>(lower.data()), static_cast<uInt>(lower.size())));
    EXPECT_EQ(longName.CRC32(true),
              crc32(0, reinterpret_cast<const Bytef*>(longName.data()), static_cast<uInt>(longName.size())));
}

TEST(CRC32, HashWords) {
    const uint32_t* T = GetCRC32Table();
    const uint32_t words[] = {0x01020304u, 0xA0B0C0D0u, 7u};
    uint32_t h = 0x5A5A5A5Au;
    for (const uint32_t w : words)
        h = (h << 8) ^ T[(h + w) >> 24] ^ w;
    EXPECT_EQ(HashWords(0x5A5A5A5Au, words, 3), h);
    EXPECT_EQ(HashWords(42, words, 0), 42u);
}

// The eight-byte fold must agree with the byte table for every byte value in every lane, whatever
// its neighbours are (a carry between lanes would fold the wrong byte).
TEST(CRC32, WordFoldMatchesTable) {
    const unsigned char* fold = GetCaseFoldTable();
    const uint64_t neighbours[] = {0, ~0ull, 0x5A5A5A5A5A5A5A5Aull, 0x4040404040404040ull,
                                   0x7B7B7B7B7B7B7B7Bull};
    for (const uint64_t base : neighbours)
        for (int lane = 0; lane < 8; ++lane)
            for (int b = 0; b < 256; ++b) {
                const uint64_t word = (base & ~(0xFFull << (8 * lane))) | (uint64_t(b) << (8 * lane));
                uint64_t expected = 0;
                for (int i = 0; i < 8; ++i)
                    expected |= uint64_t(fold[(word >> (8 * i)) & 0xFF]) << (8 * i);
                ASSERT_EQ(FoldCase8(word), expected) << lane << " " << b;
            }
}
