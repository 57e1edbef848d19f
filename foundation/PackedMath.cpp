// Packed forms of the math types: vectors relative to a box in 32, 24 or 16 bits, and unit quaternions
// as a code of w plus an index on a triangular grid of directions (32 bits, stored in files; 64 bits).
#include <cmath>

#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"

namespace {

// One packed axis: its bit position and its largest code.
struct Field {
    uint32_t mShift;
    uint32_t mMax;
};
constexpr Field kBox32[3] = {{0, 1023}, {10, 2047}, {21, 2047}};
constexpr Field kBox8[3] = {{0, 255}, {8, 255}, {16, 255}};
constexpr Field kBox565[3] = {{0, 31}, {5, 63}, {11, 31}};
constexpr Field kBox16[2] = {{0, 65535}, {16, 65535}};

constexpr float kInverseNinety = 0.011111111f;
constexpr float kTinySquared = 1e-20f;

// 32-bit quaternion form.
constexpr uint32_t kSignX = 0x1, kSignY = 0x2, kSignZ = 0x4;
constexpr uint32_t kPack32WShift = 3;
constexpr uint32_t kPack32WMask = 0x7FF;
constexpr uint32_t kPack32IndexShift = 14;
constexpr float kPack32WScale = 2047.0f;
constexpr float kPack32InverseW = 0.0004885198f;
constexpr int32_t kPack32Rows = 510; // rows 0 .. 510
constexpr float kPack32InverseRows = 0.0019607844f;
// A row with fewer cells than this (row 0, a single cell) decodes its column angle as 0.
constexpr float kPack32SingleCell = 1e-6f;

// 64-bit quaternion form.
constexpr uint64_t kPack64SignW = 0x8;
constexpr uint32_t kPack64WShift = 4;
constexpr uint64_t kPack64WMask = 0xFFF;
constexpr uint32_t kPack64IndexShift = 16;
constexpr uint64_t kPack64IndexMask = 0xFFFFFFFFull;
constexpr float kPack64WScale = 4095.0f;
constexpr float kPack64InverseW = 0.00024420026f;
constexpr int64_t kPack64Rows = 65534; // rows 0 .. 65534

// The fraction of the box's extent, clamped to [0, 1]: a point outside the box packs to the nearest
// code instead of spilling into the neighbouring field.
uint32_t QuantizeAxis(float v, float min, float max, const Field& f) {
    const float extent = max - min;
    float t = extent > 0.0f ? (v - min) / extent : 0.0f;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return uint32_t(t * float(f.mMax)) << f.mShift;
}

float DequantizeAxis(uint32_t word, float min, float max, const Field& f) {
    const float inverse = 1.0f / float(f.mMax);
    return float((word >> f.mShift) & f.mMax) * inverse * (max - min) + min;
}

template <size_t N>
uint32_t QuantizeBox(const Vector3& v, const Vector3& min, const Vector3& max, const Field (&fields)[N]) {
    return QuantizeAxis(v.x, min.x, max.x, fields[0]) | QuantizeAxis(v.y, min.y, max.y, fields[1]) |
           QuantizeAxis(v.z, min.z, max.z, fields[2]);
}

template <size_t N>
Vector3& DequantizeBox(Vector3& out, uint32_t word, const Vector3& min, const Vector3& max,
                       const Field (&fields)[N]) {
    out = {DequantizeAxis(word, min.x, max.x, fields[0]), DequantizeAxis(word, min.y, max.y, fields[1]),
           DequantizeAxis(word, min.z, max.z, fields[2])};
    return out;
}

// The magnitude code of w >= 0; rounding may leave w a hair above 1, which codes as 0.
uint32_t CodeOfW(float w, float scale) {
    const float rest = 1.0f - w;
    return uint32_t(std::sqrt(rest > 0.0f ? rest : 0.0f) * scale);
}

// The vector part as a unit direction with non-negative components (the length guard gives 1).
Vector3 UnitMagnitudes(const Quaternion& q) {
    Vector3 u{std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)};
    const float s = u.LengthSquared();
    return u / (s - kTinySquared < 0.0f ? 1.0f : std::sqrt(s));
}

// A step along the grid, truncated and kept within [0, last]. Finite input already lands there; a
// direction that is not a number (from a quaternion with an infinite component) would otherwise give
// the indefinite integer and overflow the row arithmetic, and lands in the zero direction's row instead.
int32_t GridStep(float scaled, int32_t last) {
    const int32_t step = TruncateToInt32(scaled);
    return step < 0 ? 0 : (step > last ? last : step);
}

float ClampedSin(float angle) {
    const float s = FastSin(angle);
    return s < 1.0f ? s : 1.0f;
}

} // namespace

uint32_t Vector3::QuantizeInBox(const Vector3& min, const Vector3& max) const {
    return QuantizeBox(*this, min, max, kBox32);
}
uint32_t Vector3::QuantizeInBox8(const Vector3& min, const Vector3& max) const {
    return QuantizeBox(*this, min, max, kBox8);
}
uint16_t Vector3::QuantizeInBox565(const Vector3& min, const Vector3& max) const {
    return uint16_t(QuantizeBox(*this, min, max, kBox565));
}
Vector3& Vector3::DequantizeInBox(uint32_t word, const Vector3& min, const Vector3& max) {
    return DequantizeBox(*this, word, min, max, kBox32);
}
Vector3& Vector3::DequantizeInBox8(uint32_t word, const Vector3& min, const Vector3& max) {
    return DequantizeBox(*this, word, min, max, kBox8);
}
Vector3& Vector3::DequantizeInBox565(uint16_t word, const Vector3& min, const Vector3& max) {
    return DequantizeBox(*this, word, min, max, kBox565);
}

