// The default font's handle, pointed at "default.font" on first request, and its view for the debug
// strings.
#include "lang/DefaultFont.h"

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

// The view and the font it shows; a font loaded again (another object) gets a new view.
struct DefaultFontView {
    const Font* mpFont = nullptr;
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
    if (cached.mpFont != font) {
        cached.mpView = font ? MakeFontTextView(*font) : nullptr;
        cached.mpFont = font;
    }
    return cached.mpView.get();
}

void ReleaseDefaultFont() {
    CachedView() = DefaultFontView();
    DefaultFontHandle().Clear();
}
