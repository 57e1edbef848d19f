// Scalar helpers of the math types: finiteness, polynomial roots, quantisation, fixed point, direction
// angles and the FNV-1 hash of vectors.
#include "foundation/ScalarMath.h"

#include <atomic>
#include <cmath>

#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

namespace {

constexpr float kInsane = 1e30f;
constexpr float kThird = 0.33333334f;
constexpr float kTwentySeventh = 0.037037037f;
// A broken direction is marked on the console this many times per process, then silently.
constexpr int kMaxDirectionWarnings = 50;

std::atomic<int> sDirectionWarnings{0};

// 2^n - 1 with the shift taken modulo 32, as a 32-bit shift does.
uint32_t LowMask(uint32_t n) {
    return (1u << (n & 31u)) - 1u;
}

} // namespace

bool IsSaneFloat(float x) {
    return std::isfinite(x) && std::fabs(x) < kInsane;
}

bool IsSaneVector(const Vector4& v) {
    return IsSaneFloat(v.x) && IsSaneFloat(v.y) && IsSaneFloat(v.z) && IsSaneFloat(v.w);
}

bool IsSaneVector(const Quaternion& q) {
    return IsSaneVector(Vector4(q.x, q.y, q.z, q.w));
}

bool SolveQuadratic(float a, float b, float c, float& r1, float& r2) {
    const float d = b * b - (a * 4.0f) * c;
    if (!(d > 0.0f))
        return false;
    const float s = b >= 0.0f ? 1.0f : -1.0f;
    // Never 0 here: with d > 0 both terms have the sign of s.
    const float q = (std::sqrt(d) * s + b) * -0.5f;
    r2 = c / q;
    // a = 0 leaves the linear equation b x + c = 0, whose root is c/q (q = -b).
    r1 = a != 0.0f ? q / a : r2;
    return true;
}

void SolveCubic(float a, float b, float c, float d, float& r1, float& r2, float& r3) {
    if (a == 0.0f)
        return; // not a cubic: no set of three roots
    const float ia = 1.0f / a;
    const float A = ia * b, B = ia * c, C = ia * d;
    const float p = B - A * A * kThird;
    const float q = C - A * B * kThird + 2.0f * A * A * A * kTwentySeventh;
    const float h = p * p * p * kTwentySeventh + q * q * 0.25f;
    if (h > 0.0f)
        return; // one real root only
    const float P = A * kThird;
    if (h == 0.0f && q == 0.0f) {
        r1 = r2 = r3 = -P;
        return;
    }
    const float i = std::sqrt(q * q * 0.25f - h);
    const float j = float(std::pow(double(i), double(kThird)));
    // Rounding can put a double root's cosine just outside [-1, 1]; acos would answer NaN there.
    float cosine = -q / (2.0f * i);
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    const float theta = std::acos(cosine) * kThird;
    const float root3 = float(std::sqrt(3.0));
    const float ct = std::cos(theta), st = std::sin(theta);
    r1 = 2.0f * j * ct - P;
    r2 = -j * (ct + root3 * st) - P;
    r3 = -j * (ct - root3 * st) - P;
}

uint32_t QuantizeFloat(float v, uint32_t n, float min, float max) {
    const float m = float(LowMask(n));
    if (!IsSaneFloat(v))
        return 0;
    if (min > max) {
        const float t = min;
        min = max;
        max = t;
    }
    v = v < min ? min : (v > max ? max : v);
    const float f = max == min ? 0.0f : (v - min) / (max - min);
    // Bounds that are not numbers, or infinitely far apart, leave no fraction (NaN): code 0, as for a
    // value that is not sane, rather than a conversion of NaN to an integer.
    if (std::isnan(f))
        return 0;
    // f * m lies in [0, 2^32) for every n, so the truncation is defined.
    return uint32_t(f * m);
}

float DequantizeFloat(uint32_t code, uint32_t n, float min, float max) {
    if (min > max) {
        const float t = min;
        min = max;
        max = t;
    }
    const uint32_t m = LowMask(n);
    if (m == 0)
        return min; // no bits: the only code is the minimum (instead of 0/0)
    const long double span = (long double)max - (long double)min;
    const float v = float((long double)min + (long double)(code & m) * span / (long double)m);
    if (v >= max)
        return max;
    if (v <= min)
        return min;
    return v;
}

float DecodeFixed16(uint16_t word, uint32_t n) {
    const bool negative = (word & 0x8000u) != 0;
    const uint16_t magnitude = negative ? uint16_t((word - 1u) ^ 0xFFFFu) : word;
    float fraction = 0.0f;
    for (uint32_t i = 0; i < n && i < 16; ++i)
        if (magnitude & (1u << i))
            fraction += float(1.0 / std::pow(2.0, double(n - i)));
    const uint16_t whole = n < 16 ? uint16_t(magnitude >> n) : uint16_t(0);
    const float value = float(whole) + fraction;
    return negative ? -value : value;
}

Vector2& DirectionToAngles(Vector2& out, const Vector3& v) {
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
        if (sDirectionWarnings.load(std::memory_order_relaxed) < kMaxDirectionWarnings) {
            sDirectionWarnings.fetch_add(1, std::memory_order_relaxed);
            // A mark without text: the level is what tells the reader something went wrong.
            ConsoleLine(eConsoleError, "");
        }
        out = {0.0f, 0.0f};
        return out;
    }
    out.x = (v.x == 0.0f && v.y == 0.0f) ? 0.0f : float(std::atan2(double(v.y), double(v.x)));
    if (v.z >= 1.0f)
        out.y = 0.0f;
    else if (v.z <= -1.0f)
        out.y = kPi;
    else
        out.y = std::acos(v.z);
    return out;
}

Vector3& AnglesToDirection(Vector3& out, float azimuth, float polar) {
    const float sp = std::sin(polar);
    out = {std::cos(azimuth) * sp, std::sin(azimuth) * sp, std::cos(polar)};
    return out;
}

void Fnv1AddVector3(uint32_t& state, const Vector3& v) {
    Fnv1AddFloat(state, v.x);
    Fnv1AddFloat(state, v.y);
    Fnv1AddFloat(state, v.z);
}
