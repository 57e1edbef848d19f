// Quantised fields of the compressed key streams: the four range tables, the dequantisers that turn an
// n-bit field into a float, and the matching quantisers our writers use (the smallest grid value not
// below v). A width n gives the mask 2^n - 1; stream fields are at most 31 bits wide.
#pragma once
#include <cstdint>

#include "foundation/Quaternion.h"

// A block names its range by an index into one of these tables; the last index of each table means a raw
// 32-bit float follows instead.
inline constexpr uint32_t kVectorRangeRaw = 15;
inline constexpr uint32_t kRotationRangeRaw = 15;
inline constexpr uint32_t kTransformRangeRaw = 15;
// The raw index the value streams write and read: the same in the three value tables.
inline constexpr uint32_t kValueRangeRaw = 15;
static_assert(kValueRangeRaw == kVectorRangeRaw && kValueRangeRaw == kRotationRangeRaw &&
              kValueRangeRaw == kTransformRangeRaw);
inline constexpr uint32_t kTimeRangeRaw = 7;
inline constexpr float kVectorRanges[kVectorRangeRaw] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.5f, 2.0f,
                                                         2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};
inline constexpr float kRotationRanges[kRotationRangeRaw] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                                             2.0f,  2.5f,  3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr float kTransformRanges[kTransformRangeRaw] = {
    0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 5.5f, 7.0f, 8.5f, 10.0f};
inline constexpr float kTimeRanges[kTimeRangeRaw] = {0.1f,        1.0f / 6.0f, 1.0f / 3.0f, 0.5f,
                                                     2.0f / 3.0f, 1.0f,        2.0f};

// The widest field a dequantiser takes: wider widths are a damaged stream.
inline constexpr uint32_t kMaxQuantizedBits = 32;

// The mask of an n-bit field, 2^n - 1 (all 32 bits from kMaxQuantizedBits up).
inline constexpr uint32_t QuantizedFieldMask(uint32_t n) {
    return n >= kMaxQuantizedBits ? 0xFFFFFFFFu : (uint32_t(1) << n) - 1;
}

// In [0, range]: q = mask gives exactly range (so n = 0 names the range alone), q = 0 exactly 0.
float DequantizeToRange(uint32_t q, uint32_t n, float range);
// Unsigned fields cover [0, range], signed ones [-range, range], both ends exact; n <= 0 gives 0.
float DequantizeDelta(uint32_t q, int32_t n, float range, bool isSigned);
// In [lo, hi]: q = mask gives exactly hi, q = 0 exactly lo.
float DequantizeBetween(uint32_t q, uint32_t n, float lo, float hi);
// Each component of width n > 0 in [-range, range]; a component of width 0 is 0.
Vector3 DequantizeVector3(const uint32_t q[3], int32_t nx, int32_t ny, int32_t nz, float range);
Vector3 DequantizeVector3(const uint32_t q[3], const uint32_t widths[3], float range);
// Two components, for the two-component vertex blocks.
Vector2 DequantizeVector2(const uint32_t q[2], const uint32_t widths[2], float range);
// Not normalised.
Quaternion DequantizeQuaternion(const uint32_t q[4], int32_t nx, int32_t ny, int32_t nz, int32_t nw,
                                float range);

// The field whose DequantizeToRange (resp. DequantizeBetween) is the smallest grid value not below v (the
// mask when v lies above the range); 0 for a range of 0.
uint32_t QuantizeToRange(float v, uint32_t n, float range);
uint32_t QuantizeBetween(float v, uint32_t n, float lo, float hi);
