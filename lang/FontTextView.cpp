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
        const auto cached = mGlyphs.find(code);
        if (cached != mGlyphs.end())
            return cached->second ? &*cached->second : nullptr;
        const Font::GlyphInfo* const info = mFont.GetGlyph(code);
        std::unique_ptr<TextGlyph>& slot = mGlyphs[code];
        if (info) {
            slot = std::make_unique<TextGlyph>();
            slot->mTexturePage = info->mTexturePage;
            slot->mLeft = info->mGlyph.left;
            slot->mRight = info->mGlyph.right;
            slot->mTop = info->mGlyph.top;
            slot->mBottom = info->mGlyph.bottom;
            slot->mWidth = info->mWidth;
            slot->mHeight = info->mHeight;
            slot->mXOffset = info->mXOffset;
            slot->mYOffset = info->mYOffset;
            slot->mXAdvance = info->mXAdvance;
        }
        return slot.get();
    }
    int32_t GetPageCount() const override { return int32_t(mFont.mTexturePages.size()); }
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
    const Font& mFont;
    // Converted glyphs by code (null: the font has neither the code nor the stand-in); stable addresses.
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