uint32_t Vector2::QuantizeInBox16(const Vector2& min, const Vector2& max) const {
    return QuantizeAxis(x, min.x, max.x, kBox16[0]) | QuantizeAxis(y, min.y, max.y, kBox16[1]);
}
Vector2& Vector2::DequantizeInBox16(uint32_t word, const Vector2& min, const Vector2& max) {
    *this = {DequantizeAxis(word, min.x, max.x, kBox16[0]), DequantizeAxis(word, min.y, max.y, kBox16[1])};
    return *this;
}

uint32_t Quaternion::Pack32() {
    Normalize();
    const Quaternion normalized = *this;
    Quaternion q = normalized.w < 0.0f ? -normalized : normalized;
    const uint32_t signs =
        (q.x < 0.0f ? kSignX : 0u) | (q.y < 0.0f ? kSignY : 0u) | (q.z < 0.0f ? kSignZ : 0u);
    const uint32_t W = CodeOfW(q.w, kPack32WScale);
    const Vector3 u = UnitMagnitudes(q);
    // Row: the angle between x and y (row 0 along y, the last row along x); column: the elevation to z.
    const float heading = std::fabs(std::atan2(u.y, u.x)) * kRadToDeg;
    const int32_t row = kPack32Rows - GridStep(heading * kInverseNinety * float(kPack32Rows), kPack32Rows);
    const float elevation = std::fabs(std::asin(u.z < 1.0f ? u.z : 1.0f)) * kRadToDeg * kInverseNinety;
    const int32_t lastColumn = (row + 1) * (row + 1) - row * row - 1;
    const int32_t column = GridStep(elevation * float(lastColumn), lastColumn);
    const uint32_t index = uint32_t(row * row + column);
    *this = normalized;
    return signs | (W | index << 11) << kPack32WShift;
}

Quaternion& Quaternion::Unpack32(uint32_t word) {
    const uint32_t W = (word >> kPack32WShift) & kPack32WMask;
    if (W == 0) {
        *this = Identity;
        return *this;
    }
    const float a = float(W) * kPack32InverseW;
    const float qw = 1.0f - a * a;
    const float index = float(word >> kPack32IndexShift);
    const float row = std::floor(std::sqrt(index));
    const float rowAngle = (float(kPack32Rows) - row) * kPack32InverseRows * kHalfPi;
    const float cells = (row + 1.0f) * (row + 1.0f) - row * row - 1.0f;
    const float columnAngle =
        cells - kPack32SingleCell >= 0.0f ? (index - row * row) / cells * 90.0f * kDegToRad : 0.0f;
    const float sl = ClampedSin(columnAngle), cl = std::sqrt(1.0f - sl * sl);
    const float se = ClampedSin(rowAngle), ce = std::sqrt(1.0f - se * se);
    const float s = std::sqrt(1.0f - qw * qw);
    x = ce * cl * s;
    y = se * cl * s;
    z = sl * s;
    w = qw;
    if (word & kSignX)
        x = -x;
    if (word & kSignY)
        y = -y;
    if (word & kSignZ)
        z = -z;
    return *this;
}

uint64_t Quaternion::Pack64() const {
    uint64_t signs = (x < 0.0f ? kSignX : 0u) | (y < 0.0f ? kSignY : 0u) | (z < 0.0f ? kSignZ : 0u);
    Quaternion q = *this;
    q.Normalize();
    if (q.w < 0.0f) {
        q = -q;
        signs |= kPack64SignW;
    }
    const uint64_t W = CodeOfW(q.w, kPack64WScale);
    Polar polar;
    polar.FromVector3(UnitMagnitudes(q));
    // Row: the elevation towards y (row 0 at the y pole); column: the heading in the x-z plane.
    const float pitch = std::fabs(polar.mPhi) * kRadToDeg;
    const int64_t row =
        kPack64Rows - GridStep(pitch * kInverseNinety * float(kPack64Rows), int32_t(kPack64Rows));
    const float heading = std::fabs(polar.mTheta) * kRadToDeg;
    const int32_t lastColumn = int32_t((row + 1) * (row + 1) - row * row - 1);
    const int64_t column = GridStep(heading * kInverseNinety * float(lastColumn), lastColumn);
    const uint64_t index = uint64_t(row * row + column);
    return signs | ((index << 12 | W) << kPack64WShift);
}

Quaternion& Quaternion::Unpack64(uint64_t word) {
    const uint64_t W = (word >> kPack64WShift) & kPack64WMask;
    const bool negativeW = (word & kPack64SignW) != 0;
    if (W == 0) {
        *this = {0.0f, 0.0f, 0.0f, negativeW ? -1.0f : 1.0f};
        return *this;
    }
    const float a = float(W) * kPack64InverseW;
    const float qw = 1.0f - a * a;
    const double index = double((word >> kPack64IndexShift) & kPack64IndexMask);
    const double row = std::trunc(std::sqrt(index));
    const double pitch = (double(kPack64Rows) - row) / double(kPack64Rows) * 90.0;
    const double cells = (row + 1.0) * (row + 1.0) - row * row - 1.0;
    const double heading = cells > 0.0 ? (index - row * row) / cells * 90.0 : 0.0;
    Vector3 v;
    Polar(1.0f, float(heading) * kDegToRad, float(pitch) * kDegToRad).ToVector3(v);
    const float s = v.LengthSquared();
    v *= std::sqrt(1.0f - qw * qw) / (s - kTinySquared < 0.0f ? 1.0f : std::sqrt(s));
    x = (word & kSignX) ? -v.x : v.x;
    y = (word & kSignY) ? -v.y : v.y;
    z = (word & kSignZ) ? -v.z : v.z;
    w = negativeW ? -qw : qw;
    return Normalize();
}
