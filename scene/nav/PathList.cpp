// Paths: straight segments sampled by distance, and the list's length, sampling and destination test.
#include "scene/nav/PathList.h"

void PathSegment::SetPoints(const Vector3& start, const Vector3& end) {
    mStart = start;
    mEnd = end;
    // Cached for GetLength and GetPointAtDistance, so writing mStart or mEnd directly would leave
    // it stale.
    mLength = (end - start).Length();
}

Vector3 PathSegment::GetPointAtDistance(float d) const {
    float t = d / mLength;
    // Negated so that NaN, which fails every ordered comparison, lands here along with negative
    // fractions.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t >= 1.0f)
        t = 1.0f;
    return mStart + (mEnd - mStart) * t;
}

PathList::~PathList() {
    mSegments.DeleteAll();
}

void PathList::Clear() {
    mCrossedTris.clear();
    mSegments.DeleteAll();
}

float PathList::GetLength() const {
    float length = 0.0f;
    for (const PathBase* piece = mSegments.GetHead(); piece; piece = mSegments.GetNext(piece))
        length += piece->GetLength();
    return length;
}

Vector3 PathList::SamplePoint(float distance) const {
    const PathBase* const last = mSegments.GetTail();
    if (!last)
        return Vector3();
    for (const PathBase* piece = mSegments.GetHead(); piece; piece = mSegments.GetNext(piece)) {
        const float length = piece->GetLength();
        // With pieces of length 2 and 3, distance 4 leaves 2 after the first and samples the
        // second at 2; a distance exactly on a joint takes the earlier piece's end.
        if (distance <= length)
            return piece->GetPointAtDistance(distance);
        distance -= length;
    }
    return last->GetEnd();
}

bool PathList::ReachesDestination() const {
    // Measured on all three axes, so a difference in height alone can fail the test.
    return (mEnd - mRequestedEnd).Length() < kReachDistance;
}
