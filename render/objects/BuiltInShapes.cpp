// The built-in shapes' vertices and indices.
#include "render/objects/BuiltInShapes.h"

#include <cmath>

namespace BuiltInShapes {

namespace {

constexpr float kPi = 3.14159265358979f;
// Tied to kSphereRings: the 11 rings run from 0 to 10 x 0.1 = 1 times pi, from pole to pole.
// Changing one without the other leaves the sphere open or overlapping.
constexpr float kRingStep = 0.1f;   // of pi, between rings
// Tied to kSphereRingPoints: point 20 lands on 20 x 0.05 = 1 full turn and repeats point 0, which
// closes the ring.
constexpr float kPointStep = 0.05f; // of a full turn, between points of a ring
constexpr float kShaftEnd = 0.75f;
constexpr float kHeadHalfWidth = 0.075f;
constexpr float kTip = 1.0f;
// Packed vertex colours (alpha in the top byte, then blue, green, red).
constexpr uint32_t kAxisRed = 0xFF0000FFu;
constexpr uint32_t kAxisGreen = 0xFF00FF00u;
// On a little-endian machine the bytes lie as 00 00 FF FF, read in the order red, green, blue,
// alpha.
constexpr uint32_t kAxisBlue = 0xFFFF0000u;

} // namespace

// Bit 2 of the corner number picks x, bit 1 y and bit 0 z: corner 5 is (1, -1, 1). Both box index
// lists rely on this numbering.
std::vector<float> CubeCorners() {
    std::vector<float> out;
    for (int32_t i = 0; i < kCubeCorners; ++i) {
        out.push_back(i & 4 ? 1.0f : -1.0f);
        out.push_back(i & 2 ? 1.0f : -1.0f);
        out.push_back(i & 1 ? 1.0f : -1.0f);
    }
    return out;
}

// The strips are 7-6-2-3, 6-4-0-2, 4-5-1-0 and 5-7-3-1, three edges each. They must be drawn
// separately, since one long strip would add a diagonal from 3 to 6.
std::vector<uint16_t> WireBoxIndices() {
    return {7, 6, 2, 3, 6, 4, 0, 2, 4, 5, 1, 0, 5, 7, 3, 1};
}

// Six indices a face, in the order -z, +z, +y, -y, -x, +x. All the faces wind the same way, which
// culling depends on.
std::vector<uint16_t> SolidBoxIndices() {
    return {6, 2, 0, 0, 4, 6, 1, 3, 7, 7, 5, 1, 2, 6, 7, 7, 3, 2,
            5, 4, 0, 0, 1, 5, 3, 1, 0, 0, 2, 3, 4, 5, 7, 7, 6, 4};
}

// The poles lie on the y axis. Ring 0 collapses to (0, 1, 0), and ring 5 is the equator, where
// point 5 is (0, 0, 1) up to rounding.
std::vector<float> SpherePoints() {
    std::vector<float> out;
    for (int32_t ring = 0; ring < kSphereRings; ++ring) {
        const float polar = float(ring) * kRingStep * kPi;
        for (int32_t point = 0; point < kSphereRingPoints; ++point) {
            const float azimuth = float(point) * kPointStep * 2.0f * kPi;
            out.push_back(std::cos(azimuth) * std::sin(polar));
            out.push_back(std::cos(polar));
            out.push_back(std::sin(azimuth) * std::sin(polar));
        }
    }
    return out;
}

std::vector<uint16_t> SphereLineIndices() {
    std::vector<uint16_t> out;
    for (int32_t ring = 0; ring + 1 < kSphereRings; ++ring)
        for (int32_t point = 0; point + 1 < kSphereRingPoints; ++point) {
            const uint16_t v = uint16_t(ring * kSphereRingPoints + point);
            out.insert(out.end(), {v, uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 1 + kSphereRingPoints)});
        }
    return out;
}

std::vector<float> ArrowPoints() {
    const float h = kHeadHalfWidth;
    // Base corners of the head's four triangles, each followed by the tip.
    const float corners[4][2][2] = {
        {{-h, -h}, {-h, h}}, {{h, -h}, {h, h}}, {{-h, h}, {h, h}}, {{-h, -h}, {h, -h}}};
    // Points 0 and 1 are the shaft, drawn as a line; points 2 to 13 are the head's triangles, so
    // the two parts need separate draws.
    std::vector<float> out = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, kShaftEnd};
    for (const auto& triangle : corners) {
        for (const auto& corner : triangle)
            out.insert(out.end(), {corner[0], corner[1], kShaftEnd});
        out.insert(out.end(), {0.0f, 0.0f, kTip});
    }
    return out;
}

// The origin is repeated for each line because colour belongs to the vertex; a shared origin would
// blend the axis colours.
std::vector<AxisVertex> AxisPoints() {
    return {{{1.0f, 0.0f, 0.0f}, kAxisRed},   {{0.0f, 0.0f, 0.0f}, kAxisRed},
            {{0.0f, 1.0f, 0.0f}, kAxisGreen}, {{0.0f, 0.0f, 0.0f}, kAxisGreen},
            {{0.0f, 0.0f, 1.0f}, kAxisBlue},  {{0.0f, 0.0f, 0.0f}, kAxisBlue}};
}

std::vector<uint16_t> TextBoxIndices() {
    return {0, 1, 3, 3, 1, 4,  2, 3,  6,  6, 3, 7, 7, 3, 4, 7, 4, 8,  8,  4, 5,
            8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9};
}

} // namespace BuiltInShapes
