// The grid of NearPointIndex.
#include "scene/nav/NearPointIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// The reach is the match distance with a margin for the rounding of the single-precision distance test,
// the cells a little over twice the reach: a neighbourhood then spans at most two cells along an axis.
constexpr double kReachMargin = 1.01;
constexpr double kCellsPerReach = 2.02;
// Cell numbers beyond this are clamped (a monotone map, so neighbouring points stay in neighbouring
// cells); far coordinates then share cells, which only adds candidates.
constexpr double kMostCell = 1099511627776.0; // 2^40

} // namespace

NearPointIndex::NearPointIndex(float matchSquared)
    : mMatchSquared(matchSquared), mReach(std::sqrt(double(matchSquared)) * kReachMargin),
      mCellSide(mReach * kCellsPerReach) {}

int64_t NearPointIndex::CellOf(double coordinate) const {
    return int64_t(std::clamp(std::floor(coordinate / mCellSide), -kMostCell, kMostCell));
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
        const double c = coordinates[axis];
        if (!std::isfinite(c))
            return false;
        low[axis] = CellOf(c - mReach);
        high[axis] = CellOf(c + mReach);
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
