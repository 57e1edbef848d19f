// The type description of the camera's stored state: its members in the order files and tools know them.
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "scene/Camera.h"

// The agent pointer is listed but never stored: its type is the pointer that streams leave out.
template <> struct MetaTypeTable<Camera> {
    // This literal is independent of the C++ identifier: renaming the class would leave the
    // described name as it is.
    static constexpr const char* kName = "class Camera";
    // Each entry pairs a member pointer, checked by the compiler, with a separately written name,
    // so renaming a field forces an edit here while the described name can stay. Only mpAgent is
    // given an explicit type; the others name just the member. The saturation and motion blur
    // settings, the aspect ratio and the orthographic values have no entry, so a new Camera field
    // is not described until it is added here.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Camera::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&Camera::mHFOV>("mHFOV"),
        MetaMember<&Camera::mHFOVScale>("mHFOVScale"),
        MetaMember<&Camera::mNearClip>("mNearClip"),
        MetaMember<&Camera::mFarClip>("mFarClip"),
        MetaMember<&Camera::mDOFNear>("mDOFNear"),
        MetaMember<&Camera::mDOFFar>("mDOFFar"),
        MetaMember<&Camera::mDOFNearRamp>("mDOFNearRamp"),
        MetaMember<&Camera::mDOFFarRamp>("mDOFFarRamp"),
        MetaMember<&Camera::mbDOFEnabled>("mbDOFEnabled"),
        MetaMember<&Camera::mFXColorActive>("mFXColorActive"),
        MetaMember<&Camera::mFXColor>("mFXColor"),
        MetaMember<&Camera::mFXColorOpacity>("mFXColorOpacity"),
        MetaMember<&Camera::mFXLevelsActive>("mFXLevelsActive"),
        MetaMember<&Camera::mFXLevelsBlack>("mFXLevelsBlack"),
        MetaMember<&Camera::mFXLevelsWhite>("mFXLevelsWhite"),
        MetaMember<&Camera::mFXLevelsIntensity>("mFXLevelsIntensity"),
        MetaMember<&Camera::mFXRadialBlurActive>("mFXRadialBlurActive"),
        MetaMember<&Camera::mFXRadialBlurInnerRadius>("mFXRadialBlurInnerRadius"),
        MetaMember<&Camera::mFXRadialBlurOuterRadius>("mFXRadialBlurOuterRadius"),
        MetaMember<&Camera::mFXRadialBlurIntensity>("mFXRadialBlurIntensity"),
        MetaMember<&Camera::mFXRadialBlurTint>("mFXRadialBlurTint"),
        MetaMember<&Camera::mFXRadialBlurTintIntensity>("mFXRadialBlurTintIntensity"),
        MetaMember<&Camera::mFXRadialBlurScale>("mFXRadialBlurScale"),
    };
};

// The table specialization is defined in this source file, so the description has to be built
// here, after it; other files reach it through the declaration in Camera.h.
template <> MetaClassDescription* GetMetaClassDescription<Camera>() {
    return MetaClassDescriptionFromTable<Camera>();
}
