// Type descriptions of the mesh render object's small value types.
#include "render/objects/MeshEnumerations.h"

#include "object/MetaClassTable.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"

namespace {

// The two type queries these holders answer (ids 4 and 34): yes, changing nothing.
constexpr MetaValueEntry kRenderMaskWrites[] = {
    {"eRenderMaskWrite_None", EnumRenderMaskWrite::eRenderMaskWrite_None},
    {"eRenderMaskWrite_Set", EnumRenderMaskWrite::eRenderMaskWrite_Set},
    {"eRenderMaskWrite_Clear", EnumRenderMaskWrite::eRenderMaskWrite_Clear},
};
// Used as a template argument below, which requires the static storage that namespace scope gives
// it.
constexpr MetaValueEntry kRenderMaskTests[] = {
    {"eRenderMaskTest_None", EnumRenderMaskTest::eRenderMaskTest_None},
    {"eRenderMaskTest_Set", EnumRenderMaskTest::eRenderMaskTest_Set},
    {"eRenderMaskTest_Clear", EnumRenderMaskTest::eRenderMaskTest_Clear},
};

} // namespace

// Plain records: a holder made without a value starts at its own default (4 and 0), never at zero.
template <> struct MetaTypeTable<ZTestFunction> {
    // The descriptive name is a separate string, so renaming the C++ type does not change it.
    static constexpr const char* kName = "ZTestFunction";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<ZTestFunction>::kTable;
    // Both queries get the same answering function, which is what marks the type as supporting
    // them.
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpMarker4, MetaOperationAnswerDone},
                                                         {kMetaOpMarker34, MetaOperationAnswerDone}};
    // The member is listed under its own name and reached through a member pointer, so a renamed
    // field fails to compile here while the string beside it has to be changed by hand.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&ZTestFunction::mZTestType>("mZTestType")};
};

template <> struct MetaTypeTable<CameraFacingTypes> {
    static constexpr const char* kName = "CameraFacingTypes";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<CameraFacingTypes>::kTable;
    // Answers the first query only; ZTestFunction above answers both.
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpMarker4, MetaOperationAnswerDone}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&CameraFacingTypes::mCameraFacingType>("mCameraFacingType")};
};

// Keys made by their type alone start at "none" (1), as a new mesh does.
template <>
struct MetaTypeTable<EnumRenderMaskWrite> : MetaEnumWrapperTable<EnumRenderMaskWrite, kRenderMaskWrites> {
    // The shared wrapper base receives the enumerator names through its array argument, so just
    // the type's name and its object functions are set here.
    static constexpr const char* kName = "EnumRenderMaskWrite";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaClassObjectFunctions<EnumRenderMaskWrite>::kTable;
};
template <>
struct MetaTypeTable<EnumRenderMaskTest> : MetaEnumWrapperTable<EnumRenderMaskTest, kRenderMaskTests> {
    // Built like the write mask's table but with its own array; mixing up the two arrays would
    // attach the wrong enumerator names to the type.
    static constexpr const char* kName = "EnumRenderMaskTest";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaClassObjectFunctions<EnumRenderMaskTest>::kTable;
};

// These getters come after the tables because building a description from a type's table needs
// that table's specialisation to be declared already. A type added to this group needs both parts,
// in that order.
template <> MetaClassDescription* GetMetaClassDescription<ZTestFunction>() {
    return MetaClassDescriptionFromTable<ZTestFunction>();
}
template <> MetaClassDescription* GetMetaClassDescription<CameraFacingTypes>() {
    return MetaClassDescriptionFromTable<CameraFacingTypes>();
}
template <> MetaClassDescription* GetMetaClassDescription<EnumRenderMaskWrite>() {
    return MetaClassDescriptionFromTable<EnumRenderMaskWrite>();
}
template <> MetaClassDescription* GetMetaClassDescription<EnumRenderMaskTest>() {
    return MetaClassDescriptionFromTable<EnumRenderMaskTest>();
}
