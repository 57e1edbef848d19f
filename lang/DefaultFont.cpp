// The default font's handle, pointed at "default.font" on first request.
#include "lang/DefaultFont.h"

#include "foundation/String.h"
#include "lang/Font.h"
#include "object/Handle.h"

namespace {

constexpr const char* kDefaultFontFile = "default.font";

Handle<Font>& DefaultFontHandle() {
    static Handle<Font> handle;
    return handle;
}

} // namespace

Font* GetDefaultFont() {
    Handle<Font>& handle = DefaultFontHandle();
    // A handle whose entry lost its object (evicted, or never loadable) is pointed at the file again.
    if (handle.IsEmpty() || !handle.GetObject())
        handle = Handle<Font>(String(kDefaultFontFile));
    return handle.GetObject();
}

void ReleaseDefaultFont() {
    DefaultFontHandle().Clear();
}
