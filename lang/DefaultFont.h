// The default font ("default.font" of the game's files): the font of the engine's diagnostic strings,
// found through the object cache on first use and let go with the render device's built-in resources.
// Main thread only.
#pragma once

class Font;
class TextLayoutFont;

// The loaded font; null when the game has none or it does not load (callers then draw no string).
Font* GetDefaultFont();
// The render objects' view of the loaded font (the debug strings draw with it), kept while the font
// stays the same; null when there is no font.
const TextLayoutFont* GetDefaultFontView();
// Forgets the font and its view; the next request finds it again.
void ReleaseDefaultFont();
