// Fuzz target: any bytes as a text object's string, laid out with wrapping, paging and a two-page font.
#include "fuzz/support/FuzzTarget.h"
#include "render/objects/TextLayout.h"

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

} // namespace

// Whatever the bytes, the decoder never passes the end, page starts rise to the character count, and
// the layout writes no more quads than the page has characters.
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
        const FuzzFont font(unicode);
        TextLayoutSettings settings;
        settings.mFlags = TextFlags::kCentred | TextFlags::kWordWrap | TextFlags::kBackground;
        settings.mMaxWidth = 45.0f;
        settings.mMaxLines = 2;
        const TextLayout layout(font, settings, text);
        for (const int32_t page : {0, 1, 1000}) {
            const TextLayoutResult r = layout.Layout(page);
            if (r.mPageStarts.empty() || r.mPageStarts.back() != layout.CountChars())
                FuzzFail("the page list does not end at the character count");
            for (size_t i = 1; i < r.mPageStarts.size(); ++i)
                if (r.mPageStarts[i] < r.mPageStarts[i - 1])
                    FuzzFail("page starts go backwards");
            if (r.mPageIndexEnd[1] > r.mGlyphVertexCount / 4 * 6)
                FuzzFail("more quads than characters on the page");
        }
    }
    return 0;
}
