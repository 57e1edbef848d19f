// Fuzz target: a ".font" file read into a font, in any of the stream forms.
#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "lang/Font.h"
#include "lang/LangMetaTypes.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3Texture.h"

#include <memory>

namespace {

void RegisterFontReadTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
}

} // namespace

// Whatever the bytes, the read ends cleanly; a font holds no more glyphs than the file had bytes and
// never more than four pages; every glyph of a font read names one of its pages; a failed read leaves
// the font empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterFontReadTypes();
    Font font;
    const bool read = FuzzReadObject(data, size, "fuzz.font", font);
    if (font.mGlyphInfo.size() > size)
        FuzzFail("the font holds more glyphs than the file held bytes");
    if (font.mTexturePages.size() > size_t(Font::kMaxTexturePages))
        FuzzFail("the font holds more than four pages");
    for (const auto& [code, glyph] : font.mGlyphInfo)
        if (glyph.mTexturePage < 0 || size_t(glyph.mTexturePage) >= font.mTexturePages.size())
            FuzzFail("a glyph names a page the font lacks");
    if (!read && (!font.mGlyphInfo.empty() || !font.mTexturePages.empty()))
        FuzzFail("a failed read left glyphs or pages behind");
    return 0;
}

// A font of two glyphs on one (empty) page, as our own writer makes it, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterFontReadTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        Font font;
        font.mName = String("seed");
        font.mHeight = 12.0f;
        font.mGlyphInfo[0].mGlyph.right = 0.1f;
        font.mGlyphInfo[65].mGlyph.right = 0.2f;
        font.mTexturePages.push_back(std::make_unique<C3Texture>());
        FuzzAppendSeed(font, form, "seed.font", out);
    }
}
