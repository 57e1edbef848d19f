// Finds, among many points, the first one (lowest index) that lies within a small distance of another,
// without comparing with every point: each point is kept in a cube of a grid a little over twice that
// distance on a side, so that a match can only lie in the cubes that the other point's neighbourhood
// touches, at most two along each axis; far enough from the origin that neighbouring floats lie further
// apart than that, each coordinate is a cell of its own. The match is decided by the same single-precision
// squared distance as a comparison with every point, so both give the same index.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Vector.h"

class NearPointIndex {
public:
    // Points match when their squared distance, formed in single precision, is below `matchSquared`.
    explicit NearPointIndex(float matchSquared);

    // The lowest index among the points added whose position (`positions[index]`, any indexable
    // container of Vector3-like entries read through `positionOf`) matches `p`; -1 when none does.
    template <class PositionOf> int FindFirst(const Vector3& p, PositionOf positionOf) const;
    // Adds the point `index` at `p`. Indices must be added in increasing order. A point with a coordinate
    // that is not finite is never added: no distance to it is below any bound, so it matches nothing.
    void Add(const Vector3& p, int index);

private:
    struct Chain {
        int mFirst;
        int mLast;
    };
    int64_t CellOf(float coordinate) const;
    static uint64_t KeyOf(int64_t x, int64_t y, int64_t z);
    // The cells, along each axis, that points matching `p` can lie in: false when `p` matches nothing.
    bool CellRange(const Vector3& p, int64_t (&low)[3], int64_t (&high)[3]) const;

    float mMatchSquared;
    double mReach; // a little more than the match distance
    double mCellSide;
    double mExactFrom; // coordinates this far from 0 or further are cells of their own
    // Points of a cell in increasing index order (cells whose keys collide share a chain: the distance
    // test still decides).
    std::unordered_map<uint64_t, Chain> mCells;
    std::vector<std::pair<int, int>> mNext; // per added point: its index and the next point of its chain
};

template <class PositionOf> int NearPointIndex::FindFirst(const Vector3& p, PositionOf positionOf) const {
    int64_t low[3], high[3];
    if (!CellRange(p, low, high))
        return -1;
    int best = -1;
    for (int64_t x = low[0]; x <= high[0]; ++x)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t z = low[2]; z <= high[2]; ++z) {
                const auto cell = mCells.find(KeyOf(x, y, z));
                if (cell == mCells.end())
                    continue;
                for (int at = cell->second.mFirst; at >= 0; at = mNext[size_t(at)].second) {
                    const int index = mNext[size_t(at)].first;
                    if (best >= 0 && index >= best)
                        break;
                    if ((positionOf(index) - p).LengthSquared() < mMatchSquared) {
                        best = index;
                        break;
                    }
                }
            }
    return best;
}
