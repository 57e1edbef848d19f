// The navigation camera's type descriptions: the mode enumeration and the NavCam itself, made from its
// own pool so that a NavCam made through reflection is ended the same way as one made by the module.
#include "anim/AnimOrChore.h"
#include "object/MetaClassTable.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "scene/nav/NavCam.h"

namespace {

// Each entry ties the text name to its enumerator, so the order of rows carries no value. A mode
// added to NavCam::EnumMode needs a row here to be known by name. The array is a template argument
// of the enumeration's table below, so it must keep static storage and stay constexpr.
constexpr MetaValueEntry kModes[] = {
    {"eNone", NavCam::EnumMode::eNone},
    {"eLookAt", NavCam::EnumMode::eLookAt},
    {"eOrbit", NavCam::EnumMode::eOrbit},
    {"eAnimation_Track", NavCam::EnumMode::eAnimation_Track},
    {"eAnimation_Time", NavCam::EnumMode::eAnimation_Time},
    {"eAnimation_Pos_ProceduralLookAt", NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt},
    {"eScenePosition", NavCam::EnumMode::eScenePosition},
    {"eDynamicConversationCamera", NavCam::EnumMode::eDynamicConversationCamera},
};

// Two pairs that must not be mixed: New allocates and Delete frees, while Construct and Destroy
// work in storage the caller owns and leave that storage alone.
struct NavCamFunctions {
    static void* New() { return new NavCam; }
    // The cast must name the exact type, since the destructor and the matching operator delete are
    // found through it. A null p needs no test because deleting null does nothing.
    static void Delete(void* p) { delete static_cast<NavCam*>(p); }
    // The leading :: picks the global placement new, so an operator new declared by the class
    // itself is bypassed and nothing is allocated. A null p makes the call do nothing.
    static void Construct(void* p) {
        if (p)
            ::new (p) NavCam();
    }
    // With either pointer null no object is made and nothing reports it, so the storage at p must
    // not then be passed to Destroy.
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            ::new (p) NavCam(*static_cast<const NavCam*>(s));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<NavCam*>(p)->~NavCam();
    }
    // The entries go by position. Delete, Construct and Destroy share one signature, so swapping
    // them would still compile.
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};

} // namespace

template <> struct MetaTypeTable<NavCam::EnumMode> : MetaEnumWrapperTable<NavCam::EnumMode, kModes> {
    static constexpr const char* kName = "NavCam::EnumMode";
};

template <> struct MetaTypeTable<NavCam> {
    static constexpr const char* kName = "NavCam";
    static constexpr const MetaObjectFunctionTable* kFunctions = &NavCamFunctions::kTable;
    // The strings are separate from the C++ names: renaming a field leaves its described name as
    // it was. mOrbitFlags has no entry, though UpdateAll replaces mOrbitPos when both limit flags
    // are set and eOrbitPosSet is not.
    static constexpr MetaMemberEntry kMembers[] = {
        // The agent and the target are pointers a stream cannot hold: described, never stored.
        MetaMember<&NavCam::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&NavCam::mMode>("mMode"),
        MetaMember<&NavCam::mHomePos>("mHomePos"),
        MetaMember<&NavCam::mpTarget, Ptr<PtrBase>>("mpTarget"),
        MetaMember<&NavCam::mTargetOffset>("mTargetOffset"),
        MetaMember<&NavCam::mbMoving>("mbMoving"),
        MetaMember<&NavCam::mhNavCamAnim>("mhNavCamAnim"),
        MetaMember<&NavCam::mAnimationTime>("mAnimationTime"),
        MetaMember<&NavCam::mHorizontalTriggerPercentage>("mHorizontalTriggerPercentage"),
        MetaMember<&NavCam::mVerticalTriggerPercentage>("mVerticalTriggerPercentage"),
        MetaMember<&NavCam::mDampenValue>("mDampenValue"),
        MetaMember<&NavCam::mOrbitPos>("mOrbitPos"),
        MetaMember<&NavCam::mOrbitMax>("mOrbitMax"),
        MetaMember<&NavCam::mOrbitMin>("mOrbitMin"),
        MetaMember<&NavCam::mMinMoveAmount>("mMinMoveAmount"),
        MetaMember<&NavCam::mMinRotateAmount>("mMinRotateAmount"),
        MetaMember<&NavCam::mbOrbitRelative>("mbOrbitRelative"),
    };
};

// A full specialisation is an ordinary function with a single definition, which is why it sits in
// a source file and not in a header.
template <> MetaClassDescription* GetMetaClassDescription<NavCam::EnumMode>() {
    return MetaClassDescriptionFromTable<NavCam::EnumMode>();
}
template <> MetaClassDescription* GetMetaClassDescription<NavCam>() {
    return MetaClassDescriptionFromTable<NavCam>();
}
