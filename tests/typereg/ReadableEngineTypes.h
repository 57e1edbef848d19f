// Every type description the engine's start-up registers, whatever the layer, and of them the ones that
// reflection can make, copy, end and stream on their own: what a property file, a save or a resource
// may hold a value of by naming the type's hash. The damaged-stream test and the registered-type fuzz
// target read values of each.
#pragma once
#include <algorithm>
#include <vector>

#include "anim/values/AnimatedValueDescriptions.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogMeta.h"
#include "dialog/Dlg.h"
#include "foundation/String.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/LightInstanceMeta.h"
#include "typereg/TypeRegistration.h"

namespace cvtest {

inline void RegisterEveryEngineType() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    RegisterRenderObjectMetaClassDescriptions();
    RegisterTextMetaClassDescriptions();
    RegisterLightMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDlgDescriptions();
    RegisterDialogDescriptions();
    RegisterAllAnimatedValueDescriptions();
}

// Registers them first. In the order of their names: lookups reorder the registry itself, and a caller
// that picks a type by its place must find the same type in every run.
inline std::vector<MetaClassDescription*> ReadableEngineTypes() {
    RegisterEveryEngineType();
    std::vector<MetaClassDescription*> found;
    for (MetaClassDescription* d = MetaClassDescription::GetRegistryHead(); d; d = d->mpNext) {
        const MetaObjectFunctionTable* const fns = d->mpVTable;
        if ((d->mFlags & eMetaFlag_NotSerialized) || !fns || !fns->New || !fns->Delete ||
            !fns->CopyConstruct || !fns->Destroy)
            continue;
        found.push_back(d);
    }
    std::sort(found.begin(), found.end(), [](MetaClassDescription* a, MetaClassDescription* b) {
        return a->GetTypeName() < b->GetTypeName();
    });
    return found;
}

} // namespace cvtest
