// String: inline and arena buffers, number forms, concatenation, search, case and the console bridge.
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "foundation/StringArena.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <vector>

namespace {
bool IsInline(const String& s) {
    const char* p = s.data();
    const char* self = reinterpret_cast<const char*>(&s);
    return p >= self && p < self + sizeof(String);
}
} // namespace

// Texts up to 15 bytes must never touch the arena; a 16th byte must go to it, and every buffer
// handed out must come back (a leak or a system-heap buffer would break the arena's accounting).
TEST(String, ShortStaysInlineLongUsesArena) {
    const StringBufferStats before = GetStringBufferStats();
    {
        String s15("123456789012345");
        EXPECT_TRUE(IsInline(s15));
        String copy = s15;
        copy += "";
        EXPECT_TRUE(IsInline(copy));
    }
    const StringBufferStats mid = GetStringBufferStats();
    EXPECT_EQ(mid.mAllocs, before.mAllocs);
    {
        String s16("1234567890123456");
        EXPECT_FALSE(IsInline(s16));
        EXPECT_EQ(s16.c_str()[16], '\0');
        String moved = std::move(s16); // takes the buffer over, no new allocation
        EXPECT_TRUE(s16.empty());
        EXPECT_EQ(moved, "1234567890123456");
    }
    const StringBufferStats after = GetStringBufferStats();
    EXPECT_EQ(after.mAllocs - mid.mAllocs, 1u);
    EXPECT_EQ(after.mFrees - mid.mFrees, 1u);
}

// Long texts fill the arena's region; once it is full, further buffers come from the global heap.
// Both kinds must hold their text, grow, move and go back to where they came from (a heap buffer
// handed to the region, or the reverse, corrupts one of the two), leaving the region as it was.
namespace {
// Fills the arena's region with 60000-byte texts until one comes from elsewhere; answers its index
// (0 when the region never filled).
size_t FillArena(std::vector<String>& texts) {
    texts.reserve(128);
    for (size_t i = 0; i < 128; ++i) {
        texts.emplace_back(60000, static_cast<char>('a' + i % 26));
        if (!StringArena::InRegion(texts.back().data()))
            return i;
    }
    return 0;
}
} // namespace

TEST(String, FullArenaFallsBackToTheGlobalHeap) {
    const uint32_t usedBefore = StringArena::GetUsedBytes();
    std::vector<String> texts;
    const size_t firstOutside = FillArena(texts);
    ASSERT_NE(firstOutside, 0u) << "the region never filled";
    EXPECT_TRUE(StringArena::InRegion(texts.front().data()));

    String& outside = texts[firstOutside];
    outside.Append("tail"); // growing a heap-served text stays correct
    EXPECT_EQ(outside.size(), 60004u);
    EXPECT_TRUE(outside.EndsWith("tail"));
    String moved = std::move(outside); // the buffer changes owner, not place
    EXPECT_FALSE(StringArena::InRegion(moved.data()));
    EXPECT_EQ(moved[0], static_cast<char>('a' + firstOutside % 26));

    for (size_t i = 0; i < firstOutside; ++i)
        ASSERT_EQ(texts[i][59999], static_cast<char>('a' + i % 26)) << i;
    texts.clear();
    moved = String();
    EXPECT_EQ(StringArena::GetUsedBytes(), usedBefore);

    const String again(60000, 'z'); // room again: back in the region
    EXPECT_TRUE(StringArena::InRegion(again.data()));
}

// Growth first asks for more than it needs; when that is refused, the exact size must still be
// tried, and when even that fails the text must stay as it was.
TEST(String, FailedGrowthRetriesWithTheExactSize) {
    std::vector<String> texts;
    ASSERT_NE(FillArena(texts), 0u) << "the region never filled";
    String s(300000, 'a');
    ASSERT_FALSE(StringArena::InRegion(s.data()));
    struct Reset {
        ~Reset() { GlobalHeap::SetRefusalThresholdForTest(0); }
    } reset;
    GlobalHeap::SetRefusalThresholdForTest(450000); // doubling (600000) is refused, exact is not

    const String more(1000, 'b');
    s.Append(more.View());
    EXPECT_EQ(s.size(), 301000u);
    EXPECT_EQ(s[300000], 'b');

    const String tooMuch(200000, 'c');
    EXPECT_THROW(s.Append(tooMuch.View()), std::bad_alloc);
    EXPECT_EQ(s.size(), 301000u);
    EXPECT_EQ(s.back(), 'b');
    EXPECT_THROW(s.Insert(0, tooMuch.View()), std::bad_alloc);
    EXPECT_EQ(s.front(), 'a');
}

// Moving leaves the source empty whether the text was inline or in a heap buffer.
TEST(String, MoveLeavesSourceEmpty) {
    for (const char* text : {"short", "a text that needs a heap buffer"}) {
        String src(text);
        String dst("previous contents of the target");
        dst = std::move(src);
        EXPECT_EQ(dst, text);
        EXPECT_TRUE(src.empty());
        EXPECT_EQ(src.c_str()[0], '\0');
    }
}

TEST(String, NullAndRangeConstruction) {
    const char* none = nullptr;
    EXPECT_TRUE(String(none).empty());
    const char text[] = "abcdef";
    EXPECT_EQ(String(text + 1, text + 4), "bcd");
    String s;
    s = none;
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(String::EmptyString.empty());
    EXPECT_TRUE(ReturnEmptyString().empty());
}

