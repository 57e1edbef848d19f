// The text render objects' view of a font, converting glyph records on first use.
#include "lang/FontTextView.h"

#include <unordered_map>

#include "lang/Font.h"
#include "object/Handle.h"
#include "render/C3Texture.h"
#include "render/objects/TextLayout.h"

namespace {

class FontTextView final : public TextLayoutFont {
public:
    explicit FontTextView(const Font& font) : mFont(font) {}

    bool IsUnicode() const override { return mFont.mbUnicode; }
    float GetHeight() const override { return mFont.mHeight; }
    float GetFontScale() const override { return mFont.mFontScale; }
    const TextGlyph* GetGlyph(uint32_t code) const override {
        if (code < kTableCodes) {
            uint8_t& state = mTableState[code];
            if (state == eUnconverted)
                state = Convert(mFont.GetGlyph(code), mTable[code]) ? eConverted : eAbsent;
            return state == eConverted ? &mTable[code] : nullptr;
        }
        const auto cached = mGlyphs.find(code);
        if (cached != mGlyphs.end())
            return cached->second ? &*cached->second : nullptr;
        const Font::GlyphInfo* const info = mFont.GetGlyph(code);
        std::unique_ptr<TextGlyph>& slot = mGlyphs[code];
        if (info) {
            slot = std::make_unique<TextGlyph>();
            Convert(info, *slot);
        }
        return slot.get();
    }
    int32_t GetPageCount() const override { return int32_t(mFont.mTexturePages.size()); }
    uint32_t GetFontSerial() const override { return mFont.GetSerial(); }
    float GetPageWidth(int32_t page) const override {
        const C3Texture* const texture = GetPageTexture(page);
        return texture ? float(texture->mWidth) : 0.0f;
    }
    float GetPageHeight(int32_t page) const override {
        const C3Texture* const texture = GetPageTexture(page);
        return texture ? float(texture->mHeight) : 0.0f;
    }
    C3Texture* GetPageTexture(int32_t page) const override {
        if (page < 0 || size_t(page) >= mFont.mTexturePages.size())
            return nullptr;
        return mFont.mTexturePages[size_t(page)].get();
    }

private:
    // The record as the layout reads it; false when there is none.
    static bool Convert(const Font::GlyphInfo* info, TextGlyph& glyph) {
        if (!info)
            return false;
        glyph.mTexturePage = info->mTexturePage;
        glyph.mLeft = info->mGlyph.left;
        glyph.mRight = info->mGlyph.right;
        glyph.mTop = info->mGlyph.top;
        glyph.mBottom = info->mGlyph.bottom;
        glyph.mWidth = info->mWidth;
        glyph.mHeight = info->mHeight;
        glyph.mXOffset = info->mXOffset;
        glyph.mYOffset = info->mYOffset;
        glyph.mXAdvance = info->mXAdvance;
        return true;
    }

    // A view lives for one draw or one measurement, so most glyphs are converted once per view: the codes
    // most texts are made of are converted into a table of the view, without an allocation each.
    static constexpr uint32_t kTableCodes = 128;
    enum TableState : uint8_t { eUnconverted, eAbsent, eConverted };

    const Font& mFont;
    mutable TextGlyph mTable[kTableCodes];
    mutable uint8_t mTableState[kTableCodes] = {};
    // Converted glyphs of the other codes (null: the font has neither the code nor the stand-in); stable
    // addresses.
    mutable std::unordered_map<uint32_t, std::unique_ptr<TextGlyph>> mGlyphs;
};

} // namespace

std::unique_ptr<TextLayoutFont> MakeFontTextView(const HandleBase& font) {
    const Font* const loaded = static_cast<const Font*>(font.GetObject());
    if (!loaded)
        return nullptr;
    return MakeFontTextView(*loaded);
}

std::unique_ptr<TextLayoutFont> MakeFontTextView(const Font& font) {
    return std::make_unique<FontTextView>(font);
}
