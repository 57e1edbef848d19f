// Color: four float channels (not clamped; HDR values above 1 occur), packing, gamma, CIE XYZ and
// L*a*b*, broadcast-safe limiting, the shared-multiplier (RGBM) encoding, and the text form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    Color() = default;
    constexpr Color(float ar, float ag, float ab, float aa = 1.0f) : r(ar), g(ag), b(ab), a(aa) {}

    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // Scales r, g, b down by their largest when one is above 1; alpha is capped at 1. Negatives stay.
    Color& Normalize();
    // r in bits 0-7 up to a in bits 24-31: each channel x 255, truncated, low 8 bits kept; out-of-range
    // channels wrap (1.01 gives 1), nothing is clamped or rounded.
    uint32_t ToRGBA32() const;
    // Blends r, g, b away from (f > 1) or towards (f < 1) their luma.
    Color& AdjustSaturation(float factor);
    Color& GammaToLinear(); // r, g, b raised to 2.2
    Color& LinearToGamma(); // r, g, b raised to 1/2.2
    // sRGB to CIE XYZ (D65, white Y = 100) in r, g, b; alpha copied.
    Color& ToXYZ(Color& out) const;
    // CIE L*a*b* against the D65 white in r, g, b; alpha copied.
    Color& ToLab(Color& out) const;
    // 0 when the composite signal of (r, g, b) stays within [-0.2, 1.2], else the offending level.
    static float NTSCExcess(float r, float g, float b);
    // Pulls the chroma in until the composite signal is within range; a grey out of range (no chroma to
    // pull in) gets its luminance clamped instead. Alpha is untouched.
    Color& MakeNTSCSafe();
    // A colour with a shared multiplier in alpha: channels up to range^exponent fit. A range or exponent
    // that is not a positive finite number gives black with multiplier 1.
    Color& ToRGBM(Color& out, float exponent, float range) const;
    Color& FromRGBM(Color& out, float exponent, float range) const;

    // Equal only when all four channels are exactly equal.
    bool IsEquivalent(const Color& o) const { return *this == o; }
    std::string ToString() const; // "%f,%f,%f,%f"
    // Four comma-separated numbers; with fewer commas the last text is read again ("0.1,0.2" gives
    // 0.1, 0.2, 0.2, 0.2).
    static Color FromString(std::string_view text);
};
