// The default font's handle, pointed at "default.font" on first request, and its view for the debug
// strings.
#include "lang/DefaultFont.h"

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "lang/Font.h"
#include "lang/FontTextView.h"
#include "object/Handle.h"
#include "render/objects/TextLayout.h"

namespace {

constexpr const char* kDefaultFontFile = "default.font";

Handle<Font>& DefaultFontHandle() {
    static Handle<Font> handle;
    return handle;
}

// The view and the font it shows; a font loaded again gets a new view. Known by its serial as well as its
// address: a new font object may take the address of the one it replaces, and the view keeps glyphs it
// converted from the old one.
struct DefaultFontView {
    const Font* mpFont = nullptr;
    uint32_t mSerial = 0;
    std::unique_ptr<TextLayoutFont> mpView;
};
DefaultFontView& CachedView() {
    static DefaultFontView view;
    return view;
}

} // namespace

Font* GetDefaultFont() {
    Handle<Font>& handle = DefaultFontHandle();
    // A handle whose entry lost its object (evicted, or never loadable) is pointed at the file again.
    if (handle.IsEmpty() || !handle.GetObject())
        handle = Handle<Font>(String(kDefaultFontFile));
    return handle.GetObject();
}

const TextLayoutFont* GetDefaultFontView() {
    const Font* const font = GetDefaultFont();
    DefaultFontView& cached = CachedView();
    if (cached.mpFont != font || (font && cached.mSerial != font->GetSerial())) {
        cached.mpView = font ? MakeFontTextView(*font) : nullptr;
        cached.mpFont = font;
        cached.mSerial = font ? font->GetSerial() : 0;
    }
    return cached.mpView.get();
}

void ReleaseDefaultFont() {
    CachedView() = DefaultFontView();
    DefaultFontHandle().Clear();
}
