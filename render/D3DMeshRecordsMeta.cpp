// The type descriptions of the mesh's records: vertex animations and their tool groups (records that own
// their maps and index lists), bone palettes, local transforms, bone and skinning records (plain values,
// copied field by field). Members in file order; no operations of their own, so they are read, written,
// checked and compared by the defaults.
#include "foundation/Transform.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "render/D3DMesh.h"

using VertexAnimation = D3DMesh::VertexAnimation;
using AnimatedVertexEntry = D3DMesh::AnimatedVertexEntry;
using AnimatedVertexSubGroupEntry = D3DMesh::AnimatedVertexSubGroupEntry;
using AnimatedVertexGroupEntry = D3DMesh::AnimatedVertexGroupEntry;
using PaletteEntry = D3DMesh::PaletteEntry;
using LocalTransformEntry = D3DMesh::LocalTransformEntry;
using BoneEntry = D3DMesh::BoneEntry;
using SkinningEntry = D3DMesh::SkinningEntry;

// Each entry pairs a member pointer with a name string. The compiler checks the pointer, so
// removing a member breaks the build, but nothing ties the string to it: renaming the member
// leaves the string as it was. Reordering entries changes the order in which a record is read and
// written.
template <> struct MetaTypeTable<VertexAnimation> {
    // The name is spelled with its enclosing class, since the short alias exists only in this
    // source.
    static constexpr const char* kName = "D3DMesh::VertexAnimation";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&VertexAnimation::mName>("mName"),
        MetaMember<&VertexAnimation::mResourceGroupMembership>("mResourceGroupMembership"),
        MetaMember<&VertexAnimation::mStartIndex>("mStartIndex"),
        MetaMember<&VertexAnimation::mNumVertices>("mNumVertices"),
    };
};

// Names no kFunctions, like the other animated-vertex tables, because the record owns a map and an
// index list that a field-by-field copy would not duplicate properly.
template <> struct MetaTypeTable<AnimatedVertexEntry> {
    static constexpr const char* kName = "D3DMesh::AnimatedVertexEntry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimatedVertexEntry::mGroupName>("mGroupName"),
        MetaMember<&AnimatedVertexEntry::mSubGroupName>("mSubGroupName"),
        MetaMember<&AnimatedVertexEntry::mBufferIndices>("mBufferIndices"),
        MetaMember<&AnimatedVertexEntry::mResourceGroupMembership>("mResourceGroupMembership"),
        MetaMember<&AnimatedVertexEntry::mBufferOffset>("mBufferOffset"),
    };
};

// Here the group membership comes before the index list, the reverse of AnimatedVertexEntry. The
// two tables look alike, but their orders must not be aligned with each other, or data already
// written would be read into the wrong members.
template <> struct MetaTypeTable<AnimatedVertexSubGroupEntry> {
    static constexpr const char* kName = "D3DMesh::AnimatedVertexSubGroupEntry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimatedVertexSubGroupEntry::mName>("mName"),
        MetaMember<&AnimatedVertexSubGroupEntry::mResourceGroupMembership>("mResourceGroupMembership"),
        MetaMember<&AnimatedVertexSubGroupEntry::mVertexIndices>("mVertexIndices"),
        MetaMember<&AnimatedVertexSubGroupEntry::mVertexOffset>("mVertexOffset"),
        MetaMember<&AnimatedVertexSubGroupEntry::mNumVertices>("mNumVertices"),
    };
};

// Holds its sub-entries as a member, so they are transferred between the group's name and its
// vertex offset.
template <> struct MetaTypeTable<AnimatedVertexGroupEntry> {
    static constexpr const char* kName = "D3DMesh::AnimatedVertexGroupEntry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimatedVertexGroupEntry::mName>("mName"),
        MetaMember<&AnimatedVertexGroupEntry::mSubEntries>("mSubEntries"),
        MetaMember<&AnimatedVertexGroupEntry::mVertexOffset>("mVertexOffset"),
    };
};

