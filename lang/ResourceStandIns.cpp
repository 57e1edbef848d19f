// Stand-in description of the animation resource type: name and extension only.
#include "lang/ResourceStandIns.h"

#include "object/MetaClassTable.h"

// The type is not defined here, so its size is unknown: 0, and no object functions.
template <> MetaClassDescription* GetMetaClassDescription<Animation>() {
    static MetaClassDescription sDescription;
    if (!sDescription.IsInitialized())
        meta_table::Fill(sDescription, meta_table::Header{"class Animation", 0, 0, "anm", nullptr}, nullptr,
                         0, nullptr, 0, meta_table::Records{});
    return &sDescription;
}
