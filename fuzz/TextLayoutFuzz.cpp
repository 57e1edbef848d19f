// Fuzz target: any bytes as a text object's string, laid out with wrapping, paging and a two-page font, left,
// centred and right justified.
#include "fuzz/support/FuzzTarget.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/TextLayout.h"

#include <algorithm>
#include <string_view>

namespace {

class FuzzFont : public TextLayoutFont {
public:
    explicit FuzzFont(bool unicode) : mbUnicode(unicode) {
        mGlyphs[0].mWidth = 8.0f;
        mGlyphs[0].mHeight = 10.0f;
        mGlyphs[0].mXAdvance = 10.0f;
        mGlyphs[1] = mGlyphs[0];
        mGlyphs[1].mTexturePage = 1;
    }
    bool IsUnicode() const override { return mbUnicode; }
    float GetHeight() const override { return 10.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t code) const override { return &mGlyphs[code & 1u]; }
    int32_t GetPageCount() const override { return 2; }
    float GetPageWidth(int32_t) const override { return 64.0f; }
    float GetPageHeight(int32_t) const override { return 64.0f; }
    TextGlyph mGlyphs[2];
    bool mbUnicode;
};

// The wrapped layouts tried: the first is the one this target has always used; a right-justified line
// breaks before its last character, a left one only past the width.
struct TextLayoutFuzzCase {
    uint32_t mAlign;
    float mMaxWidth;
    int32_t mMaxLines;
};
constexpr TextLayoutFuzzCase kTextLayoutFuzzCases[] = {
    {TextFlags::kCentred, 45.0f, 2},
    {TextFlags::kLeft, 35.0f, 1},
    {TextFlags::kRight, 45.0f, 3},
};
// Every glyph of the font is 10 high at leading 1, so lines step down by 10; half a line is the slack.
constexpr float kTextLayoutFuzzLineStep = 10.0f;
constexpr float kTextLayoutFuzzLineSlack = 5.0f;

bool IsTextLayoutFuzzBlank(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One page drawn: every character that is not blank owns a quad, and the quads span no more lines
// than the page may hold. A page past the quad buffer is clipped and told on the console: not checked.
void CheckTextLayoutFuzzPage(const TextLayout& layout, const TextLayoutResult& r, int32_t maxLines) {
    const size_t first = static_cast<size_t>(r.mPageStarts[static_cast<size_t>(r.mCurPage)]);
    const size_t last = static_cast<size_t>(r.mPageStarts[static_cast<size_t>(r.mCurPage) + 1]);
    if (last - first > static_cast<size_t>(BuiltInDrawResources::kQuadCount))
        return;
    size_t pos = layout.AdvanceChars(0, static_cast<int32_t>(first));
    for (size_t k = 0; k < last - first; ++k)
        if (!IsTextLayoutFuzzBlank(layout.ReadChar(pos)) && r.mGlyphTexturePages[k] < 0)
            FuzzFail("a character of the page is not drawn");
    const int32_t quads = r.mPageIndexEnd[1] / kTextQuadIndices;
    float top = 0.0f;
    float bottom = 0.0f;
    for (int32_t q = 0; q < quads; ++q) {
        const float y = r.mGlyphVertices[static_cast<size_t>(q * kTextQuadVertices * kTextVertexFloats) + 1];
        top = q == 0 ? y : std::max(top, y);
        bottom = q == 0 ? y : std::min(bottom, y);
    }
    if (top - bottom > kTextLayoutFuzzLineStep * static_cast<float>(maxLines - 1) + kTextLayoutFuzzLineSlack)
        FuzzFail("a page draws more lines than its limit");
}

} // namespace

// Whatever the bytes, the decoder never passes the end, page starts rise to the character count, the
// layout writes no more quads than the page has characters, every character that is not blank is drawn
// on its page, and no page draws more lines than its limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t before = pos;
        Utf8Decode(text, pos);
        if (pos <= before || pos > text.size())
            FuzzFail("the decoder did not move forward inside the text");
    }
    for (const bool unicode : {false, true}) {
        for (const TextLayoutFuzzCase& c : kTextLayoutFuzzCases) {
            const FuzzFont font(unicode);
            TextLayoutSettings settings;
            settings.mFlags = c.mAlign | TextFlags::kWordWrap | TextFlags::kBackground;
            settings.mMaxWidth = c.mMaxWidth;
            settings.mMaxLines = c.mMaxLines;
            const TextLayout layout(font, settings, text);
            // The first two pages and the last.
            for (const int32_t page : {0, 1, 1000}) {
                const TextLayoutResult r = layout.Layout(page);
                if (r.mPageStarts.empty() || r.mPageStarts.back() != layout.CountChars())
                    FuzzFail("the page list does not end at the character count");
                for (size_t i = 1; i < r.mPageStarts.size(); ++i)
                    if (r.mPageStarts[i] < r.mPageStarts[i - 1])
                        FuzzFail("page starts go backwards");
                if (r.mPageIndexEnd[1] > r.mGlyphVertexCount / 4 * 6)
                    FuzzFail("more quads than characters on the page");
                CheckTextLayoutFuzzPage(layout, r, c.mMaxLines);
            }
        }
    }
    return 0;
}
