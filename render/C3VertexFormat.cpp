// Vertex component sizes and the element codecs of conversion on load.
#include "render/C3VertexFormat.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The scales that take a stored normalised integer to its float.
constexpr float kS8NScale = 0.007874016f;     // 1 / 127
// Decoding multiplies by these reciprocals instead of dividing: a stored byte 128 becomes about
// 0.502.
constexpr float kU8NScale = 0.003921569f;     // 1 / 255
constexpr float kS16NScale = 0.00003051851f;  // 1 / 32767
constexpr float kU16NScale = 0.000015259022f; // 1 / 65535
// The largest magnitudes the normalised types encode.
constexpr float kS8NMax = 127.0f;
constexpr float kU8NMax = 255.0f;
constexpr float kS16NMax = 32767.0f;
constexpr float kU16NMax = 65535.0f;
// The packed triple's fields: two of 11 bits and one of 10.
constexpr uint32_t kElevenBitPositive = 1023;
// Two's complement reaches one step further below zero than above, hence separate factors for the
// two signs.
constexpr uint32_t kElevenBitNegative = 1024;
constexpr uint32_t kTenBitPositive = 511;
constexpr uint32_t kTenBitNegative = 512;

// The packed triple falls to the default and gives 0, because its elements share one word.
// IsDecodableVertexType relies on that to reject it.
uint32_t ElementSize(int32_t type) {
    switch (type) {
    case eVTypeFloat:
        return 4;
    case eVTypeS8N:
    case eVTypeU8N:
    case eVTypeS8:
    case eVTypeU8:
        return 1;
    case eVTypeS16N:
    case eVTypeU16N:
    case eVTypeS16:
    case eVTypeU16:
        return 2;
    default:
        return 0;
    }
}

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

// One field of the packed triple: trunc(e x positive) for e > 0, else the two's complement of
// trunc(-e x negative), in `bits` bits.
uint32_t PackedField(float e, uint32_t positive, uint32_t negative, uint32_t bits) {
    // With 11 bits, 0.5 gives trunc(511.5) = 511, and -0.5 gives 0 - 512, masked to 1536. Without
    // the mask the upper bits of a negative value would spill into the neighbouring fields.
    const uint32_t mask = (1u << bits) - 1;
    if (e > 0.0f)
        return uint32_t(e * float(positive)) & mask;
    return (0u - uint32_t(-e * float(negative))) & mask;
}

} // namespace

uint32_t VertexAttributeSize(int32_t type, int32_t count) {
    // Tested before the packed triple, so even that type gives 0 for a count of 5, while a count
    // of 0 still gives it 4.
    if (count < 0 || count > kMaxVertexElements)
        return 0;
    if (type == eVTypePackedTriple)
        return 4;
    return ElementSize(type) * uint32_t(count);
}

uint32_t AlignedVertexAttributeSize(int32_t type, int32_t count) {
    // Three 16-bit elements take 6 bytes and are laid out in 8; an absent attribute stays at 0.
    return (VertexAttributeSize(type, count) + 3) & ~3u;
}

bool IsDecodableVertexType(int32_t type) {
    return ElementSize(type) != 0;
}

float DecodeVertexElement(int32_t type, const uint8_t* p) {
    switch (type) {
    case eVTypeFloat: {
        // Assembled from bytes and copied into the float, so `p` needs no alignment.
        const uint32_t bits = LoadLE32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    case eVTypeS8N:
        // The cast restores the sign before scaling. A stored -128 gives about -1.008, slightly
        // outside the range; the encoder stops at -127.
        return float(int8_t(p[0])) * kS8NScale;
    case eVTypeU8N:
        return float(p[0]) * kU8NScale;
    case eVTypeS16N:
        return float(int16_t(LoadLE16(p))) * kS16NScale;
    case eVTypeU16N:
        return float(LoadLE16(p)) * kU16NScale;
    case eVTypeS8:
        return float(int8_t(p[0]));
    case eVTypeU8:
        return float(p[0]);
    case eVTypeS16:
        return float(int16_t(LoadLE16(p)));
    case eVTypeU16:
        return float(LoadLE16(p));
    default:
        return 0.0f;
    }
}

void EncodeVertexElement(int32_t type, float value, float divisor, uint8_t* p) {
    // A divisor of 0 means no scaling. Only the normalised types use `e`; floats and plain
    // integers store `value` and ignore the divisor.
    const float e = divisor != 0.0f ? value / divisor : value;
    switch (type) {
    case eVTypeFloat: {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        StoreLE32(p, bits);
        break;
    }
    case eVTypeS8N:
        // The conversion truncates towards zero: value 10 with divisor 20 gives 0.5, then 63.5,
        // stored as 63.
        p[0] = uint8_t(int8_t(Clamp(e, -1.0f, 1.0f) * kS8NMax));
        break;
    case eVTypeU8N:
        p[0] = uint8_t(Clamp(e, 0.0f, 1.0f) * kU8NMax);
        break;
    case eVTypeS16N:
        StoreLE16(p, uint16_t(int16_t(Clamp(e, -1.0f, 1.0f) * kS16NMax)));
        break;
    case eVTypeU16N:
        StoreLE16(p, uint16_t(Clamp(e, 0.0f, 1.0f) * kU16NMax));
        break;
    // The integer types round and keep the value's scale; out-of-range values wrap to the width.
    case eVTypeS8:
    case eVTypeU8:
        // Halves round upwards, so 2.5 gives 3 and -1.5 gives -1. One path serves both signs
        // because only the low byte is kept: -1 is stored as 255, and 300 as 44.
        p[0] = uint8_t(int32_t(std::floor(value + 0.5f)));
        break;
    case eVTypeS16:
    case eVTypeU16:
        StoreLE16(p, uint16_t(int32_t(std::floor(value + 0.5f))));
        break;
    default:
        break;
    }
}

uint32_t EncodePackedTriple(const float values[3], const float divisors[3]) {
    float e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = Clamp(divisors[i] != 0.0f ? values[i] / divisors[i] : values[i], -1.0f, 1.0f);
    // The fields sit at bits 0, 11 and 22. For (1, -1, 0) they are 1023, 1024 and 0, which makes
    // the word 0x002003FF.
    return PackedField(e[0], kElevenBitPositive, kElevenBitNegative, 11) |
           PackedField(e[1], kElevenBitPositive, kElevenBitNegative, 11) << 11 |
           PackedField(e[2], kTenBitPositive, kTenBitNegative, 10) << 22;
}
