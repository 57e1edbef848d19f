// The viewport's type description: its four key-driven members, and an object that only its module makes
// but reflection can end.
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "render/objects/RenderObject_Viewport.h"

namespace {

void CopyNothing(void*, const void*) {}

// New is empty: a viewport needs its scene, which reflection cannot give it.
constexpr MetaObjectFunctionTable kViewportFunctions{
    nullptr,     MetaClassObjectFunctions<RenderObject_Viewport>::Delete,  meta_functions::Nothing,
    CopyNothing, MetaClassObjectFunctions<RenderObject_Viewport>::Destroy, nullptr};

} // namespace

template <> struct MetaTypeTable<RenderObject_Viewport> {
    static constexpr const char* kName = "RenderObject_Viewport";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kViewportFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&RenderObject_Viewport::mViewportOrigin>("mViewportOrigin"),
        MetaMember<&RenderObject_Viewport::mViewportSize>("mViewportSize"),
        MetaMember<&RenderObject_Viewport::mbViewportRelative>("mbViewportRelative"),
        MetaMember<&RenderObject_Viewport::mCamera>("mCamera"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Viewport>() {
    return MetaClassDescriptionFromTable<RenderObject_Viewport>();
}