template <> struct MetaTypeTable<PaletteEntry> {
    static constexpr const char* kName = "D3DMesh::PaletteEntry";
    // Points the description at functions made for plain values, which the animated-vertex tables
    // leave out. This suits the record only while its fields can be copied one by one; a member
    // that owns memory would need this line reconsidered. The pointer is a compile-time constant,
    // so it does not depend on the order in which static objects are initialised.
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<PaletteEntry>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PaletteEntry::mBoneName>("mBoneName"),
        MetaMember<&PaletteEntry::mBoundingBox>("mBoundingBox"),
        MetaMember<&PaletteEntry::mBoundingSphere>("mBoundingSphere"),
        MetaMember<&PaletteEntry::mNumVerts>("mNumVerts"),
    };
};

// The transform is one entry here; how its own parts are laid out is left to the description of
// its type.
template <> struct MetaTypeTable<LocalTransformEntry> {
    static constexpr const char* kName = "D3DMesh::LocalTransformEntry";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<LocalTransformEntry>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LocalTransformEntry::mTransform>("mTransform"),
        MetaMember<&LocalTransformEntry::mCameraFacingType>("mCameraFacingType"),
    };
};

// The bone's name comes first and its texture index second; SkinningEntry also has an
// mTextureIndex, but as its third member.
template <> struct MetaTypeTable<BoneEntry> {
    static constexpr const char* kName = "D3DMesh::BoneEntry";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<BoneEntry>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&BoneEntry::mBoneName>("mBoneName"),
        MetaMember<&BoneEntry::mTextureIndex>("mTextureIndex"),
    };
};

template <> struct MetaTypeTable<SkinningEntry> {
    static constexpr const char* kName = "D3DMesh::SkinningEntry";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<SkinningEntry>::kTable;
    // Both counts come before both indices. A member added to the struct but not listed here is
    // not described, so the default operations would pass over it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&SkinningEntry::mNumVerts>("mNumVerts"),
        MetaMember<&SkinningEntry::mBoneCount>("mBoneCount"),
        MetaMember<&SkinningEntry::mTextureIndex>("mTextureIndex"),
        MetaMember<&SkinningEntry::mBoneIndex>("mBoneIndex"),
    };
};

// Each of these specialisations builds its description from the table of the same type, which must
// be specialised above the point of use; otherwise the compiler would look to the primary
// template. A new record therefore needs both a table and a function here.
template <> MetaClassDescription* GetMetaClassDescription<VertexAnimation>() {
    return MetaClassDescriptionFromTable<VertexAnimation>();
}
template <> MetaClassDescription* GetMetaClassDescription<AnimatedVertexEntry>() {
    return MetaClassDescriptionFromTable<AnimatedVertexEntry>();
}
template <> MetaClassDescription* GetMetaClassDescription<AnimatedVertexSubGroupEntry>() {
    return MetaClassDescriptionFromTable<AnimatedVertexSubGroupEntry>();
}
template <> MetaClassDescription* GetMetaClassDescription<AnimatedVertexGroupEntry>() {
    return MetaClassDescriptionFromTable<AnimatedVertexGroupEntry>();
}
// Has the same form as the functions above although PaletteEntry is a plain value: that difference
// lies wholly in the table's kFunctions.
template <> MetaClassDescription* GetMetaClassDescription<PaletteEntry>() {
    return MetaClassDescriptionFromTable<PaletteEntry>();
}
template <> MetaClassDescription* GetMetaClassDescription<LocalTransformEntry>() {
    return MetaClassDescriptionFromTable<LocalTransformEntry>();
}
template <> MetaClassDescription* GetMetaClassDescription<BoneEntry>() {
    return MetaClassDescriptionFromTable<BoneEntry>();
}
// As a full specialisation this is an ordinary function, not an inline one, so it may be defined
// in just one source of the program; moving it into a header would define it more than once.
template <> MetaClassDescription* GetMetaClassDescription<SkinningEntry>() {
    return MetaClassDescriptionFromTable<SkinningEntry>();
}
