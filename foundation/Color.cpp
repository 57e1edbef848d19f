// Color: packing, saturation, gamma, CIE XYZ and L*a*b*, broadcast-safe limiting, RGBM and text.
#include "foundation/Color.h"

#include <cmath>
#include <cstdio>

#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"

namespace {

// Converts float RGBA colours between gamma, linear, XYZ, L*a*b*, RGBM, packed and text forms, and
// pulls them into displayable or broadcast limits. Methods that take an out colour leave the
// source alone and return out, while the other methods returning Color& change the object itself,
// so both kinds can be chained. L*a*b* is built on the XYZ result, and the broadcast limiter acts
// on the sign of the excess it measures first.
constexpr float kGamma = 2.2f;
constexpr float kInverseGamma = 0.45454545f;
constexpr float kInverse255 = 0.0039215689f;

// sRGB linearisation.
constexpr float kSrgbKnee = 0.04045f;
constexpr float kSrgbOffset = 0.055f;
constexpr float kSrgbInverseScale = 0.94786733f; // 1/1.055
constexpr float kSrgbExponent = 2.4f;
constexpr float kSrgbInverseSlope = 0.07739938f; // 1/12.92

// L*a*b*: the D65 white (95.047, 100, 108.883) as reciprocals, and the cube-root knee.
constexpr float kInverseWhiteX = 0.010521111f;
constexpr float kInverseWhiteY = 0.01f;
constexpr float kInverseWhiteZ = 0.00918417f;
constexpr float kLabKnee = 0.008856f;
constexpr float kLabSlope = 7.787f;
constexpr float kLabOffset = 0.13793103f; // 16/116
constexpr float kCubeRoot = 0.33333334f;

// Composite video limits: the I/Q axes sit 33 degrees from V/U.
constexpr float kNtscAngle = 0.57595867f;
// Compared in double precision: the float nearest 1.2 is about 1.20000005, which is already above
// this limit and counts as excess.
constexpr double kNtscHigh = 1.2000000029802322;
constexpr float kNtscLow = -0.2f;
// The targets for corrected colours sit 0.001 inside the limits, leaving room for rounding in the
// conversion back to RGB.
constexpr float kNtscSafeHigh = 1.199f;
constexpr float kNtscSafeLow = -0.199f;
constexpr float kNtscMargin = 0.001f;

// The weights sum to 1, so a grey's luma equals its channel value and its chroma comes out as
// zero, give or take rounding.
float Luma(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

float NtscCos() {
    static const float c = float(std::cos(double(kNtscAngle)));
    return c;
}
float NtscSin() {
    static const float s = float(std::sin(double(kNtscAngle)));
    return s;
}

// Luma and the I/Q chroma of a colour, and the chroma's amplitude.
struct Yiq {
    float Y, I, Q, C;
};

// Scales the colour differences to V and U, then rotates them by 33 degrees. Rotation keeps
// length, so C is also the amplitude of the U/V pair.
Yiq ToYiq(float r, float g, float b) {
    const float Y = Luma(r, g, b);
    const float V = 0.877f * (r - Y);
    const float U = 0.492f * (b - Y);
    const float I = NtscCos() * V - NtscSin() * U;
    const float Q = NtscSin() * V + NtscCos() * U;
    return {Y, I, Q, std::sqrt(I * I + Q * Q)};
}

float Linearize(float c) {
    // The two branches meet at about 0.00313. Negative channels take the straight line, so pow
    // never sees a negative base here.
    if (c > kSrgbKnee)
        return float(std::pow(double((c + kSrgbOffset) * kSrgbInverseScale), double(kSrgbExponent)));
    return c * kSrgbInverseSlope;
}

float LabCurve(float t) {
    // Both branches give about 0.2069 at the knee, so the curve is continuous there; the line
    // avoids the cube root's steepness near zero.
    if (t > kLabKnee)
        return float(std::pow(double(t), double(kCubeRoot)));
    return kLabSlope * t + kLabOffset;
}

uint32_t Channel8(float c) {
    // Masks rather than clamps: 1.0 gives 255, but 2.0 gives 510, whose low byte is 254. Channels
    // should be within 0..1 beforehand.
    return uint32_t(TruncateToInt32(c * 255.0f)) & 0xFFu;
}

} // namespace

// Divides by the largest channel so that the ratios, and with them the hue, survive: (2, 1, 0.5)
// becomes (1, 0.5, 0.25). Negative channels are not raised, and alpha is limited on its own.
Color& Color::Normalize() {
    if (r > 1.0f || g > 1.0f || b > 1.0f) {
        const float largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const float k = 1.0f / largest;
        r *= k;
        g *= k;
        b *= k;
    }
    if (a > 1.0f)
        a = 1.0f;
    return *this;
}

uint32_t Color::ToRGBA32() const {
    // Red lands in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
    return Channel8(r) | Channel8(g) << 8 | Channel8(b) << 16 | Channel8(a) << 24;
}

// Moves each channel along the line through its grey: factor 0 gives the grey, 1 changes nothing,
// and larger factors can push channels outside 0..1, as nothing is clamped.
Color& Color::AdjustSaturation(float factor) {
    const float luma = 0.3f * r + 0.59f * g + 0.11f * b;
    r = luma + (r - luma) * factor;
    g = luma + (g - luma) * factor;
    b = luma + (b - luma) * factor;
    return *this;
}

// A plain 2.2 power, not the piecewise sRGB curve that ToXYZ applies, so the two are not
// interchangeable. Alpha is kept; a negative channel becomes NaN.
Color& Color::GammaToLinear() {
    for (float* c : {&r, &g, &b})
        *c = float(std::pow(double(*c), double(kGamma)));
    return *this;
}

Color& Color::LinearToGamma() {
    for (float* c : {&r, &g, &b})
        *c = float(std::pow(double(*c), double(kInverseGamma)));
    return *this;
}

Color& Color::ToXYZ(Color& out) const {
    const float lr = Linearize(r) * 100.0f, lg = Linearize(g) * 100.0f, lb = Linearize(b) * 100.0f;
    // The right-hand side is complete before out is written, so out may be this same colour. White
    // gives about (95.05, 100, 108.9), matching the reference white.
    out = {lr * 0.4124f + lg * 0.3576f + lb * 0.1805f, lr * 0.2126f + lg * 0.7152f + lb * 0.0722f,
           lr * 0.0193f + lg * 0.1192f + lb * 0.9505f, a};
    return out;
}

Color& Color::ToLab(Color& out) const {
    Color xyz;
    ToXYZ(xyz);
    const float fx = LabCurve(xyz.r * kInverseWhiteX);
    const float fy = LabCurve(xyz.g * kInverseWhiteY);
    const float fz = LabCurve(xyz.b * kInverseWhiteZ);
    // L* is stored in r, a* in g and b* in b. For white all three curve values are close to 1,
    // giving L* near 100 and the other two near 0.
    out = {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz), a};
    return out;
}

