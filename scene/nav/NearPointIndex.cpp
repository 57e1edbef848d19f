// The grid of NearPointIndex.
#include "scene/nav/NearPointIndex.h"

#include <cmath>
#include <cstring>

namespace {

// The reach is the match distance with a margin for the rounding of the single-precision distance test,
// the cells a little over twice the reach: a neighbourhood then spans at most two cells along an axis.
constexpr double kReachMargin = 1.01;
constexpr double kCellsPerReach = 2.02;
// Where neighbouring floats lie more than twice the reach apart, two coordinates can only match when they
// are equal: there a coordinate is its own cell, numbered by its bits beyond every grid cell's number.
// (Grid cells stop short of that: numbers near it, reached by no coordinate, would only share chains.)
constexpr int kFloatFractionBits = 23;
constexpr int64_t kExactCellBase = int64_t(1) << 40;

// The smallest power of two from which floats lie more than twice `reach` apart.
double ExactFrom(double reach) {
    double from = 1.0;
    while (std::ldexp(from, -kFloatFractionBits) <= 2.0 * reach)
        from *= 2.0;
    while (from > 1.0 && std::ldexp(from / 2.0, -kFloatFractionBits) > 2.0 * reach)
        from /= 2.0;
    return from;
}

int64_t ExactCell(float coordinate) {
    uint32_t bits = 0;
    std::memcpy(&bits, &coordinate, sizeof bits);
    return kExactCellBase + int64_t(bits);
}

} // namespace

NearPointIndex::NearPointIndex(float matchSquared)
    : mMatchSquared(matchSquared), mReach(std::sqrt(double(matchSquared)) * kReachMargin),
      mCellSide(mReach * kCellsPerReach), mExactFrom(ExactFrom(mReach)) {}

int64_t NearPointIndex::CellOf(float coordinate) const {
    if (std::fabs(coordinate) >= mExactFrom)
        return ExactCell(coordinate);
    return int64_t(std::floor(double(coordinate) / mCellSide));
}

uint64_t NearPointIndex::KeyOf(int64_t x, int64_t y, int64_t z) {
    // Mixed so that neighbouring cells land apart in the table.
    uint64_t key = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    key ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (key << 6) + (key >> 2);
    key ^= uint64_t(z) * 0x165667B19E3779F9ull + (key << 6) + (key >> 2);
    return key;
}

bool NearPointIndex::CellRange(const Vector3& p, int64_t (&low)[3], int64_t (&high)[3]) const {
    const float coordinates[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
        const float c = coordinates[axis];
        if (!std::isfinite(c))
            return false;
        if (std::fabs(c) >= mExactFrom) {
            // Only an equal coordinate matches here (and none of the grid's: the float just inside is
            // more than the reach away).
            low[axis] = high[axis] = ExactCell(c);
        } else {
            low[axis] = int64_t(std::floor((double(c) - mReach) / mCellSide));
            high[axis] = int64_t(std::floor((double(c) + mReach) / mCellSide));
        }
    }
    return true;
}

void NearPointIndex::Add(const Vector3& p, int index) {
    int64_t low[3], high[3];
    if (!CellRange(p, low, high))
        return;
    const uint64_t key = KeyOf(CellOf(p.x), CellOf(p.y), CellOf(p.z));
    const int at = int(mNext.size());
    mNext.emplace_back(index, -1);
    const auto [cell, added] = mCells.try_emplace(key, Chain{at, at});
    if (!added) {
        mNext[size_t(cell->second.mLast)].second = at;
        cell->second.mLast = at;
    }
}
