// SklBoneShape: what a skeleton instance's bone takes from its skeleton (its rest transform and the
// homogeneous data between its animation space and its local one), kept in tables that the instances of
// one skeleton share while their values are alike, out of the bone records a frame walks.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"

struct SklBoneShape {
    Transform mBoneRestXform; // the bone's rest transform in the agent's space
    Vector3 mHomogeneousScale{0.0f, 0.0f, 0.0f};
    Quaternion mHomogeneousRotation;

    // A local translation in the animation space the node's values are in (the inverse of the last step
    // of ApplyAnimatedTransform); a zero scale component leaves that axis as it is.
    Vector3 ToAnimationSpace(const Vector3& localTranslation) const;
    // An animation-space translation as the node's local one (the last step of ApplyAnimatedTransform).
    Vector3 FromAnimationSpace(const Vector3& animated) const;
    // Per axis; a zero component leaves that axis as it is.
    static Vector3 DivideByScale(const Vector3& v, const Vector3& scale);
    // Whether every float has the same bits: shapes alike in that sense give every pose the same bits.
    bool SameBits(const SklBoneShape& other) const;
};

// One shape per bone of an instance, in bone order; counted, so that instances can share it. A table
// that is shared is never written: an instance whose bone takes other values takes another table.
class SklBoneShapeTable final : public PtrCountedOwning {
public:
    DCArray<SklBoneShape> mShapes;
};

// A skeleton's tables, each held for the instances that may take it: an instance takes the table alike
// with the shapes it needs, so that every instance posed the same way reads the same table.
class SklBoneShapeTables {
public:
    // The table whose shapes have the same bits as `shapes`, made when there is none. Tables no instance
    // holds any longer go first.
    Ptr<SklBoneShapeTable> Intern(const DCArray<SklBoneShape>& shapes);
    int32_t GetTableCount() const { return mTables.GetSize(); }

private:
    DCArray<Ptr<SklBoneShapeTable>> mTables;
};
