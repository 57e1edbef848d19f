// Director's comments and acting directions leave a shown text: every "[...]" then every "{...}" with the
// spaces around tidied, then blanks trimmed; markup is not nested and a closing marker first ends it.
// Marked segments are also found and extracted, with their markers matched in either letter case.
#include "foundation/BracketedText.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BracketedText, Strip) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Hello [smiles] there", "Hello there"},
        {"Stop. {look left} Listen", "Stop.  Listen"},
        {"a [x]  b", "a b"},
        {"[x]Hello", "Hello"},
        {"[a [b] c] d", "c] d"},
        {"x ] [y] z", "x ] [y] z"},
        {"Text [unclosed", "Text [unclosed"},
        {" [only] {markup} \t\r\n", ""},
        {"{nod} Yes [aside] and {shrug} no.", "Yes and no."},
        {"\tplain\n", "plain"},
    };
    for (const Case& c : cases) {
        String text(c.in);
        EXPECT_EQ(StripBracketedText(text), c.out) << c.in;
    }
}

// Each one-kind strip leaves the other kind of markup in place but still trims.
TEST(BracketedText, StripOneKind) {
    struct Case {
        const char* in;
        const char* square;
        const char* curly;
    };
    const Case cases[] = {
        {" {nod} Yes [aside] no ", "{nod} Yes no", "Yes [aside] no"},
        {"Stop. [x] {y} Go", "Stop.  {y} Go", "Stop. [x] Go"},
        {"} {a} [b", "} {a} [b", "} {a} [b"},
    };
    for (const Case& c : cases) {
        String square(c.in);
        String curly(c.in);
        EXPECT_EQ(StripSquareBracketText(square), c.square) << c.in;
        EXPECT_EQ(StripCurlyBraceText(curly), c.curly) << c.in;
    }
}

TEST(BracketedText, Extract) {
    struct Case {
        const char* in;
        const char* open;
        const char* close;
        std::vector<const char*> texts;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {"a [b] c [d", "[", "]", {"b"}, {{2, 4}}},
        {"[A][b]", "[", "]", {"A", "b"}, {{0, 2}, {3, 5}}},
        {"[[x]]", "[", "]", {"[x"}, {{0, 3}}},
        {"[]", "[", "]", {""}, {{0, 1}}},
        {"say {walk to door} now", "{", "}", {"walk to door"}, {{4, 17}}},
        {"no markup", "[", "]", {}, {}},
        {"] x [", "[", "]", {}, {}},
        // Markers of letters match in either case; the text between keeps its own case.
        {"a <B>Mid</b> z", "<b>", "</B>", {"Mid"}, {{2, 11}}},
        // A closing marker may begin inside a longer opening marker: an empty segment.
        {"xab", "ab", "b", {""}, {{1, 2}}},
        {"[ spaced ]", "[", "]", {" spaced "}, {{0, 9}}},
    };
    for (const Case& c : cases) {
        DCArray<String> texts;
        DCArray<Range> ranges;
        ExtractDelimitedText(String(c.in), texts, c.open, c.close, &ranges);
        ASSERT_EQ(texts.GetSize(), static_cast<int>(c.texts.size())) << c.in;
        ASSERT_EQ(ranges.GetSize(), static_cast<int>(c.ranges.size())) << c.in;
        for (int i = 0; i < texts.GetSize(); ++i) {
            EXPECT_EQ(texts[i], c.texts[i]) << c.in;
            EXPECT_EQ(ranges[i].start, c.ranges[i].first) << c.in;
            EXPECT_EQ(ranges[i].end, c.ranges[i].second) << c.in;
        }
    }
}

// Letter markers are compared exactly when removing, in either case when extracting.
TEST(BracketedText, RemovalComparesMarkersExactly) {
    String text("keep <B>x</B> this");
    EXPECT_EQ(text.RemoveEnclosed("<b>", "</b>", true), "keep <B>x</B> this");
    DCArray<String> found;
    ExtractDelimitedText(text, found, "<b>", "</b>");
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(found[0], "x");
}

// Results replace whatever the output arrays held; without a range array the texts still come.
TEST(BracketedText, OutputsAreReplaced) {
    DCArray<String> texts;
    texts.PushBack(String("old"));
    texts.PushBack(String("older"));
    DCArray<Range> ranges;
    ranges.PushBack(Range{7, 9});
    ExtractDelimitedText(String("[new]"), texts, "[", "]", &ranges);
    ASSERT_EQ(texts.GetSize(), 1);
    EXPECT_EQ(texts[0], "new");
    ASSERT_EQ(ranges.GetSize(), 1);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].end, 4);

    ExtractDelimitedText(String("none"), texts, "[", "]");
    EXPECT_TRUE(texts.IsEmpty());
    FindDelimitedRanges("none", ranges, "[", "]");
    EXPECT_TRUE(ranges.IsEmpty());
}
