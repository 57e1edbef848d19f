// The dequantisers and quantisers of the compressed key streams.
#include "anim/compressed/KeyQuantization.h"

namespace {

// -range + 2 range q / mask, or 0 for a width of 0 (or a width no field has).
float Symmetric(uint32_t q, int32_t n, float range) {
    // A width of 0 would give a mask of 0 and divide by it below.
    if (n <= 0 || uint32_t(n) > kMaxQuantizedBits)
        return 0.0f;
    const uint64_t mask = QuantizedFieldMask(uint32_t(n));
    // With n = 3 and range 2 the mask is 7: q = 0 gives -2, q = 7 gives 2 and q = 3 about -0.29.
    // No code of that width gives 0.
    return -range + 2.0f * range * float(q & mask) / float(mask);
}

// The smallest i in [0, mask] whose decoded value is not below v, starting from an estimate.
template <class Decode> uint32_t SmallestNotBelow(float v, uint32_t n, float estimate, Decode decode) {
    const uint32_t mask = uint32_t(QuantizedFieldMask(n));
    // The negated test also sends a NaN estimate to 0, and an estimate at or above the mask is cut
    // before the cast, which could not hold it.
    uint32_t i = !(estimate > 0.0f) ? 0u : estimate >= float(mask) ? mask : uint32_t(estimate);
    // The two loops repair the estimate's rounding and rely on decode never falling as i grows.
    // For v = 0.5, n = 3 and range 1 the estimate 3.5 starts at 3; 3/7 is below v, so the result
    // is 4.
    while (i < mask && v > decode(i))
        ++i;
    while (i > 0 && !(v > decode(i - 1)))
        --i;
    return i;
}

} // namespace

float DequantizeToRange(uint32_t q, uint32_t n, float range) {
    const uint64_t mask = QuantizedFieldMask(n);
    // Tested before q == 0: at width 0 both the mask and q are 0, and the answer has to be the
    // range.
    if (q == mask)
        return range;
    if (q == 0)
        return 0.0f;
    // Extended precision: the grid stays exact for fields as wide as a float's mantissa and beyond.
    const float v = float(double(q) * double(range) / double(mask));
    if (v < 0.0f)
        return 0.0f;
    return v < range ? v : range;
}

// With n = 2 and range 3, q = 1 gives 1 unsigned and -1 signed.
float DequantizeDelta(uint32_t q, int32_t n, float range, bool isSigned) {
    if (n <= 0 || uint32_t(n) > kMaxQuantizedBits)
        return 0.0f;
    const uint64_t mask = QuantizedFieldMask(uint32_t(n));
    return float(q & mask) / float(mask) * (isSigned ? 2.0f * range : range) + (isSigned ? -range : 0.0f);
}

float DequantizeBetween(uint32_t q, uint32_t n, float lo, float hi) {
    const uint64_t mask = QuantizedFieldMask(n);
    // As in DequantizeToRange, this test comes first so that a width of 0 gives hi.
    if (q == mask)
        return hi;
    if (q == 0)
        return lo;
    float v = lo + float(q & mask) * (hi - lo) / float(mask);
    if (v < lo)
        v = lo;
    return v >= hi ? hi : v;
}

Vector3 DequantizeVector3(const uint32_t q[3], int32_t nx, int32_t ny, int32_t nz, float range) {
    return {Symmetric(q[0], nx, range), Symmetric(q[1], ny, range), Symmetric(q[2], nz, range)};
}

Vector3 DequantizeVector3(const uint32_t q[3], const uint32_t widths[3], float range) {
    return DequantizeVector3(q, int32_t(widths[0]), int32_t(widths[1]), int32_t(widths[2]), range);
}

Vector2 DequantizeVector2(const uint32_t q[2], const uint32_t widths[2], float range) {
    return {Symmetric(q[0], int32_t(widths[0]), range), Symmetric(q[1], int32_t(widths[1]), range)};
}

Quaternion DequantizeQuaternion(const uint32_t q[4], int32_t nx, int32_t ny, int32_t nz, int32_t nw,
                                float range) {
    return {Symmetric(q[0], nx, range), Symmetric(q[1], ny, range), Symmetric(q[2], nz, range),
            Symmetric(q[3], nw, range)};
}

uint32_t QuantizeToRange(float v, uint32_t n, float range) {
    // A range of 0 would be a division by zero in the estimate.
    if (range == 0.0f)
        return 0;
    const float estimate = float(double(QuantizedFieldMask(n)) * double(v) / double(range));
    return SmallestNotBelow(v, n, estimate, [&](uint32_t i) { return DequantizeToRange(i, n, range); });
}

// For v = 3 between 2 and 4 with n = 2, the estimate 1.5 starts at 1, which decodes to about 2.67,
// so the result is 2, about 3.33.
uint32_t QuantizeBetween(float v, uint32_t n, float lo, float hi) {
    if (hi - lo == 0.0f)
        return 0;
    const float estimate =
        float(double(QuantizedFieldMask(n)) * (double(v) - double(lo)) / (double(hi) - double(lo)));
    return SmallestNotBelow(v, n, estimate, [&](uint32_t i) { return DequantizeBetween(i, n, lo, hi); });
}