// Returns the offending signal level itself, not its distance from the limit: positive when too
// high, negative when too low, 0 when within range. Yellow (1, 1, 0) has luma 0.886 and amplitude
// about 0.447, so it answers about 1.333.
float Color::NTSCExcess(float r, float g, float b) {
    const Yiq s = ToYiq(r, g, b);
    const float high = s.Y + s.C;
    if (double(high) > kNtscHigh)
        return high;
    const float low = s.Y - s.C;
    if (low < kNtscLow)
        return low;
    return 0.0f;
}

Color& Color::MakeNTSCSafe() {
    const float excess = NTSCExcess(r, g, b);
    if (excess == 0.0f)
        return *this;
    const Yiq s = ToYiq(r, g, b);
    if (!(s.C > 0.0f)) {
        // A grey: no chroma to pull in, so the luminance itself is brought into range.
        const float y = excess > 0.0f ? kNtscSafeHigh : kNtscSafeLow;
        r = g = b = y;
        return *this;
    }
    // Solves for the chroma scale that puts the peak at 1.199 or the trough at -0.199 while luma
    // stays fixed. For yellow that is (1.199 - 0.886) / 0.447, about 0.70.
    const float k = excess > 0.0f ? (kNtscSafeHigh - s.Y) / s.C : (s.Y - kNtscLow - kNtscMargin) / s.C;
    const float I = k * s.I, Q = k * s.Q;
    r = s.Y + 0.956f * I + 0.62f * Q;
    g = s.Y - 0.272f * I - 0.647f * Q;
    b = s.Y - 1.108f * I + 1.705f * Q;
    return *this;
}

Color& Color::ToRGBM(Color& out, float exponent, float range) const {
    out = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!(range > 0.0f && std::isfinite(range) && exponent > 0.0f && std::isfinite(exponent)))
        return out; // 1/range or the multiplier would divide by zero
    // The brightest value the encoding can hold; its root divided by range is exactly the
    // full-scale 1.
    const float largest = std::pow(range, exponent);
    const float inverseRange = 1.0f / range;
    float channels[3] = {r, g, b};
    // Starting at 1/range keeps the multiplier above zero, so black can be divided by it below.
    float m = inverseRange;
    for (float& c : channels) {
        c = c > 0.0f ? (c >= largest ? largest : c) : 0.0f; // NaN and negatives give 0
        c = std::pow(c, 1.0f / exponent) * inverseRange;
        m = c > m ? c : m;
    }
    m = m > 1.0f ? 1.0f : m;
    // The multiplier is stored in 8 bits: round it up so that no channel ends above 1.
    const float multiplier = float(std::ceil(double(m * 255.0f))) * kInverse255;
    // With exponent 2 and range 4, (4, 1, 0) scales to (0.5, 0.25, 0). The multiplier rounds up to
    // 128/255, giving about (0.996, 0.498, 0), which FromRGBM turns back into (4, 1, 0).
    out = {channels[0] / multiplier, channels[1] / multiplier, channels[2] / multiplier, multiplier};
    return out;
}

Color& Color::FromRGBM(Color& out, float exponent, float range) const {
    // Alpha is consumed as the multiplier, so the decoded colour is always opaque.
    out = {std::pow(r * a * range, exponent), std::pow(g * a * range, exponent),
           std::pow(b * a * range, exponent), 1.0f};
    return out;
}

std::string Color::ToString() const {
    // Four floats of the largest magnitude take 47 characters each, 191 with the commas, so the
    // text fits.
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%f,%f,%f,%f", double(r), double(g), double(b), double(a));
    return buf;
}

// Reads the channels in the order ToString writes them; digits beyond its six decimals do not
// survive a round trip.
Color Color::FromString(std::string_view text) {
    float v[4];
    ParseCommaSeparatedFloats(text, v, 4);
    return {v[0], v[1], v[2], v[3]};
}
