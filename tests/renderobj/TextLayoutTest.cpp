// Text layout over a small test font: decoding, widths, line breaks, alignment, pages, quads per font
// page, the background shape and the limits on damaged or oversized text.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <map>
#include <string>

#include "render/objects/TextLayout.h"

namespace {

// Every glyph advances 10 units and is 8 wide and 10 high; 'b' lives on texture page 1 when asked.
class TestFont : public TextLayoutFont {
public:
    explicit TestFont(bool unicode = false, bool bOnSecondPage = false) : mbUnicode(unicode) {
        for (uint32_t c : {0u, 32u, 97u, 98u, 195u, 169u, 233u}) {
            TextGlyph g;
            g.mLeft = 0.25f;
            g.mRight = 0.5f;
            g.mTop = 0.0f;
            g.mBottom = 0.125f;
            g.mWidth = c == 32u ? 0.0f : 8.0f;
            g.mHeight = 10.0f;
            g.mXAdvance = 10.0f;
            g.mTexturePage = (c == 'b' && bOnSecondPage) ? 1 : 0;
            mGlyphs[c] = g;
        }
        mPages = bOnSecondPage ? 2 : 1;
    }
    bool IsUnicode() const override { return mbUnicode; }
    float GetHeight() const override { return 10.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t code) const override {
        auto it = mGlyphs.find(code);
        return it != mGlyphs.end() ? &it->second : &mGlyphs.at(0);
    }
    int32_t GetPageCount() const override { return mPages; }
    float GetPageWidth(int32_t) const override { return 64.0f; }
    float GetPageHeight(int32_t) const override { return 32.0f; }

    std::map<uint32_t, TextGlyph> mGlyphs;
    bool mbUnicode;
    int32_t mPages = 1;
};

TextLayoutSettings Settings(uint32_t flags, float maxWidth = 0.0f, int32_t maxLines = 0) {
    TextLayoutSettings s;
    s.mFlags = flags | (maxWidth > 10.0f ? TextFlags::kWordWrap : 0u);
    s.mMaxWidth = maxWidth;
    s.mMaxLines = maxLines;
    return s;
}

// Top-left corner of quad q.
float QuadLeft(const TextLayoutResult& r, int q) {
    return r.mGlyphVertices[static_cast<size_t>(q) * 16];
}
float QuadTop(const TextLayoutResult& r, int q) {
    return r.mGlyphVertices[static_cast<size_t>(q) * 16 + 1];
}

} // namespace

TEST(TextLayout, Utf8DecodingStopsAtTheEnd) {
    struct Case {
        std::string text;
        uint32_t code;
        size_t next;
    };
    const Case cases[] = {
        {"\xC3\xA9", 233, 2}, {"\x80", 128, 1}, {"\xE2\x82\xAC", 0x20AC, 3}, {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xFF", 255, 1},     {"\xC3", 195, 1}, {"\xE2\x82", 226, 2},        {"\xF0\x9F\x98", 240, 3},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(Utf8Decode(c.text, pos), c.code) << c.text.size();
        EXPECT_EQ(pos, c.next);
    }
    const std::string cut = "a\xE2\x82";
    EXPECT_EQ(Utf8Count(cut, 0, cut.size()), 2);
    EXPECT_EQ(Utf8Advance(cut, 0, 5), cut.size());

    const TestFont bytes(false);
    const TextLayoutSettings s = Settings(TextFlags::kLeft);
    const TextLayout plain(bytes, s, "\xC3\xA9");
    size_t pos = 0;
    EXPECT_EQ(plain.ReadChar(pos), 195u);
    EXPECT_EQ(plain.ReadChar(pos), 169u);
    EXPECT_EQ(plain.CountChars(), 2);
}

// A lead byte whose following bytes are not all continuation bytes (a damaged byte, or Latin-1 text read
// as UTF-8) is one character, itself, and the byte after it is read afresh: a line feed after it still
// breaks the line. Decoding, stepping and counting agree.
TEST(TextLayout, Utf8DamagedLeadBytesSwallowNothing) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"\xE9\nB", {0xE9, 10, 'B'}},
        {"caf\xE9\n", {'c', 'a', 'f', 0xE9, 10}},
        {"\xC3Z\xC3\xA9", {0xC3, 'Z', 0xE9}},
        {"\xE2\x82\n", {0xE2, 0x82, 10}},
        {"\xF0\x9F\x98!", {0xF0, 0x9F, 0x98, '!'}},
        {"\xF0\xC3\xA9", {0xF0, 0xE9}},
        {"\xE2\n", {0xE2, 10}},
        {"\xE2\x82\xAC\xC3\xA9\n", {0x20AC, 0xE9, 10}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> codes;
        size_t pos = 0;
        while (pos < c.text.size())
            codes.push_back(Utf8Decode(c.text, pos));
        EXPECT_EQ(codes, c.codes) << c.text;
        EXPECT_EQ(Utf8Count(c.text, 0, c.text.size()), static_cast<int32_t>(c.codes.size())) << c.text;
        size_t stepped = 0;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            size_t decoded = stepped;
            Utf8Decode(c.text, decoded);
            stepped = Utf8Advance(c.text, stepped, 1);
            EXPECT_EQ(stepped, decoded) << c.text << " character " << i;
        }
    }
    // Laid out, the damaged byte and the letter after the line feed stand on two lines.
    const TestFont unicode(true);
    const TextLayoutSettings left = Settings(TextFlags::kLeft);
    const TextLayout layout(unicode, left, "\xE9\nb");
    EXPECT_EQ(layout.CountChars(), 3);
    const TextLayoutResult r = layout.Layout(0);
    ASSERT_EQ(r.mPageIndexEnd[0], 2 * 6);
    // Two lines of height 10 about the centre: the second one line below the first.
    EXPECT_FLOAT_EQ(QuadTop(r, 0), 10.0f);
    EXPECT_FLOAT_EQ(QuadTop(r, 1), 0.0f);
    EXPECT_FLOAT_EQ(QuadLeft(r, 1), 0.0f);
}

