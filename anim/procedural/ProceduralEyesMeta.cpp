// The eyes' type description: an animation that stores nothing of its own, lasts its animation's length and
// binds itself to the chore agent that plays it.
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/procedural/ProceduralOperations.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

namespace {

// Eyes are made with their values; they are never copied (the values point back at one object).
struct EyesFunctions {
    using Made = MetaClassObjectFunctions<ProceduralEyes>;
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

} // namespace

template <> struct MetaTypeTable<ProceduralEyes> {
    static constexpr const char* kName = "class ProceduralEyes";
    static constexpr const MetaObjectFunctionTable* kFunctions = &EyesFunctions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        // Everything the eyes hold is made by construction or set when they are bound.
        {eMetaOp_Serialize, MetaOperationAnswerDone},
        {eMetaOp_GetLength, ProceduralGetLength<ProceduralEyes>},
        {kMetaOpTypeQuery, MetaOperationAnswerDone},
        {eMetaOp_PlayOnController, ProceduralPlayOnController<ProceduralEyes>},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<ProceduralEyes, Animation>("Baseclass_Animation"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<ProceduralEyes>() {
    // The values are described as the look-at's value is: that description must exist with the eyes.
    GetMetaClassDescription<Procedural_LookAt_Value>();
    return MetaClassDescriptionFromTable<ProceduralEyes>();
}
