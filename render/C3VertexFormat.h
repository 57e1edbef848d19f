// Vertex formats: the twelve attribute slots, the component record of a slot, the byte sizes of the
// component types, and the decoding and encoding of single elements that conversion on load uses.
#pragma once
#include <cstdint>

#include "render/SurfaceFormat.h"

// The attribute a slot of a vertex format carries (the declaration builder gives each its usage).
enum VertexAttributeSlot : int32_t {
    eVertexSlot_Position = 0,
    eVertexSlot_TexCoord0 = 1,
    eVertexSlot_Normal = 2,
    eVertexSlot_BlendWeights = 3,
    eVertexSlot_BlendIndices = 4,
    eVertexSlot_Color0 = 5,
    eVertexSlot_Color1 = 6,
    eVertexSlot_Tangent = 7,
    eVertexSlot_SmoothNormal = 8,
    eVertexSlot_TexCoord1 = 9,
    eVertexSlot_TexCoord2 = 10,
    eVertexSlot_TexCoord3 = 11,
};
inline constexpr int32_t kVertexSlotCount = 12;
// Elements of one attribute.
inline constexpr int32_t kMaxVertexElements = 4;

// One slot of a vertex format: where the attribute lies in a vertex, how many elements, which type. A
// slot of type eVTypeNone is absent.
struct C3VertexComponent {
    int32_t mOffset = 0;
    int32_t mCount = 0;
    int32_t mType = eVTypeNone;

    bool operator==(const C3VertexComponent&) const = default;
};

// Bytes of an attribute: 4 x count for floats; count for the byte types; 2 x count for the 16-bit types;
// 4 for the packed triple whatever the count; 0 for absent or unknown types. Counts outside 0..4 give 0.
uint32_t VertexAttributeSize(int32_t type, int32_t count);
// The attribute size rounded up to a multiple of 4, as attributes are laid out after conversion.
uint32_t AlignedVertexAttributeSize(int32_t type, int32_t count);
// Whether stored data of the type can be read back as floats (not the packed triple, not unknowns).
bool IsDecodableVertexType(int32_t type);

// One stored element as a float (normalised types scaled to [-1, 1] or [0, 1]); 0 for types that
// cannot be decoded. `element` points at the element's bytes (little-endian).
float DecodeVertexElement(int32_t type, const uint8_t* element);
// Writes one element of a type that is not the packed triple: e = value / divisor, clamped and scaled
// for the normalised types, rounded for the integer types, the value itself for floats.
void EncodeVertexElement(int32_t type, float value, float divisor, uint8_t* element);
// The packed triple: x, y, z each divided by its divisor and clamped to [-1, 1], into one 32-bit word
// (x bits 0-10, y 11-21, z 22-31).
uint32_t EncodePackedTriple(const float values[3], const float divisors[3]);
