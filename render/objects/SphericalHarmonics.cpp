// The spherical-harmonics projection of a directional light, and the dominant light's extraction.
#include "render/objects/SphericalHarmonics.h"

#include <cmath>

#include "foundation/Color.h"
#include "render/effects/RenderInputs.h"

namespace {

// The squared normalisation constants of the bands, each times 16 pi / 17.
constexpr float kK0 = 0.235294089f; // band 0
constexpr float kK1 = 0.705882311f; // y, z, x
constexpr float kK2 = 3.52941132f;  // xy, yz, xz
constexpr float kK3 = 0.294117659f; // 3z^2 - 1
constexpr float kK4 = 0.882352829f; // x^2 - y^2
// The band factors of a clamped cosine lobe (band 0 is 1).
constexpr float kBand1Lobe = 0.6666667f;
constexpr float kBand2Lobe = 0.25f;
// How much the wrap-around moves each band.
constexpr float kBand0Wrap = 0.5f;
constexpr float kBand1Wrap = 0.16666669f;
// Luminance weights of red, green and blue.
constexpr float kLumR = 0.3f;
constexpr float kLumG = 0.59f;
constexpr float kLumB = 0.11f;
// Squared lengths below this are not normalised.
constexpr float kTinySquared = 1e-20f;

// The nine basis weights of direction d with the per-band factors f0, f1, f2.
void BasisWeights(const Vector3& d, float f0, float f1, float f2, float k[kSHTermCount]) {
    k[0] = kK0 * f0;
    const float b1 = kK1 * f1;
    k[1] = b1 * d.y;
    k[2] = b1 * d.z;
    k[3] = b1 * d.x;
    k[4] = f2 * kK2 * d.x * d.y;
    k[5] = f2 * kK2 * d.y * d.z;
    k[6] = f2 * kK3 * (3.0f * d.z * d.z - 1.0f);
    k[7] = f2 * kK2 * d.x * d.z;
    k[8] = f2 * kK4 * (d.x * d.x - d.y * d.y);
}

// The wrap-around's band factors: band 0 grows, bands 1 and 2 shrink.
void WrappedWeights(const Vector3& d, float w, float k[kSHTermCount]) {
    BasisWeights(d, 1.0f + kBand0Wrap * w, kBand1Lobe - kBand1Wrap * w, kBand2Lobe - kBand2Lobe * w, k);
}

float Luminance(const Vector4& c) {
    return kLumR * c.x + kLumG * c.y + kLumB * c.z;
}

void Accumulate(Vector4 coefficients[9], const Vector3& direction, const Color& colour, float wrap) {
    SHCoefficients sh;
    for (int i = 0; i < kSHTermCount; ++i)
        sh.mTerms[i] = coefficients[i];
    sh.AddDirectionalLight(direction, colour, wrap);
    for (int i = 0; i < kSHTermCount; ++i)
        coefficients[i] = sh.mTerms[i];
}

} // namespace

void SHCoefficients::AddDirectionalLight(const Vector3& d, const Color& c, float w) {
    float k[kSHTermCount];
    WrappedWeights(d, w, k);
    const Vector4 colour(c.r, c.g, c.b, c.a);
    for (int i = 0; i < kSHTermCount; ++i)
        mTerms[i] = mTerms[i] + colour * k[i];
}

void SHScalarCoefficients::AddDirectionalLight(const Vector3& d, float a, float w) {
    float k[kSHTermCount];
    WrappedWeights(d, w, k);
    for (int i = 0; i < kSHTermCount; ++i)
        mTerms[i] += a * k[i];
}

void SHCoefficients::RemoveLight(const Vector3& d, Color& c) {
    float k[kSHTermCount];
    BasisWeights(d, 1.0f, kBand1Lobe, kBand2Lobe, k);
    Vector4 sum;
    float weight = 0.0f;
    for (int i = 0; i < kSHTermCount; ++i) {
        sum = sum + mTerms[i] * k[i];
        weight += k[i] * k[i];
    }
    const Vector4 projected = sum * (1.0f / weight);
    for (int i = 0; i < kSHTermCount; ++i)
        mTerms[i] = mTerms[i] - projected * k[i];
    c = Color(projected.x, projected.y, projected.z, projected.w);
}

void SHCoefficients::ExtractDominantLight(Vector3& d, Color& c) {
    d = Vector3(Luminance(mTerms[3]), Luminance(mTerms[1]), Luminance(mTerms[2]));
    c = Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        d = Vector3(0.0f, 0.0f, 1.0f);
        return;
    }
    const float q = d.Dot(d);
    if (q >= kTinySquared)
        d = d / std::sqrt(q);
    RemoveLight(d, c);
}

void InstallSphericalHarmonicsAccumulator() {
    SetSphericalHarmonicsAccumulator(&Accumulate);
}
