// Whole frames of the frame driver on the headless OpenGL device, read back from the back buffer and
// compared with reference images kept in the tree: with the post-effect chain (glow step, four blur steps
// and the glow pass to the back buffer) and without it (the scene straight to the back buffer). The
// tolerance lets the software rasteriser's rounding pass; a flip, a channel swap, a lost blend or a
// missing pass do not.
//
// On a mismatch the frame read back is written beside the test's temporary files and its path printed.
// CV_UPDATE_REFERENCE_IMAGES=1 writes the frames over the reference images instead (check them by eye).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/gl/ReferenceFrameScene.h"
#include "tests/gl/ReferenceImages.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TgaImage.h"

namespace cvtest {
namespace {

// Small enough to keep in the tree and to draw in well under a second, wide as the screens the engine
// letterboxes for (16:9).
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 90;

// One pixel within the channel tolerance. The frame's pixel allowance does not apply to a single pixel:
// it would let any colour pass.
bool PixelNear(uint32_t actual, uint32_t expected) {
    return Compare({actual}, {expected}).mLargest <= kChannelTolerance;
}

TgaImage ImageOf(std::vector<uint32_t> pixels) {
    TgaImage image;
    image.mWidth = kWidth;
    image.mHeight = kHeight;
    image.mPixels = std::move(pixels);
    return image;
}

class GlReferenceFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!mScene.Start(kWidth, kHeight, error)) {
            if (mScene.IsGlMissing())
                GTEST_SKIP() << "no OpenGL device without a display: " << error;
            FAIL() << error;
        }
    }

    // The frame of the path, read back from the back buffer.
    std::vector<uint32_t> DrawAndRead(bool postEffects) {
        mScene.DrawFrame(postEffects);
        return mScene.ReadBackBuffer();
    }

    ReferenceFrameScene mScene;
};

struct FrameCase {
    const char* mName;
    bool mbPostEffects;
};
const FrameCase kFrames[] = {{"frame_post_effects", true}, {"frame_plain", false}};

// Each path's frame matches its reference image; the plain frame follows the post-effect one, so state
// the chain leaves behind (bound targets, samplers, the blur switches) would show in it.
TEST_F(GlReferenceFrame, FramesMatchTheReferenceImages) {
    const bool update = ReferenceUpdateRequested();
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.mName);
        const std::vector<uint32_t> pixels = DrawAndRead(c.mbPostEffects);
        ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight) << "the back buffer could not be read";
        std::string error;
        if (update) {
            ASSERT_TRUE(WriteTgaFile(ReferencePath(c.mName), ImageOf(pixels), error)) << error;
            std::printf("rewrote %s\n", ReferencePath(c.mName).c_str());
            continue;
        }
        TgaImage expected;
        ASSERT_TRUE(ReadTgaFile(ReferencePath(c.mName), expected, error)) << error;
        ASSERT_EQ(expected.mWidth, kWidth);
        ASSERT_EQ(expected.mHeight, kHeight);
        const Difference d = Compare(pixels, expected.mPixels);
        if (!Matches(d)) {
            const std::string actual = ActualPath(c.mName);
            WriteTgaFile(actual, ImageOf(pixels), error);
            ADD_FAILURE() << d.mDiffering << " pixels differ by more than " << kChannelTolerance
                          << " levels (largest " << d.mLargest << "), the first at x " << d.mFirst % kWidth
                          << ", y " << d.mFirst / kWidth << "; the frame drawn is " << actual
                          << " (CV_UPDATE_REFERENCE_IMAGES=1 makes it the reference)";
        }
    }
}

// The tolerance catches what the test is for: the reference flipped upside down, with red and blue
// swapped, or with the other path's frame (the post-effect chain missing, or added) is no match.
TEST(GlReferenceImages, ToleranceCatchesWrongFrames) {
    std::string error;
    TgaImage post;
    TgaImage plain;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kFrames[0].mName), post, error)) << error;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kFrames[1].mName), plain, error)) << error;
    ASSERT_EQ(post.mPixels.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(plain.mPixels.size(), post.mPixels.size());

    std::vector<uint32_t> flipped(post.mPixels.size());
    std::vector<uint32_t> swapped(post.mPixels.size());
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t p = post.mPixels[y * kWidth + x];
            flipped[(kHeight - 1 - y) * kWidth + x] = p;
            swapped[y * kWidth + x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
        }
    EXPECT_TRUE(Matches(Compare(post.mPixels, post.mPixels)));
    EXPECT_FALSE(Matches(Compare(flipped, post.mPixels))) << "upside down";
    EXPECT_FALSE(Matches(Compare(swapped, post.mPixels))) << "red and blue swapped";
    EXPECT_FALSE(Matches(Compare(plain.mPixels, post.mPixels))) << "without the post-effect chain";
}

// The reference images themselves show the scene as it is made, so a reference rewritten from a wrong
// frame does not pass unnoticed: the clear colour (0.1, 0.15, 0.3), the quadrant texture the right way up
// and in its channels, the half-transparent orange quad blended over the background, the glowing quad's
// tint (1, 1, 0.6) which the glow pass saturates, and the glow's halo only in the post-effect frame.
TEST(GlReferenceImages, ImagesShowTheScene) {
    std::string error;
    TgaImage images[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ReadTgaFile(ReferencePath(kFrames[i].mName), images[i], error)) << error;
        ASSERT_EQ(images[i].mPixels.size(), size_t(kWidth) * kHeight);
    }
    const TgaImage& post = images[0];
    const TgaImage& plain = images[1];
    const auto at = [](const TgaImage& image, uint32_t x, uint32_t y) {
        return image.mPixels[y * kWidth + x];
    };
    struct Probe {
        const char* mWhat;
        const TgaImage* mpImage;
        uint32_t mX, mY;
        uint32_t mColour; // 0xRRGGBB
    };
    const Probe probes[] = {
        {"background", &plain, 2, 2, 0x1A264C},
        {"background", &post, 2, 2, 0x1A264C},
        {"red quadrant, top left", &plain, 24, 28, 0xFF0000},
        {"green quadrant, top right", &plain, 56, 28, 0x00FF00},
        {"blue quadrant, bottom left", &plain, 24, 62, 0x0000FF},
        {"white quadrant, bottom right", &plain, 56, 62, 0xFFFFFF},
        {"orange at half over the background", &plain, 80, 70, 0x8C5326},
        {"glowing quad, tinted", &plain, 68, 25, 0xFFFF99},
        {"glowing quad, glow added", &post, 68, 25, 0xFFFFFF},
        {"beside the glowing quad, no glow", &plain, 84, 25, 0x1A264C},
    };
    // A probe tells colours apart: the red quadrant is not blue.
    EXPECT_FALSE(PixelNear(at(plain, 24, 28), 0x0000FF));
    for (const Probe& probe : probes) {
        const uint32_t pixel = at(*probe.mpImage, probe.mX, probe.mY);
        EXPECT_TRUE(PixelNear(pixel, probe.mColour)) << probe.mWhat << ": " << std::hex << pixel;
    }
    const auto sum = [](uint32_t p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF); };
    EXPECT_GT(sum(at(post, 84, 25)), sum(at(plain, 84, 25)) + 3 * kChannelTolerance) << "the glow's halo";
}

} // namespace
} // namespace cvtest
