// The text render objects' view of a font: glyph metrics, page sizes and page textures of a loaded
// "font" resource, installed into their hook at start-up.
#pragma once
#include <memory>

class Font;
class HandleBase;
class TextLayoutFont;

// A view of the font the handle loads; null when it is empty or the font does not load.
std::unique_ptr<TextLayoutFont> MakeFontTextView(const HandleBase& font);
// A view of a loaded font, which must outlive it.
std::unique_ptr<TextLayoutFont> MakeFontTextView(const Font& font);
