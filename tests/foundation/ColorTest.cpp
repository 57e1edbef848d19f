// Color: packing, normalising, saturation, gamma, CIE conversions, broadcast-safe limiting, RGBM and the
// text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Color.h"
#include "tests/support/MathTestSupport.h"

using cvtest::ExpectNear;

namespace {

bool Finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

} // namespace

// Packing truncates and wraps: no clamping (1.01 gives 257, whose low byte is 1) and no rounding.
TEST(Color, ToRGBA32) {
    struct Case {
        Color c;
        uint32_t packed;
    };
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, 0xFF007FFFu},
        {{1.01f, 0, 0, 0}, 0x00000001u},
        {{0.999f, 0.0039f, 0.0040f, 0.5f}, 0x7F0100FEu},
        {{-0.5f, 0, 0, 1}, 0xFF000081u}, // -127 in two's complement
        {{std::numeric_limits<float>::quiet_NaN(), 1e30f, 0, 0}, 0x00000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c.ToRGBA32(), c.packed) << c.c.ToString();
}

TEST(Color, NormalizeAndSaturation) {
    Color c(2, 1, 0.5f, 3);
    EXPECT_EQ(c.Normalize(), Color(1, 0.5f, 0.25f, 1));
    Color alphaOnly(0.5f, 0.5f, 0.5f, 2);
    EXPECT_EQ(alphaOnly.Normalize(), Color(0.5f, 0.5f, 0.5f, 1));
    Color negative(-1, 0.5f, 0, 1);
    EXPECT_EQ(negative.Normalize(), Color(-1, 0.5f, 0, 1));
    Color red(1, 0, 0, 0.5f);
    ExpectNear(red.AdjustSaturation(0), Color(0.3f, 0.3f, 0.3f, 0.5f), 1e-6f);
    Color keep(0.2f, 0.4f, 0.6f, 1);
    ExpectNear(keep.AdjustSaturation(1), Color(0.2f, 0.4f, 0.6f, 1), 1e-6f);
}

// Gamma and back is the identity to rounding; alpha never changes.
TEST(Color, Gamma) {
    Color c(0.25f, 0.5f, 1, 0.3f);
    c.GammaToLinear();
    EXPECT_NEAR(c.g, std::pow(0.5f, 2.2f), 1e-6f);
    EXPECT_EQ(c.a, 0.3f);
    c.LinearToGamma();
    ExpectNear(c, Color(0.25f, 0.5f, 1, 0.3f), 1e-5f);
}

// White is the D65 white point (the row sums x 100) and L* 100 with no chroma; black is 0.
TEST(Color, XYZAndLab) {
    Color xyz, lab;
    Color(1, 1, 1, 0.7f).ToXYZ(xyz);
    ExpectNear(xyz, Color(95.05f, 100.0f, 108.9f, 0.7f), 2e-3f);
    Color(1, 1, 1, 0.7f).ToLab(lab);
    EXPECT_NEAR(lab.r, 100.0f, 1e-3f);
    EXPECT_NEAR(lab.g, 0.0f, 0.02f);
    EXPECT_NEAR(lab.b, 0.0f, 0.02f);
    Color(0, 0, 0, 1).ToLab(lab);
    EXPECT_NEAR(lab.r, 0.0f, 1e-4f);
    // The linear segment below the sRGB knee.
    Color(0.04f, 0, 0, 1).ToXYZ(xyz);
    EXPECT_NEAR(xyz.r, 0.04f / 12.92f * 100 * 0.4124f, 1e-5f);
}

// Saturated yellow exceeds the composite limit and is pulled back to about 1.199; greys in range are
// safe; a grey out of range (no chroma to reduce) comes back finite with its luminance at the limit.
TEST(Color, BroadcastSafe) {
    const float yellow = Color::NTSCExcess(1, 1, 0);
    EXPECT_NEAR(yellow, 1.333f, 2e-3f);
    Color c(1, 1, 0, 0.4f);
    c.MakeNTSCSafe();
    EXPECT_EQ(c.a, 0.4f);
    const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    const float v = 0.877f * (c.r - y), u = 0.492f * (c.b - y);
    EXPECT_NEAR(y + std::sqrt(v * v + u * u), 1.199f, 2e-3f);
    for (float grey : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_EQ(Color::NTSCExcess(grey, grey, grey), 0.0f) << grey;
    const Color unchanged(0.2f, 0.3f, 0.4f, 1);
    Color same = unchanged;
    EXPECT_EQ(same.MakeNTSCSafe(), unchanged);

    struct Case {
        Color grey;
        float level;
    };
    const Case greys[] = {{{2, 2, 2, 1}, 1.199f}, {{-1, -1, -1, 1}, -0.199f}};
    for (const Case& g : greys) {
        Color out = g.grey;
        out.MakeNTSCSafe();
        ASSERT_TRUE(Finite(out)) << g.grey.ToString();
        EXPECT_FLOAT_EQ(out.r, g.level);
        EXPECT_EQ(out.r, out.g);
        EXPECT_EQ(out.g, out.b);
        EXPECT_EQ(Color::NTSCExcess(out.r, out.g, out.b), 0.0f);
    }
}

// RGBM: black keeps the smallest multiplier (43/255 for range 6) and decodes to black; colours within
// range round-trip; a range or exponent that is not positive gives black with multiplier 1.
TEST(Color, RGBM) {
    Color encoded, decoded;
    Color(0, 0, 0, 1).ToRGBM(encoded, 2.2f, 6.0f);
    ExpectNear(encoded, Color(0, 0, 0, 43.0f / 255.0f), 1e-6f);
    encoded.FromRGBM(decoded, 2.2f, 6.0f);
    ExpectNear(decoded, Color(0, 0, 0, 1), 1e-6f);
    const Color hdr(3.5f, 0.25f, 1.0f, 1);
    hdr.ToRGBM(encoded, 2.2f, 6.0f);
    EXPECT_LE(encoded.r, 1.0f);
    encoded.FromRGBM(decoded, 2.2f, 6.0f);
    ExpectNear(decoded, hdr, 1e-4f);
    // Beyond range^exponent the channel is clamped; negatives and NaN become 0.
    Color(1e6f, -2, std::numeric_limits<float>::quiet_NaN(), 1).ToRGBM(encoded, 1.0f, 6.0f);
    encoded.FromRGBM(decoded, 1.0f, 6.0f);
    ExpectNear(decoded, Color(6, 0, 0, 1), 1e-4f);
    for (const float range : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
        Color(1, 1, 1, 1).ToRGBM(encoded, 2.2f, range);
        EXPECT_EQ(encoded, Color(0, 0, 0, 1)) << range;
    }
    Color(1, 1, 1, 1).ToRGBM(encoded, 0.0f, 6.0f);
    EXPECT_EQ(encoded, Color(0, 0, 0, 1));
}

// Text form: four numbers with six decimals; fewer commas repeat the last number; equality is exact.
TEST(Color, TextAndEquivalence) {
    EXPECT_EQ(Color(1, 0.5f, 0, 1).ToString(), "1.000000,0.500000,0.000000,1.000000");
    ExpectNear(Color::FromString("0.1,0.2"), Color(0.1f, 0.2f, 0.2f, 0.2f), 1e-7f);
    EXPECT_EQ(Color::FromString(""), Color(0, 0, 0, 0));
    EXPECT_EQ(Color::FromString("garbage,,1"), Color(0, 0, 1, 1));
    const Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(c.IsEquivalent(Color::FromString(c.ToString())));
    EXPECT_FALSE(c.IsEquivalent(Color(0.1f, 0.2f, 0.3f, std::nextafter(0.4f, 1.0f))));
}
