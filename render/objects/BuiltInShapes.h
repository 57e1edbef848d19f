// The geometry of the built-in shapes as plain values: the corners of the cube [-1, 1]^3 with its wire
// and solid index lists, the unit wire sphere, the arrow, the coloured axis cross, and the index list of
// the bevelled box behind text. The built-in draw resources copy them into device buffers.
#pragma once
#include <cstdint>
#include <vector>

namespace BuiltInShapes {

// Positions are x, y, z floats.
inline constexpr int32_t kCubeCorners = 8;
inline constexpr int32_t kSphereRings = 11;
inline constexpr int32_t kSphereRingPoints = 21;
inline constexpr int32_t kSpherePoints = kSphereRings * kSphereRingPoints; // 231
inline constexpr int32_t kSphereLineIndices = 800;
inline constexpr int32_t kArrowPoints = 14;
inline constexpr int32_t kAxisPoints = 6;
inline constexpr int32_t kWireBoxIndices = 16;
inline constexpr int32_t kSolidBoxIndices = 36;
inline constexpr int32_t kTextBoxIndices = 42;

// Corner i = (i & 4 ? 1 : -1, i & 2 ? 1 : -1, i & 1 ? 1 : -1).
std::vector<float> CubeCorners();
// Four line strips of four corners: the 12 edges.
std::vector<uint16_t> WireBoxIndices();
// 12 triangles.
std::vector<uint16_t> SolidBoxIndices();
// Ring i at polar angle i x 0.1 x pi, point j at azimuth j x 0.05 x 2 pi.
std::vector<float> SpherePoints();
// Per point of the first 10 rings and 20 points: the lines to the next point and to the next ring's.
std::vector<uint16_t> SphereLineIndices();
// The shaft from the origin to z 0.75, then four triangles to the tip (0, 0, 1).
std::vector<float> ArrowPoints();
// Per vertex x, y, z and a packed colour word: three unit lines from the origin, red x, green y, blue z.
struct AxisVertex {
    float mPosition[3];
    uint32_t mColor;
};
std::vector<AxisVertex> AxisPoints();
// The 14 triangles of a box grown on every side with its four corners cut off (12 vertices).
std::vector<uint16_t> TextBoxIndices();

} // namespace BuiltInShapes
