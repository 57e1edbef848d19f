// A font for the fuzz targets that lay text out: every printable character advances 6 units (5 wide, 7
// high, font height 8), a space has no width, code 0 stands in for the rest; one texture page.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "render/objects/TextLayout.h"

class HandleBase;

class FuzzTextFont final : public TextLayoutFont {
public:
    FuzzTextFont() {
        for (uint32_t c = 0; c < 128; ++c) {
            TextGlyph g;
            g.mRight = 0.1f;
            g.mBottom = 0.1f;
            g.mWidth = c == ' ' ? 0.0f : 5.0f;
            g.mHeight = 7.0f;
            g.mXAdvance = 6.0f;
            mGlyphs[c] = g;
        }
    }
    bool IsUnicode() const override { return true; }
    float GetHeight() const override { return 8.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t code) const override {
        const auto it = mGlyphs.find(code);
        return it != mGlyphs.end() ? &it->second : &mGlyphs.at(0);
    }
    int32_t GetPageCount() const override { return 1; }
    float GetPageWidth(int32_t) const override { return 64.0f; }
    float GetPageHeight(int32_t) const override { return 64.0f; }

    // The text objects' font view, whatever font they name.
    static std::unique_ptr<TextLayoutFont> Make(const HandleBase&) {
        return std::make_unique<FuzzTextFont>();
    }

private:
    std::map<uint32_t, TextGlyph> mGlyphs;
};
