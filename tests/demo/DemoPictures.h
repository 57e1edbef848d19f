// What the demo games' picture tests share: the pictures a scripted session takes (through "ScreenShot"
// while CV_CAPTURE_FOLDER is set), where the story says they show something, and how a text line on its
// band looks there.
#pragma once
#include "tests/demo/EngineRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace demotest {

// A picture the engine wrote ("P6", its size, 255, then RGB rows top first); empty when unreadable.
struct Picture {
    int mWidth = 0;
    int mHeight = 0;
    std::string mRgb;
    // The pixel as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const size_t at = (size_t(y) * size_t(mWidth) + size_t(x)) * 3;
        return uint32_t(uint8_t(mRgb[at])) << 16 | uint32_t(uint8_t(mRgb[at + 1])) << 8 |
               uint8_t(mRgb[at + 2]);
    }
};

inline Picture ReadPicture(const std::string& bytes) {
    Picture picture;
    int maxValue = 0, consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &picture.mWidth, &picture.mHeight, &maxValue,
                    &consumed) != 3 ||
        maxValue != 255 || picture.mWidth <= 0 || picture.mHeight <= 0)
        return Picture();
    picture.mRgb = bytes.substr(size_t(consumed) + 1);
    if (picture.mRgb.size() != size_t(picture.mWidth) * size_t(picture.mHeight) * 3)
        return Picture();
    return picture;
}

// Where a game's story says a picture shows something: "<game>: picture <name> shows <what> at <x>, <y>"
// (the harbour's lines begin "Demo").
inline bool PicturePlace(const std::string& console, const std::string& name, int& x, int& y,
                         const std::string& game = "Demo") {
    const std::string line = LineWith(console, game + ": picture " + name + " shows ");
    const size_t at = line.rfind(" at ");
    return at != std::string::npos && std::sscanf(line.c_str() + at, " at %d, %d", &x, &y) == 2;
}

// A text line with its band, as the demo games draw them: in the box around its anchor most pixels are the
// dark band (every channel below 0x50; neither the sky, the quay's planks nor the agents are that dark),
// some are its light letters (red and green above 0xC0), and none is the clear colour.
struct LineLook {
    double mDark = 0.0;
    double mLight = 0.0;
    int mClear = 0;
};

inline LineLook LookAt(const Picture& picture, uint32_t clear, int left, int top, int right, int bottom) {
    int dark = 0, light = 0, all = 0;
    LineLook look;
    for (int y = std::max(top, 0); y < std::min(bottom, picture.mHeight); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, picture.mWidth); ++x) {
            const uint32_t p = picture.At(x, y);
            const uint32_t r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
            ++all;
            dark += r < 0x50 && g < 0x50 && b < 0x50 ? 1 : 0;
            light += r > 0xC0 && g > 0xC0 ? 1 : 0;
            look.mClear += p == clear ? 1 : 0;
        }
    }
    look.mDark = all ? double(dark) / all : 0.0;
    look.mLight = all ? double(light) / all : 0.0;
    return look;
}

} // namespace demotest
