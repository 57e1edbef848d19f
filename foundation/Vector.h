// Vector2, Vector3 and Vector4: plain float value types with +y up, and their text forms.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    constexpr Vector2(float ax, float ay) : x(ax), y(ay) {}

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }

    float LengthSquared() const { return x * x + y * y; }
    // Equal when the squared distance is below 1e-6 (strictly).
    bool IsEquivalent(const Vector2& o) const;

    // 16 bits per axis relative to a rectangle (x in bits 0-15); see the box forms of Vector3.
    uint32_t QuantizeInBox16(const Vector2& min, const Vector2& max) const;
    Vector2& DequantizeInBox16(uint32_t word, const Vector2& min, const Vector2& max);
};

// a x o of any type with x, y, z members (Vector3, or four vectors side by side in QuaternionLanes.h):
// one formula, so that every form computes the same products and differences in the same order.
template <class V> inline V CrossProduct(const V& a, const V& o) {
    return {a.y * o.z - a.z * o.y, a.z * o.x - a.x * o.z, a.x * o.y - a.y * o.x};
}

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    static const Vector3 Up;       // (0, 1, 0)
    static const Vector3 Down;     // (0, -1, 0)
    static const Vector3 Left;     // (-1, 0, 0)
    static const Vector3 Right;    // (1, 0, 0)
    static const Vector3 Forward;  // (0, 0, 1)
    static const Vector3 Backward; // (0, 0, -1)

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3 Cross(const Vector3& o) const { return CrossProduct(*this, o); }
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const;
    // Scales to unit length when the squared length minus 1e-20 is not negative; else unchanged.
    Vector3& Normalize();
    Vector3 Normalized() const {
        Vector3 v = *this;
        return v.Normalize();
    }

    // Equal when the squared distance is below 1e-8 (strictly).
    bool IsEquivalent(const Vector3& o) const;
    // "%f,%f,%f".
    std::string ToString() const;
    // Three comma-separated numbers; with fewer commas the last text is read again ("1,2" gives 1,2,2).
    static Vector3 FromString(std::string_view text);

    // Packed relative to a box: each axis as a fraction of the box's extent (0 on a flat axis), truncated
    // to its field. 10/11/11 bits (x low), 8/8/8 bits, or 5/6/5 bits.
    uint32_t QuantizeInBox(const Vector3& min, const Vector3& max) const;
    uint32_t QuantizeInBox8(const Vector3& min, const Vector3& max) const;
    uint16_t QuantizeInBox565(const Vector3& min, const Vector3& max) const;
    Vector3& DequantizeInBox(uint32_t word, const Vector3& min, const Vector3& max);
    Vector3& DequantizeInBox8(uint32_t word, const Vector3& min, const Vector3& max);
    Vector3& DequantizeInBox565(uint16_t word, const Vector3& min, const Vector3& max);
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vector4() = default;
    constexpr Vector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr Vector4(const Vector3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

    Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    float Dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    Vector3 XYZ() const { return {x, y, z}; }
};

// Reads `count` comma-separated numbers as the engine's text forms do: each read converts the working text
// with the C library (stopping at the first comma), then erases through the first comma, if any.
void ParseCommaSeparatedFloats(std::string_view text, float* out, int count);
