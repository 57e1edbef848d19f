// Icon files (".ico"): the directory of images, and one image decoded into RGBA pixels for the
// window's icon. Images stored as device-independent bitmaps (1, 4, 8, 24 and 32 bits a pixel, with
// their transparency masks) decode; PNG-compressed images are passed over.
#pragma once
#include <cstddef>
#include <cstdint>

class String;
namespace platform {
struct IconImage;
}

// Decodes the image nearest `wantedSize` x `wantedSize` (the nearest width first, then the most bits a
// pixel, the first of equals). False, with the reason in `error`, for a damaged file or one without a
// bitmap image; `out` is then untouched.
bool DecodeIconFile(const uint8_t* data, size_t size, int32_t wantedSize, platform::IconImage& out,
                    String& error);
