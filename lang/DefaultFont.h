// The default font ("default.font" of the game's files): the font of the engine's diagnostic strings,
// found through the object cache on first use and let go with the render device's built-in resources.
// Main thread only.
#pragma once

class Font;

// The loaded font; null when the game has none or it does not load (callers then draw no string).
Font* GetDefaultFont();
// Forgets the font; the next request finds it again.
void ReleaseDefaultFont();
