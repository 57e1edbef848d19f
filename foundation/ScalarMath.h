// Scalar helpers of the math types: finiteness, polynomial roots, quantisation, fixed point, direction
// angles, the FNV-1 hash, the engine's float-to-integer truncation and its angle constants.
#pragma once
#include <bit>
#include <cstdint>

struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kRadToDeg = 57.2957763671875f;
constexpr float kDegToRad = 0.017453292f;

// 1 / x, and 0 for x = 0: a division the data can make empty gives a finite value.
inline float SafeReciprocal(float x) {
    return x != 0.0f ? 1.0f / x : 0.0f;
}

// True when x is finite and |x| < 1e30: values beyond that are treated as corrupt.
bool IsSaneFloat(float x);
bool IsSaneVector(const Vector4& v);
bool IsSaneVector(const Quaternion& q);

// Real roots of a x^2 + b x + c in the sign-stable form: r1 = q/a, r2 = c/q. False (outputs untouched)
// when there is no root or a double root. With a = 0 the one root of the linear equation goes to both.
bool SolveQuadratic(float a, float b, float c, float& r1, float& r2);
// The three real roots of a x^3 + b x^2 + c x + d (trigonometric form); writes nothing when the cubic
// has one real root only, or when a = 0.
void SolveCubic(float a, float b, float c, float d, float& r1, float& r2, float& r3);

// v mapped into n bits over [min, max] (bounds swapped when reversed, v clamped); 0 for a value
// that is not sane, and for bounds that give it no fraction (NaN, or infinitely far apart). Rows of
// codes: QuantizeFloat(0.5, 8, 0, 1) = 127, QuantizeFloat(2, 8, 1, 0) = 255.
uint32_t QuantizeFloat(float v, uint32_t n, float min, float max);
// The low n bits of code mapped back onto [min, max]; DequantizeFloat(255, 8, -1, 1) = 1.
float DequantizeFloat(uint32_t code, uint32_t n, float min, float max);
// A 16-bit two's-complement fixed-point number with n fraction bits: (0x0180, 8) is 1.5.
float DecodeFixed16(uint16_t word, uint32_t n);

// Unit direction to (azimuth about z from +x, polar angle from +z), and back. A NaN component
// gives (0, 0) and a warning mark on the console (the first 50 times in the process).
Vector2& DirectionToAngles(Vector2& out, const Vector3& v);
Vector3& AnglesToDirection(Vector3& out, float azimuth, float polar);

// FNV-1 (32-bit): multiply by the prime, then XOR the input. Words go in most significant byte first.
constexpr uint32_t kFnv1Basis = 0x811C9DC5u;
constexpr uint32_t kFnv1Prime = 16777619u;
inline void Fnv1Begin(uint32_t& state) {
    state = kFnv1Basis;
}
inline void Fnv1AddValue(uint32_t& state, uint32_t value) {
    state = (state * kFnv1Prime) ^ value;
}
inline void Fnv1AddWord(uint32_t& state, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8)
        Fnv1AddValue(state, (word >> shift) & 0xFFu);
}
inline void Fnv1AddFloat(uint32_t& state, float value) {
    Fnv1AddWord(state, std::bit_cast<uint32_t>(value));
}
void Fnv1AddVector3(uint32_t& state, const Vector3& v);

inline uint32_t MinUnsigned(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// Float to integer truncation as the processor does it: a value out of range (or NaN) gives the
// "indefinite" integer, the most negative one, instead of undefined behaviour.
inline int32_t TruncateToInt32(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f))
        return INT32_MIN;
    return int32_t(v);
}
// Truncation toward zero with a value past the 32-bit range clamped to its nearest end; NaN gives 0.
inline int32_t TruncateClampedToInt32(float v) {
    // The float nearest to the 32-bit limits is 2^31: at or past it the value is out of range.
    constexpr float kTwoToThe31 = 2147483648.0f;
    if (v != v)
        return 0;
    if (v >= kTwoToThe31)
        return INT32_MAX;
    if (v < -kTwoToThe31)
        return INT32_MIN;
    return int32_t(v);
}
inline int64_t TruncateToInt64(double v) {
    if (!(v > -9223372036854777856.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(v);
}

// The polynomial sine of the packed-rotation decoder: within 1e-4 of the sine on [-pi/2, pi/2].
inline float FastSin(float x) {
    const float x2 = x * x;
    return x - x * x2 * 0.16666657f + x * x2 * x2 * 0.0083322078f - x * x2 * x2 * x2 * 0.00019516895f;
}
