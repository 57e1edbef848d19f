// Vector2, Vector3 and Vector4: plain float value types with +y up, and their text forms.
#include "foundation/Vector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Lengths, normalizing, the tolerance compares and the text form of the vectors. Lengths and
// compares go through LengthSquared, and FromString leaves the reading to
// ParseCommaSeparatedFloats.
const Vector3 Vector3::Up{0.0f, 1.0f, 0.0f};
const Vector3 Vector3::Down{0.0f, -1.0f, 0.0f};
const Vector3 Vector3::Left{-1.0f, 0.0f, 0.0f};
const Vector3 Vector3::Right{1.0f, 0.0f, 0.0f};
const Vector3 Vector3::Forward{0.0f, 0.0f, 1.0f};
const Vector3 Vector3::Backward{0.0f, 0.0f, -1.0f};

bool Vector2::IsEquivalent(const Vector2& o) const {
    return (*this - o).LengthSquared() < 1e-6f;
}

float Vector3::Length() const {
    return std::sqrt(LengthSquared());
}

Vector3& Vector3::Normalize() {
    const float s = LengthSquared();
    // False for a zero vector, which would divide by zero, and for a NaN, since ordered
    // comparisons with NaN are false.
    if (s - 1e-20f >= 0.0f)
        *this *= 1.0f / std::sqrt(s);
    return *this;
}

bool Vector3::IsEquivalent(const Vector3& o) const {
    return (*this - o).LengthSquared() < 1e-8f;
}

std::string Vector3::ToString() const {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%f,%f,%f", double(x), double(y), double(z));
    return buf;
}

Vector3 Vector3::FromString(std::string_view text) {
    float v[3];
    ParseCommaSeparatedFloats(text, v, 3);
    return {v[0], v[1], v[2]};
}

void ParseCommaSeparatedFloats(std::string_view text, float* out, int count) {
    // A copy, because atof needs a terminating zero, which a string_view need not have, and
    // because the loop erases what it has read.
    std::string work(text);
    for (int i = 0; i < count; ++i) {
        out[i] = float(std::atof(work.c_str()));
        const size_t comma = work.find(',');
        if (comma != std::string::npos)
            work.erase(0, comma + 1);
    }
}
