// Paths over the walk boxes: a chain of pieces (PathBase; the straight PathSegment is the only kind) held
// in a PathList with the points asked for and the points used, as the walk-box search makes them and the
// path mover follows them.
#pragma once
#include "foundation/LinkedList.h"
#include "foundation/Set.h"
#include "foundation/Vector.h"
#include "object/Handle.h"

class WalkBoxes;

class PathBase : public ListNode<PathBase, 0> {
public:
    virtual ~PathBase() = default;
    virtual Vector3 GetStart() const = 0;
    virtual Vector3 GetEnd() const = 0;
    virtual float GetLength() const = 0;
    // The point at distance d from the start.
    virtual Vector3 GetPointAtDistance(float d) const = 0;
};

class PathSegment final : public PathBase {
public:
    PathSegment() = default;
    PathSegment(const Vector3& start, const Vector3& end) { SetPoints(start, end); }

    // Sets both points and the length between them.
    void SetPoints(const Vector3& start, const Vector3& end);

    Vector3 GetStart() const override { return mStart; }
    Vector3 GetEnd() const override { return mEnd; }
    float GetLength() const override { return mLength; }
    // Along the segment by the fraction d / length, held to [0, 1]; a NaN fraction (a segment of length 0)
    // counts as 0, so such a segment samples to its start.
    Vector3 GetPointAtDistance(float d) const override;

    float mLength = 0.0f;
    Vector3 mStart;
    Vector3 mEnd;
};

class PathList {
public:
    // What ReachesDestination allows between the end used and the end asked for.
    static constexpr float kReachDistance = 0.01f;

    PathList() = default;
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;
    ~PathList();

    // Empties the crossed triangles, then deletes every piece from the front; the points and the handle
    // stay.
    void Clear();
    // The piece becomes the first one; the list owns it.
    void PushFront(PathBase* piece) { mSegments.PushHead(piece); }
    // The sum of the pieces' lengths.
    float GetLength() const;
    // The point at that distance along the path: the first piece's start for a negative distance, the
    // last piece's end past the end, (0, 0, 0) for an empty path.
    Vector3 SamplePoint(float distance) const;
    // The end used lies within kReachDistance of the end asked for.
    bool ReachesDestination() const;

    Handle<WalkBoxes> mhWalkBoxes;
    LinkedList<PathBase, 0> mSegments;
    Set<int> mCrossedTris;
    Vector3 mRequestedStart;
    Vector3 mRequestedEnd;
    Vector3 mStart;
    Vector3 mEnd;
};
