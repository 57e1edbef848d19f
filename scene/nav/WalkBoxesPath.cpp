// The walk-box path search: A* over the crossings of shared edges, each crossing point chosen greedily
// when it is made, with a one-level fall-back to the reachable triangle that came closest to the end.
#include "scene/nav/WalkBoxes.h"

#include <deque>
#include <set>

#include "scene/nav/PathList.h"

namespace {

struct SearchElement {
    int mTri;        // the triangle whose edge the element crosses
    int mEnteredTri; // the triangle entered through that edge
    int mEdge;
    float mCost;     // length of the path from the start to mPoint
    float mEstimate; // straight distance from mPoint to the end
    const SearchElement* mpParent;
    Vector3 mPoint;
    size_t mOrder; // when it was made

    // Ordered by the cost sum in single precision, the first made first among equal sums. Equal sums are
    // common where the straight line runs through a corner that several edges share: keeping one element
    // per sum dropped the others, and when the one kept led into a dead end, a reachable end was given up.
    struct Compare {
        bool operator()(const SearchElement* a, const SearchElement* b) const {
            const float sa = a->mCost + a->mEstimate;
            const float sb = b->mCost + b->mEstimate;
            return sa < sb || (!(sb < sa) && a->mOrder < b->mOrder);
        }
    };
};

// Every element of one search, freed together when it ends; the open set only points at them.
class Search {
public:
    Search(WalkBoxes& walkBoxes, const Vector3& end, float radius)
        : mWalkBoxes(walkBoxes), mEnd(end), mRadius(radius) {}

    // Opens an element for each edge of `tri` into an enabled, sound and (unless it is the start)
    // unvisited triangle, crossing from `from`.
    void Expand(int tri, const SearchElement* parent, const Vector3& from, float cost, uint32_t blocked) {
        for (int k = 0; k < 3; ++k) {
            const WalkBoxes::Edge& edge = mWalkBoxes.mTris[tri].mEdgeInfo[k];
            if (!(edge.mEdgeFlags & WalkBoxes::kEdgeShared) || mWalkBoxes.HasFlag(edge.mEdgeDest, blocked))
                continue;
            SearchElement& e = mElements.emplace_back();
            e.mOrder = mElements.size();
            e.mTri = tri;
            e.mEnteredTri = edge.mEdgeDest;
            e.mEdge = k;
            mWalkBoxes.GetEdgeCrossPoint(&e.mPoint, tri, k, mRadius, from, mEnd);
            e.mCost = cost + (from - e.mPoint).Length();
            e.mEstimate = (e.mPoint - mEnd).Length();
            e.mpParent = parent;
            mOpen.insert(&e);
        }
    }
    const SearchElement* TakeFirst() {
        if (mOpen.empty())
            return nullptr;
        const SearchElement* const first = *mOpen.begin();
        mOpen.erase(mOpen.begin());
        return first;
    }

private:
    WalkBoxes& mWalkBoxes;
    const Vector3 mEnd;
    const float mRadius;
    std::deque<SearchElement> mElements;
    std::set<const SearchElement*, SearchElement::Compare> mOpen;
};

void AddSegment(PathList& path, const Vector3& start, const Vector3& end) {
    path.PushFront(new PathSegment(start, end));
}

// The triangle under the point, or under its drop onto the floor; p becomes the point used.
int PlaceOnBoxes(const WalkBoxes& w, Vector3& p, float radius) {
    if (w.FindNearestTri(p) < 0)
        w.GetPosOnWalkBoxes(Vector3(p), radius, &p, -1.0f);
    return w.FindStandingTri(p);
}

} // namespace

bool WalkBoxes::FindPath(const Vector3& start, const Vector3& end, float radius, PathList* path,
                         bool allowPartial) {
    return FindPathInto(start, end, -1, radius, path, allowPartial);
}

bool WalkBoxes::FindPathInto(const Vector3& start, const Vector3& end, int knownEndTri, float radius,
                             PathList* path, bool allowPartial) {
    path->Clear();
    for (Tri& tri : mTris)
        tri.mFlags.mFlags &= ~kTriVisited;
    path->mRequestedStart = start;
    path->mRequestedEnd = end;

    Vector3 s = start;
    Vector3 e = end;
    const int startTri = PlaceOnBoxes(*this, s, radius);
    const int endTri = knownEndTri >= 0 ? knownEndTri : PlaceOnBoxes(*this, e, radius);
    if (startTri < 0 || endTri < 0)
        return false;
    path->mStart = s;
    path->mEnd = e;
    if (startTri == endTri) {
        AddSegment(*path, s, e);
        path->mCrossedTris.insert(startTri);
        return true;
    }

    // The start's own triangle can be reached too, and the start is as close as it comes to the end: a
    // walker no crossing brings nearer falls back within its triangle instead of walking away from the end.
    int bestTri = startTri;
    float bestDistance = (s - e).Length();
    {
        Search search(*this, e, radius);
        // The start triangle's own flags are not tested: a walker standing on a disabled triangle still
        // leaves it, into enabled ones.
        search.Expand(startTri, nullptr, s, 0.0f, kTriDisabled | kTriDegenerate);
        while (const SearchElement* x = search.TakeFirst()) {
            mTris[x->mTri].mFlags.mFlags |= kTriVisited;
            // Of equal estimates the later one stands.
            if (x->mEstimate <= bestDistance) {
                bestTri = x->mEnteredTri;
                bestDistance = x->mEstimate;
            }
            if (x->mEnteredTri == endTri) {
                // Back to front: the last leg to the end, then one leg into each crossing.
                AddSegment(*path, x->mPoint, e);
                path->mCrossedTris.insert(x->mEnteredTri);
                for (const SearchElement* cur = x; cur; cur = cur->mpParent) {
                    AddSegment(*path, cur->mpParent ? cur->mpParent->mPoint : s, cur->mPoint);
                    path->mCrossedTris.insert(cur->mTri);
                }
                return true;
            }
            search.Expand(x->mEnteredTri, x, x->mPoint, x->mCost,
                          kTriDisabled | kTriDegenerate | kTriVisited);
        }
    }
    if (!allowPartial)
        return false;
    // No route: one more search, to the point of the best reachable triangle nearest the end. That point
    // often lies on the edge the triangle shares with the unreachable one, which a lookup by position may
    // pick instead (it comes first in index order): the search goes into the reachable triangle itself.
    Vector3 p;
    if (!GetNearestPointInTri(bestTri, e, radius, &p, false))
        return false;
    return FindPathInto(s, p, bestTri, radius, path, false);
}