// Number forms must match the decimal text the engine's data and scripts expect, extremes included.
TEST(String, NumberForms) {
    EXPECT_EQ(String(-12), "-12");
    EXPECT_EQ(String(static_cast<int>(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(String(static_cast<uint32_t>(4294967295u)), "4294967295");
    EXPECT_EQ(String(static_cast<uint64_t>(18446744073709551615ull)), "18446744073709551615");
    EXPECT_EQ(String(1.5f), "1.500000");
    EXPECT_EQ(String(-0.25f), "-0.250000");
    EXPECT_EQ(String(3.0e38f).size(), 46u); // "%f" of a huge float needs more than a small buffer
}

TEST(String, BytesToHex) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(BytesToHexString(bytes, 3), "00ab10");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");
}

// Appending or inserting a piece of the String itself must survive the buffer moving under it.
TEST(String, SelfReferentialEdits) {
    String s("abcdefghij");
    s.Append(s.View());
    EXPECT_EQ(s, "abcdefghijabcdefghij");
    s.Insert(2, std::string_view(s.data() + 10, 5));
    EXPECT_EQ(s, "ababcdecdefghijabcdefghij");
    s.Assign(std::string_view(s.data() + 3, 4));
    EXPECT_EQ(s, "bcde");
    s.ReplaceAll(std::string_view(s.data(), 1), std::string_view(s.data() + 1, 3));
    EXPECT_EQ(s, "cdecde");
}

TEST(String, Concatenation) {
    const String a("left-side-long-text");
    String b("+right");
    EXPECT_EQ(a + b, "left-side-long-text+right");
    EXPECT_EQ(String("x") + a, "xleft-side-long-text");
    EXPECT_EQ("pre" + a, "preleft-side-long-text");
    EXPECT_EQ("pre" + String("tmp"), "pretmp");
    EXPECT_EQ(a + String("tmp"), "left-side-long-texttmp");
    EXPECT_EQ(String("t1") + String("t2"), "t1t2");
    EXPECT_EQ(a + '!', "left-side-long-text!");
    EXPECT_EQ('!' + b, "!+right");
    EXPECT_EQ(String("a") + "b" + 'c' + String("d"), "abcd");
    const char* none = nullptr;
    EXPECT_EQ(a + none, a);
    EXPECT_EQ(a.Substr(5, 4), "side");
    EXPECT_EQ(a.Find("side"), 5u);
    EXPECT_EQ(a.FindLast("e"), 16u);
    EXPECT_EQ(a.Find("zzz"), String::npos);
}

// Prefix and suffix tests with the empty text: an empty suffix is no match on an empty String.
TEST(String, StartsEndsContains) {
    struct Case {
        const char* s;
        const char* probe;
        bool starts, ends, contains;
    };
    const Case cases[] = {
        {"", "", true, false, true},         {"x", "", true, true, true},
        {"abc", "ab", true, false, true},    {"abc", "bc", false, true, true},
        {"abcabc", "abc", true, true, true}, {"ab", "abc", false, false, false},
        {"abab", "ba", false, false, true},
    };
    for (const Case& c : cases) {
        const String s(c.s);
        EXPECT_EQ(s.StartsWith(c.probe), c.starts) << c.s << " / " << c.probe;
        EXPECT_EQ(s.EndsWith(c.probe), c.ends) << c.s << " / " << c.probe;
        EXPECT_EQ(s.Contains(c.probe), c.contains) << c.s << " / " << c.probe;
    }
}

// Case helpers touch ASCII only: bytes from 0x80 (UTF-8 pieces) must pass unchanged.
TEST(String, CaseIsAsciiOnly) {
    String s("Ab\xC4z_9");
    s.ToLower();
    EXPECT_EQ(s, "ab\xC4z_9");
    s.ToUpper();
    EXPECT_EQ(s, "AB\xC4Z_9");
    EXPECT_EQ(String("MiXeD").LowerCopy(), "mixed");
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool contains;
    };
    const Case cases[] = {
        {"Boot.LUA", "boot.lua", true, true},
        {"Boot.LUA", "boot.lu", false, true},
        {"boot", "BOOTS", false, false},
        {"\xC4x", "\xE4X", false, false}, // non-ASCII letters are not folded
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.a).EqualsIgnoreCase(c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(String(c.a).ContainsIgnoreCase(c.b), c.contains) << c.a << " / " << c.b;
    }
}

// Whole-word search: only the byte after an occurrence is tested, and only for words ending in a
// word character; the extra set widens what counts as part of a word.
TEST(String, ContainsWholeWord) {
    struct Case {
        const char* s;
        const char* word;
        const char* extra;
        bool found;
    };
    const Case cases[] = {
        {"the cat sat", "cat", nullptr, true},
        {"the cats sat", "cat", nullptr, false},
        {"the cats cat", "cat", nullptr, true}, // a later occurrence counts
        {"concat", "cat", nullptr, true},       // the byte before is never tested
        {"cat_x", "cat", nullptr, false},
        {"cat-x", "cat", nullptr, true},
        {"cat-x", "cat", "-", false},
        {"a+b", "a+", nullptr, true}, // word ends in '+': any occurrence counts
        {"cat", "dog", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.s).ContainsWholeWord(c.word, c.extra), c.found) << c.s << " / " << c.word;
}

TEST(String, ConsoleLineTakesString) {
    ConsoleBase::Get().Clear();
    const String name("a-long-resource-name.d3dtx");
    ConsoleLine(eConsoleNotice, "Cache") << name << " / " << String("x");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mText, "a-long-resource-name.d3dtx / x");
}