TEST(TextLayout, PagesAndLinesTable) {
    const TestFont font;
    struct Case {
        const char* name;
        std::string text;
        uint32_t flags;
        float maxWidth;
        int32_t maxLines;
        std::vector<int32_t> pageStarts;
        std::vector<float> quadTops;
        std::vector<float> quadLefts;
    };
    const Case cases[] = {
        {"single centred line", "ab", TextFlags::kCentred, 0, 2, {0, 2}, {5, 5}, {-10, 0}},
        {"right justified", "ab", TextFlags::kRight, 0, 2, {0, 2}, {5, 5}, {-20, -10}},
        {"left top", "ab", TextFlags::kLeft | TextFlags::kTop, 0, 2, {0, 2}, {0, 0}, {0, 10}},
        // Line feeds break lines but never pages while wrapping is off.
        {"explicit break", "a\nb", TextFlags::kLeft, 0, 1, {0, 3}, {5, -5}, {0, 0}},
        {"carriage return and feed", "a\r\nb", TextFlags::kLeft, 0, 0, {0, 4}, {15, -5}, {0, 0}},
        {"wrapped",
         "aa aa aa",
         TextFlags::kLeft,
         25,
         0,
         {0, 8},
         {15, 15, 5, 5, -5, -5},
         {0, 10, 0, 10, 0, 10}},
        {"five lines two per page",
         "aa aa aa aa aa",
         TextFlags::kLeft,
         25,
         2,
         {0, 6, 12, 14},
         {10, 10, 0, 0},
         {0, 10, 0, 10}},
        {"empty", "", TextFlags::kCentred, 0, 2, {0, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayoutSettings s = Settings(c.flags, c.maxWidth, c.maxLines);
        const TextLayout layout(font, s, c.text);
        const TextLayoutResult r = layout.Layout(0);
        EXPECT_EQ(r.mPageStarts, c.pageStarts);
        ASSERT_EQ(r.mPageIndexEnd[0], static_cast<int32_t>(c.quadTops.size()) * 6);
        for (size_t q = 0; q < c.quadTops.size(); ++q) {
            EXPECT_FLOAT_EQ(QuadTop(r, static_cast<int>(q)), c.quadTops[q]) << q;
            EXPECT_FLOAT_EQ(QuadLeft(r, static_cast<int>(q)), c.quadLefts[q]) << q;
        }
    }
}

// Every character of a page is drawn on it, whatever the alignment, when the layout breaks its lines
// where the pagination did not: a right-justified line tests each word against a width that leaves out
// its last character, and a word wider than the wrapping width breaks inside itself. Such a line goes on
// below; stopping at the page's line count would leave characters that no page shows.
TEST(TextLayout, EveryCharacterOfAPageIsDrawn) {
    const TestFont font;
    // Right justified with one and two lines a page; a word wider than the line, left and centred; lines
    // that fit.
    const std::pair<std::string, TextLayoutSettings> texts[] = {
        {"a b a b a b a b", Settings(TextFlags::kRight, 35, 1)},
        {"aa b a bb a b aa", Settings(TextFlags::kRight, 45, 2)},
        {"aa bbbbb a", Settings(TextFlags::kLeft, 35, 1)},
        {"a bbbbb aa", Settings(TextFlags::kCentred, 35, 2)},
        {"aa aa aa aa aa", Settings(TextFlags::kLeft, 25, 2)},
    };
    for (const auto& [text, settings] : texts) {
        SCOPED_TRACE(text);
        const TextLayout layout(font, settings, text);
        const std::vector<int32_t> starts = layout.BuildPages();
        for (size_t page = 0; page + 1 < starts.size(); ++page) {
            const std::string shown =
                text.substr(size_t(starts[page]), size_t(starts[page + 1] - starts[page]));
            const int32_t letters =
                int32_t(shown.size()) - int32_t(std::count(shown.begin(), shown.end(), ' '));
            EXPECT_EQ(layout.Layout(int32_t(page)).mPageIndexEnd[0], letters * 6)
                << "page " << page << ": " << shown;
        }
    }
}

// No page reaches below the lines "Text Max Lines To Display" gives it: the pages end where the layout
// ends its lines, a right-justified or centred word that breaks early, a word wider than the line that
// breaks inside itself and every line feed included. Every letter still shows on exactly one page.
TEST(TextLayout, NoPageSpansMoreLinesThanTheMaximum) {
    const TestFont font;
    const struct {
        std::string text;
        TextLayoutSettings settings;
        std::vector<int32_t> starts;
    } cases[] = {
        // Right justified, a line's width leaves out its last character: one letter a line, but the last.
        {"a b a b a b a b", Settings(TextFlags::kRight, 35, 1), {0, 2, 4, 6, 8, 10, 12, 15}},
        {"aa b a bb a b aa", Settings(TextFlags::kRight, 45, 2), {0, 5, 10, 16}},
        // "bbbbb" is wider than the line: four letters on one line, the fifth on the next.
        {"aa bbbbb a", Settings(TextFlags::kLeft, 35, 1), {0, 3, 7, 10}},
        {"a bbbbb aa", Settings(TextFlags::kCentred, 35, 2), {0, 6, 10}},
        // The empty line between two line feeds is one of the page's lines.
        {"ab\n\nab\nab ab", Settings(TextFlags::kLeft, 45, 2), {0, 4, 10, 12}},
        {"aa aa aa aa aa", Settings(TextFlags::kLeft, 25, 2), {0, 6, 12, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout layout(font, c.settings, c.text);
        const std::vector<int32_t> starts = layout.BuildPages();
        EXPECT_EQ(starts, c.starts);
        int32_t drawn = 0;
        for (size_t page = 0; page + 1 < starts.size(); ++page) {
            const TextLayoutResult r = layout.Layout(int32_t(page));
            const int32_t quads = r.mPageIndexEnd[0] / 6;
            drawn += quads;
            if (quads == 0)
                continue;
            // Lines step down by the font's height of 10 from the first line's top.
            const float first = QuadTop(r, 0);
            const float last = QuadTop(r, quads - 1);
            EXPECT_LE((first - last) / 10.0f + 1.0f, float(c.settings.mMaxLines)) << "page " << page;
        }
        const int32_t letters = int32_t(
            std::count_if(c.text.begin(), c.text.end(), [](char ch) { return ch != ' ' && ch != '\n'; }));
        EXPECT_EQ(drawn, letters);
    }
}

// The whitespace the pagination skips after a page's last line belongs to that page (to the text's end on
// the last page) but is drawn on no line below it: a tab there once made a quad, and grew the bounds, one
// line past the limit. A tab that starts a line inside the limit is still drawn.
TEST(TextLayout, WhitespaceAfterAPagesLastLineIsNotDrawn) {
    // One page: the top of each quad (the first line's top is 0, lines step down by 10) and the lowest
    // glyph position of its bounds.
    struct PageLines {
        std::vector<float> tops;
        float lowest;
    };
    const struct {
        const char* text;
        int32_t maxWidth;
        int32_t maxLines;
        std::vector<int32_t> starts; // where each page begins, then the text's length
        std::vector<PageLines> pages;
    } cases[] = {
        {"aa aa\n\t", 25, 2, {0, 7}, {{{0, 0, -10, -10}, -20}}},
        {"ab\n\tab", 45, 1, {0, 4, 6}, {{{0, 0}, -10}, {{0, 0}, -10}}},
        {"a\n\tb", 45, 2, {0, 4}, {{{0, -10, -10}, -20}}},
    };
    const TestFont font;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayoutSettings settings =
            Settings(TextFlags::kLeft | TextFlags::kTop, float(c.maxWidth), c.maxLines);
        const TextLayout layout(font, settings, c.text);
        ASSERT_EQ(layout.BuildPages(), c.starts);
        ASSERT_EQ(c.starts.size(), c.pages.size() + 1);
        for (size_t page = 0; page < c.pages.size(); ++page) {
            const TextLayoutResult r = layout.Layout(int32_t(page));
            std::vector<float> tops;
            for (int32_t q = 0; q < r.mPageIndexEnd[0] / 6; ++q)
                tops.push_back(QuadTop(r, q));
            EXPECT_EQ(tops, c.pages[page].tops) << "page " << page;
            EXPECT_FLOAT_EQ(r.mBounds[1], c.pages[page].lowest) << "page " << page;
        }
    }
}

TEST(TextLayout, LaterPagesAndCheckedPageIndex) {
    const TestFont font;
    const TextLayoutSettings s = Settings(TextFlags::kLeft, 25, 2);
    const TextLayout layout(font, s, "aa aa aa aa aa");
    const TextLayoutResult second = layout.Layout(1);
    EXPECT_EQ(second.mCurPage, 1);
    EXPECT_EQ(second.mGlyphVertexCount, 24); // "aa aa " : six characters
    EXPECT_EQ(second.mGlyphTexturePages, (std::vector<int32_t>{0, 0, -1, 0, 0, -1}));
    EXPECT_EQ(second.mPageIndexEnd[0], 24);
    const TextLayoutResult past = layout.Layout(7);
    EXPECT_EQ(past.mCurPage, 2);
    EXPECT_EQ(past.mGlyphVertexCount, 8);
    EXPECT_EQ(layout.Layout(-3).mCurPage, 0);
}

TEST(TextLayout, AlignmentBoundsAndHeight) {
    const TestFont font;
    const TextLayoutSettings centred = Settings(TextFlags::kCentred);
    const TextLayoutResult c = TextLayout(font, centred, "ab").Layout(0);
    EXPECT_FLOAT_EQ(c.mBounds[0], -10.0f);
    EXPECT_FLOAT_EQ(c.mBounds[2], 10.0f);
    const TextLayoutSettings right = Settings(TextFlags::kRight);
    const TextLayoutResult r = TextLayout(font, right, "ab").Layout(0);
    EXPECT_FLOAT_EQ(r.mBounds[0], -20.0f);
    EXPECT_FLOAT_EQ(r.mBounds[2], 0.0f);
    // One line measures minus a line; a middle-aligned single line starts half a line down.
    EXPECT_FLOAT_EQ(TextLayout(font, centred, "ab").GetTextHeight(), -10.0f);
    EXPECT_FLOAT_EQ(TextLayout(font, centred, "ab").GetFirstLineY(), -5.0f);
    EXPECT_FLOAT_EQ(TextLayout(font, centred, "a b").GetNextWordWidth(1), 20.0f);
    EXPECT_FLOAT_EQ(TextLayout(font, centred, "a\nb").GetNextWordWidth(1), 0.0f);
}

TEST(TextLayout, QuadCornersSkewAndHalfTexel) {
    TestFont font;
    font.mGlyphs['a'].mXOffset = 1.0f;
    font.mGlyphs['a'].mYOffset = 2.0f;
    TextLayoutSettings s = Settings(TextFlags::kLeft | TextFlags::kTop);
    s.mSkew = 1.0f;
    const TextLayoutResult r = TextLayout(font, s, "a").Layout(0);
    // Pen (0, -10), height 10: top edge at -2, bottom at -12; skew moves the top right, bottom left.
    const std::vector<float> expected = {
        2.0f,  -2.0f,  0.25f + 1 / 128.0f, 0.0f + 1 / 64.0f,
        0.0f,  -12.0f, 0.25f + 1 / 128.0f, 0.125f + 1 / 64.0f,
        8.0f,  -12.0f, 0.5f + 1 / 128.0f,  0.125f + 1 / 64.0f,
        10.0f, -2.0f,  0.5f + 1 / 128.0f,  0.0f + 1 / 64.0f,
    };
    ASSERT_EQ(r.mGlyphVertices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(r.mGlyphVertices[i], expected[i]) << i;
    }
}

TEST(TextLayout, TwoTexturePagesGiveTwoIndexRanges) {
    const TestFont font(false, true);
    const TextLayoutSettings s = Settings(TextFlags::kLeft);
    const TextLayoutResult r = TextLayout(font, s, "bab").Layout(0);
    EXPECT_EQ(r.mPageIndexEnd, (std::array<int32_t, 4>{6, 18, 0, 0}));
    EXPECT_EQ(r.mGlyphTexturePages, (std::vector<int32_t>{1, 0, 1}));
    // Page 0's quad ('a' at pen 10) comes first, then both 'b' quads.
    EXPECT_FLOAT_EQ(QuadLeft(r, 0), 10.0f);
    EXPECT_FLOAT_EQ(QuadLeft(r, 1), 0.0f);
    EXPECT_FLOAT_EQ(QuadLeft(r, 2), 20.0f);
    EXPECT_EQ(CountGlyphsOnTexturePage(r.mGlyphTexturePages, 3, 1), 2);
    EXPECT_EQ(CountGlyphsOnTexturePage(r.mGlyphTexturePages, 1, 0), 0);
    EXPECT_EQ(CountGlyphsOnTexturePage(r.mGlyphTexturePages, 0, 1), 0);
}

// A sequence cut off by the end of the text is one character, its lead byte, as any other damaged lead
// byte is: the text keeps its one line (no line break is made up), and nothing past the end is read.
TEST(TextLayout, TruncatedSequenceReadsAsItsLeadByte) {
    const TestFont font(true);
    for (const uint32_t flags : {TextFlags::kLeft, TextFlags::kLeft | TextFlags::kBackground}) {
        const TextLayoutSettings s = Settings(flags);
        const TextLayoutResult r = TextLayout(font, s, "a\xC3").Layout(0);
        EXPECT_EQ(r.mPageStarts, (std::vector<int32_t>{0, 2})) << flags;
        EXPECT_EQ(r.mGlyphTexturePages, (std::vector<int32_t>{0, 0})) << flags;
        // Laid out as two glyphs of one line are.
        EXPECT_EQ(r.mBounds, TextLayout(font, s, "ab").Layout(0).mBounds) << flags;
    }
    const TextLayoutSettings s = Settings(TextFlags::kLeft);
    const TextLayoutResult e = TextLayout(font, s, "\xC3\xA9").Layout(0);
    EXPECT_EQ(e.mPageStarts, (std::vector<int32_t>{0, 1}));
}

TEST(TextLayout, EmptyTextWithBackgroundUsesTheMinimumSize) {
    const TestFont font;
    TextLayoutSettings s = Settings(TextFlags::kCentred | TextFlags::kBackground);
    s.mMinWidth = 100.0f;
    s.mMinHeight = 40.0f;
    s.mExtrudeX = 2.0f;
    s.mExtrudeY = 3.0f;
    const TextLayoutResult r = TextLayout(font, s, "").Layout(0);
    EXPECT_TRUE(r.mbHasBackground);
    EXPECT_EQ(r.mGlyphVertexCount, 0);
    EXPECT_EQ(r.mBounds, (std::array<float, 4>{-52.0f, -23.0f, 52.0f, 23.0f}));
    EXPECT_FLOAT_EQ(r.mBackgroundVertices[0], -52.0f); // p0 (minX - ex, maxY)
    EXPECT_FLOAT_EQ(r.mBackgroundVertices[1], 20.0f);
    EXPECT_FLOAT_EQ(r.mBackgroundVertices[5], 23.0f); // p2 (minX, maxY + ey)

    // Left justified and narrower than the minimum: the right edge moves, the left stays.
    s.mFlags = TextFlags::kLeft | TextFlags::kBackground;
    const TextLayoutResult left = TextLayout(font, s, "a").Layout(0);
    EXPECT_FLOAT_EQ(left.mBounds[0], -2.0f);
    EXPECT_FLOAT_EQ(left.mBounds[2], 102.0f);
    const TextLayoutSettings leftOnly = Settings(TextFlags::kLeft);
    EXPECT_FALSE(TextLayout(font, leftOnly, "").Layout(0).mbHasBackground);
}

TEST(TextLayout, PagePastTheSharedIndexBufferIsClipped) {
    const TestFont font;
    const TextLayoutSettings s = Settings(TextFlags::kLeft);
    const std::string text(16385, 'a');
    const TextLayoutResult r = TextLayout(font, s, text).Layout(0);
    EXPECT_EQ(r.mGlyphVertexCount, 4 * 16385);
    EXPECT_EQ(r.mPageIndexEnd[0], 16384 * 6);
    EXPECT_EQ(r.mGlyphTexturePages.back(), -1);
    EXPECT_EQ(r.mGlyphVertices.back(), 0.0f);
}

// The line split of the script measurements: line breaks always start a line (the break stays on the
// line it ends, "\r\n" makes two); with wrap on, a word that would pass the width starts the next line
// after the spaces before it (kept on the old line), a word wider than the width breaks where the pen
// passes it, and the line limit ends the walk at the break that would reach it.
TEST(TextLayout, SplitLinesTable) {
    const TestFont font;
    struct Case {
        const char* what;
        std::string text;
        float maxWidth;
        int32_t maxLines;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", 0.0f, 0, {""}},
        {"line feed", "ab\nb", 0.0f, 0, {"ab\n", "b"}},
        {"carriage return and line feed", "a\r\nb", 0.0f, 0, {"a\r", "\n", "b"}},
        {"wrapped words", "aa bb aa", 25.0f, 0, {"aa ", "bb ", "aa"}},
        {"line limit", "aa bb aa", 25.0f, 3, {"aa ", "bb "}},
        {"long word", "aaaaa", 25.0f, 0, {"aaaa", "a"}},
        {"trailing spaces", "aa   ", 15.0f, 0, {"aa   "}},
    };
    for (const Case& c : cases) {
        const TextLayoutSettings settings = Settings(TextFlags::kLeft, c.maxWidth, c.maxLines);
        std::vector<std::string> lines;
        const TextLayout layout(font, settings, c.text);
        EXPECT_EQ(layout.SplitLines(&lines), static_cast<int32_t>(c.lines.size())) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(layout.SplitLines(nullptr), static_cast<int32_t>(c.lines.size())) << c.what;
    }
}

// Right justified, the line split tests a word against no width (its first line starts at 0, so the
// first word ends it), but a pen inside a word against the wrapping width: "abc def" splits after the
// first word only, and a word of 13 characters (130 units) at a width of 100 breaks where the pen passes
// 100, after its twelfth character.
TEST(TextLayout, SplitLinesRightJustified) {
    const TestFont font;
    const TextLayoutSettings settings = Settings(TextFlags::kRight, 100.0f, 0);
    std::vector<std::string> lines;
    EXPECT_EQ(TextLayout(font, settings, "abc def").SplitLines(&lines), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"abc ", "def"}));
    lines.clear();
    EXPECT_EQ(TextLayout(font, settings, "abcdefghijklm").SplitLines(&lines), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdefghijkl", "m"}));
}

// A line limit of the most negative int (any int can come from data) is no limit: the height counts
// every break and the wrapped text stays one page.
TEST(TextLayout, MostNegativeLineLimitIsNoLimit) {
    const TestFont font;
    const TextLayoutSettings settings = Settings(TextFlags::kLeft, 25.0f, INT32_MIN);
    const TextLayout layout(font, settings, "aa aa aa\nbb bb");
    EXPECT_EQ(layout.GetTextHeight(), 40.0f);
    EXPECT_EQ(layout.BuildPages(), (std::vector<int32_t>{0, 14}));
    EXPECT_EQ(layout.SplitLines(nullptr), 5);
}
