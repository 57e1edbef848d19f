// Bone shapes: the mapping between a bone's animation space and its local space, and the tables a
// skeleton's instances share.
#include "anim/SklBoneShape.h"

#include <cstring>

static_assert(sizeof(SklBoneShape) == 56, "a shape is its floats alone, so that equal bits compare whole");

Vector3 SklBoneShape::DivideByScale(const Vector3& v, const Vector3& scale) {
    return Vector3(scale.x != 0.0f ? v.x / scale.x : v.x, scale.y != 0.0f ? v.y / scale.y : v.y,
                   scale.z != 0.0f ? v.z / scale.z : v.z);
}

Vector3 SklBoneShape::ToAnimationSpace(const Vector3& localTranslation) const {
    return mHomogeneousRotation.Conjugate().Rotate(DivideByScale(localTranslation, mHomogeneousScale));
}

Vector3 SklBoneShape::FromAnimationSpace(const Vector3& animated) const {
    const Vector3 scaled(animated.x * mHomogeneousScale.x, animated.y * mHomogeneousScale.y,
                         animated.z * mHomogeneousScale.z);
    return mHomogeneousRotation.Rotate(scaled);
}

bool SklBoneShape::SameBits(const SklBoneShape& other) const {
    return std::memcmp(this, &other, sizeof(SklBoneShape)) == 0;
}

Ptr<SklBoneShapeTable> SklBoneShapeTables::Intern(const DCArray<SklBoneShape>& shapes) {
    // The list holds one count of each table: a table counted once is held by no instance.
    for (int32_t i = mTables.GetSize() - 1; i >= 0; --i)
        if (mTables[i]->GetRefCount() == 1)
            mTables.RemoveElement(i);
    const size_t bytes = sizeof(SklBoneShape) * size_t(shapes.GetSize());
    for (const Ptr<SklBoneShapeTable>& table : mTables)
        if (table->mShapes.GetSize() == shapes.GetSize() &&
            (bytes == 0 || std::memcmp(table->mShapes.GetData(), shapes.GetData(), bytes) == 0))
            return table;
    Ptr<SklBoneShapeTable> made(new SklBoneShapeTable());
    made->mShapes = shapes;
    mTables.PushBack(made);
    return made;
}
